// The main window's controls, from the shared description, and its two
// file-open dialogs.

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include "app/qt/form_builder.h"
#include "app/qt/logo.h"
#include "app/qt/main_form.h"

namespace vortaboot::app {

void TMainForm::buildComponents() {
  // FormControl finds widgets by the names BuildForm gave them, so the names below must match the
  // description.
  BuildForm(*this, MainFormDescription());
  bRS232 = FormControl<QPushButton>(*this, "bRS232");
  bGetParams = FormControl<QPushButton>(*this, "bGetParams");
  bLoadProg = FormControl<QPushButton>(*this, "bLoadProg");
  bSetParams = FormControl<QPushButton>(*this, "bSetParams");
  Image1 = FormControl<QLabel>(*this, "Image1");
  // The logo is drawn at the size the description gave the label.
  Image1->setPixmap(DrawLogo(Image1->size()));
}

namespace {

// The dialog is a child of the window, so the same object is reused on every open. ExistingFile
// lets the user pick only one file that already exists.
QFileDialog* MakeOpenDialog(QWidget* owner, const char* name, const FileFilter& filter) {
  auto* dialog = new QFileDialog(owner);
  dialog->setObjectName(QString::fromLatin1(name));
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  // The filter's description is used whole as the Qt name filter.
  dialog->setNameFilter(
      QString::fromUtf8(filter.description.data(), static_cast<qsizetype>(filter.description.size())));
  return dialog;
}

}  // namespace

void TMainForm::buildFileDialogs() {
  // setFirmwareFolder points OpenDialog1 at a folder; OpenDialog2 uses the settings filter.
  OpenDialog1 = MakeOpenDialog(this, "OpenDialog1", kFirmwareFilter);
  OpenDialog2 = MakeOpenDialog(this, "OpenDialog2", kSettingsFilter);
}

}  // namespace vortaboot::app
