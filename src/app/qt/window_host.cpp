/*
 * Connects the window logic to Qt. Strings are converted to QString and passed to Dialogs, file
 * choices come back as paths, and progress windows are created centred over the main window. The
 * last progress window is remembered so that cancelJob can reach it.
 */
#include "app/qt/window_host.h"

#include <QCoreApplication>
#include <QFileDialog>

#include "app/qt/progress_form.h"
#include "app/qt/screen_placement.h"

namespace vortaboot::app {

WindowHost::WindowHost(QWidget& mainWindow, Dialogs& dialogs, FileDialogs files)
    : mainWindow_(mainWindow), dialogs_(dialogs), files_(files) {}

std::unique_ptr<operations::ProgressWindow> WindowHost::createProgressWindow() {
  auto form = std::make_unique<TProgressForm>(&mainWindow_);
  ShowCentredOver(*form, mainWindow_);
  // Only the newest progress window is kept; the caller owns it.
  progress_ = form.get();
  return form;
}

void WindowHost::showError(const std::string& text) { dialogs_.showError(QString::fromStdString(text)); }

void WindowHost::showInformation(const std::string& text) { dialogs_.showInformation(QString::fromStdString(text)); }

std::optional<std::filesystem::path> WindowHost::chooseFirmwareFile() { return chooseFile(files_.firmware); }

std::optional<std::filesystem::path> WindowHost::chooseSettingsFile() { return chooseFile(files_.settings); }

std::optional<std::filesystem::path> WindowHost::chooseFile(QFileDialog& dialog) {
  // Returns nullopt when the dialog was cancelled or no file was chosen.
  const auto chosen = dialogs_.chooseFile(dialog);
  if (!chosen) return std::nullopt;
  return std::filesystem::path(chosen->toStdString());
}

void WindowHost::cancelJob() {
  // With no progress window made yet, cancelJob does nothing.
  if (progress_) progress_->RequestCancel();
}

// Lets pending events run during a job, including clicks on the progress window's cancel button.
void WindowHost::processMessages() { QCoreApplication::processEvents(); }

std::optional<int> WindowHost::choosePort(const std::vector<std::string>& items, int selected) {
  QStringList list;
  // The order is kept, so the returned index refers to the same position in items.
  for (const auto& item : items) list << QString::fromStdString(item);
  return dialogs_.choosePort(list, selected);
}

}  // namespace vortaboot::app
