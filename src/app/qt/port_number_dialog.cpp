/*
 * Builds the dialog from its description, fills the list with the given items and preselects one.
 * OK and Cancel are wired to accept and reject. The caller runs exec and then reads chosenIndex.
 */
#include "app/qt/port_number_dialog.h"

#include <QComboBox>
#include <QPushButton>
#include <QStyle>

#include "app/qt/form_builder.h"

namespace vortaboot::app {

TQV_RS232_SetNumDlg::TQV_RS232_SetNumDlg(const QStringList& items, int selected, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  BuildForm(*this, PortNumberDialogDescription());
  PCB = FormControl<QComboBox>(*this, "PCB");
  OKBtn = FormControl<QPushButton>(*this, "OKBtn");
  CancelBtn = FormControl<QPushButton>(*this, "CancelBtn");
  // The list cannot be typed into, so only a listed item can be chosen.
  PCB->setEditable(false);
  PCB->addItems(items);
  // Passing -1 leaves nothing selected, and chosenIndex then returns -1.
  PCB->setCurrentIndex(selected);
  // The description sets the width; the height comes from the combo box's own size hint.
  PCB->resize(PCB->width(), PCB->sizeHint().height());
  OKBtn->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  // Enter presses OK.
  OKBtn->setDefault(true);
  CancelBtn->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  // Focus starts on the list, so the arrow keys change the port straight away.
  PCB->setFocus();
}

int TQV_RS232_SetNumDlg::chosenIndex() const { return PCB->currentIndex(); }

}  // namespace vortaboot::app
