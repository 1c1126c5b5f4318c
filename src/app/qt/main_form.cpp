/*
 * Joins the Qt window to the shared MainWindowLogic. The constructor makes the guard, the widgets
 * and the file dialogs, then the host, then the logic that drives them; the buttons are connected
 * last. The logic sees the form as its view and the host as its dialogs. Showing, closing and
 * button clicks are all passed on to the logic.
 */
#include "app/qt/main_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QPushButton>

#include "app/qt/application_title.h"
#include "app/qt/just_one.h"
#include "app/qt/screen_placement.h"
#include "app/qt/window_placement.h"

namespace vortaboot::app {

TMainForm::TMainForm(MainFormEnvironment environment)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      environment_(std::move(environment)) {
  // As a child of the window, the guard is deleted with it.
  JustOne1 = new TJustOne(environment_.executablePath, environment_.instanceLockFolder, this);
  buildComponents();
  buildFileDialogs();
  // The host takes the file dialogs, so buildFileDialogs has to run before this line.
  host_ = std::make_unique<WindowHost>(*this, environment_.dialogs, FileDialogs{*OpenDialog1, *OpenDialog2});
  logic_ = std::make_unique<MainWindowLogic>(
      WindowEnvironment{environment_.ports, environment_.clock, environment_.priority, environment_.executablePath,
                        environment_.configFallbackFolder, environment_.instanceLockFolder, environment_.localTime,
                        environment_.settingsFolders, environment_.adapters},
      static_cast<MainWindowView&>(*this), *host_, *host_);
  // The button lambdas dereference logic_, so they are connected only once logic_ exists.
  connectButtons();
}

void TMainForm::connectButtons() {
  connect(bRS232, &QPushButton::clicked, this, [this] { logic_->bRS232Click(); });
  connect(bGetParams, &QPushButton::clicked, this, [this] { logic_->bGetParamsClick(); });
  connect(bLoadProg, &QPushButton::clicked, this, [this] { logic_->bLoadProgClick(); });
  connect(bSetParams, &QPushButton::clicked, this, [this] { logic_->bSetParamsClick(); });
}

bool TMainForm::ShowAsOnlyInstance() {
  // When MayRun refuses, the window is never shown, so the start-up in setVisible never runs.
  if (!logic_->MayRun(*JustOne1)) return false;
  show();
  return true;
}

// Centred before showing, to open in about the right spot, and again after,
// once the frame the window got is known.
void TMainForm::setVisible(bool visible) {
  // started_ makes FormShow run only once, even if the window is hidden and shown again.
  const bool firstShow = visible && !started_;
  if (firstShow) {
    started_ = true;
    logic_->FormShow();
    CentreOnScreen(*this);
  }
  QWidget::setVisible(visible);
  if (firstShow) CentreOnScreen(*this);
}

bool TMainForm::CloseWhenIdle() {
  // A window that was never shown or is already closed counts as closed.
  if (!isVisible()) return true;
  if (logic_->JobRunning()) {
    logic_->CloseAfterJob();
    // This only asks for the cancel; the job stops at its own next check, so the close waits for a
    // later call.
    host_->cancelJob();
  }
  // A modal box runs its own event loop. It is closed here, and false asks the caller to try again
  // once the loop has returned.
  if (QWidget* modal = QApplication::activeModalWidget()) {
    modal->close();
    return false;
  }
  // close() is false when closeEvent ignores the close because CanClose refused it.
  return !logic_->JobRunning() && close();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // If CanClose refuses, the window stays open and FormClose is not called.
  if (!logic_->CanClose()) {
    event->ignore();
    return;
  }
  logic_->FormClose();
  event->accept();
}

void TMainForm::setCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

FormPlacement TMainForm::placement() const { return ReadPlacement(*this); }

void TMainForm::applyPlacement(const FormPlacement& placement) { ApplyPlacement(*this, placement); }

void TMainForm::setFirmwareFolder(const std::filesystem::path& folder) {
  OpenDialog1->setDirectory(QString::fromStdString(folder.string()));
}

void TMainForm::setButtonsEnabled(bool enabled) {
  for (QPushButton* button : {bRS232, bGetParams, bLoadProg, bSetParams}) button->setEnabled(enabled);
}

void TMainForm::showDefaultError(const std::string& text) {
  // The caption is the title taken from the executable's name.
  environment_.dialogs.showDefaultError(ApplicationTitle(environment_.executablePath), QString::fromStdString(text));
}

}  // namespace vortaboot::app
