#pragma once
// TMainForm: the program's main window drawn with Qt. Its controls come from
// the shared description and its handlers from the shared window logic.

#include <QWidget>
#include <memory>

#include "app/main_window_logic.h"
#include "app/main_window_view.h"
#include "app/qt/main_form_environment.h"
#include "app/qt/window_host.h"

class QFileDialog;
class QLabel;
class QPushButton;

namespace vortaboot::app {

class TJustOne;

class TMainForm : public QWidget, private MainWindowView {
  Q_OBJECT

 public:
  explicit TMainForm(MainFormEnvironment environment);

  // Shows the window when no other copy of the program runs; otherwise tells
  // the user so, or why that could not be checked, and returns false,
  // leaving the configuration untouched.
  bool ShowAsOnlyInstance();

  // The link; null until the window was first shown.
  link::TQV_RS* Link() const { return logic_->Link(); }

  // The first show runs the start-up, then centres the window.
  void setVisible(bool visible) override;

  // Closes the window as its close box does; a job that runs is cancelled
  // at its next safe point first, and the window closes when it has ended.
  // A box or dialog that stands open (a job's closing box, the port dialog)
  // is closed first, as its own close box would. True once the window is
  // closed; until then the caller asks again.
  bool CloseWhenIdle();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildComponents();
  void buildFileDialogs();
  void connectButtons();

  void setCaption(const std::string& caption) override;
  FormPlacement placement() const override;
  void applyPlacement(const FormPlacement& placement) override;
  void setFirmwareFolder(const std::filesystem::path& folder) override;
  void setButtonsEnabled(bool enabled) override;
  void showDefaultError(const std::string& text) override;
  void closeWindow() override { close(); }

  MainFormEnvironment environment_;
  QPushButton* bRS232;
  QPushButton* bGetParams;
  QPushButton* bLoadProg;
  QPushButton* bSetParams;
  QLabel* Image1;
  QFileDialog* OpenDialog1;
  QFileDialog* OpenDialog2;
  TJustOne* JustOne1;

  std::unique_ptr<WindowHost> host_;
  std::unique_ptr<MainWindowLogic> logic_;  // after the host it reports to, so it goes first
  bool started_ = false;
};

}  // namespace vortaboot::app
