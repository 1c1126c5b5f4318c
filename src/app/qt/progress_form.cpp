/*
 * Builds the progress window from its description and lets the job drive its label, gauge and
 * cancel button. The cancel button and Esc only set a flag that the job reads through
 * cancelRequested. Closing from outside is refused, so the window goes only when its owner, the
 * job, lets it go.
 */
#include "app/qt/progress_form.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

#include "app/qt/form_builder.h"

namespace vortaboot::app {

TProgressForm::TProgressForm(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
  BuildForm(*this, ProgressFormDescription());
  ProgressLabel = FormControl<QLabel>(*this, "ProgressLabel");
  ProgressGauge = FormControl<QProgressBar>(*this, "ProgressGauge");
  BitBtn1 = FormControl<QPushButton>(*this, "BitBtn1");
  QPalette palette = ProgressGauge->palette();
  // The gauge's fill colour is the palette's Highlight, set here to pure blue.
  palette.setColor(QPalette::Highlight, QColor(0, 0, 255));
  ProgressGauge->setPalette(palette);
  BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  // Without this, Enter in the dialog would press cancel as the default button.
  BitBtn1->setAutoDefault(false);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

void TProgressForm::setLabel(const std::string& text) { ProgressLabel->setText(QString::fromStdString(text)); }

void TProgressForm::setGaugeVisible(bool visible) { ProgressGauge->setVisible(visible); }

void TProgressForm::setGauge(int percent) { ProgressGauge->setValue(percent); }

void TProgressForm::setCancelVisible(bool visible) { BitBtn1->setVisible(visible); }

void TProgressForm::reject() {
  // click() emits clicked, which sets the flag. A hidden or disabled cancel button makes Esc do
  // nothing.
  if (!BitBtn1->isHidden() && BitBtn1->isEnabled()) BitBtn1->click();
}

// The job owns the window: the window manager's close must not take it away.
void TProgressForm::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace vortaboot::app
