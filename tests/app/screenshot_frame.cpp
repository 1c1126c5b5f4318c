/*
 * FramedPicture grabs the widget's client pixels and builds an image that is larger by a border on
 * every side plus a title bar. It fills the image grey and outlines it. DrawTitleBar then paints a
 * gradient bar with the window's bold title, and DrawTitleButton adds close and minimize boxes as
 * the window flags ask. Last, the grab is placed under the bar, so a 200×100 client gives a
 * 206×128 picture.
 */
#include "screenshot_frame.h"

#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

namespace vortaboot::testing {
namespace {

constexpr int kBorder = 3;
constexpr int kTitleHeight = 22;
constexpr int kButtonSide = 16;

void DrawTitleButton(QPainter& painter, const QRect& box, const QString& glyph) {
  painter.fillRect(box, QColor(212, 208, 200));
  painter.setPen(QColor(64, 64, 64));
  // A one-pixel pen's drawRect covers width+1 pixels, so shrinking by one keeps the outline inside
  // the box.
  painter.drawRect(box.adjusted(0, 0, -1, -1));
  painter.drawText(box, Qt::AlignCenter, glyph);
}

void DrawTitleBar(QPainter& painter, const QRect& bar, const QWidget& window) {
  QLinearGradient shade(bar.topLeft(), bar.topRight());
  shade.setColorAt(0, QColor(10, 36, 106));
  shade.setColorAt(1, QColor(166, 202, 240));
  painter.fillRect(bar, shade);
  QFont font = window.font();
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  // The 60 pixels kept free on the right hold both buttons (3 + 16 + 2 + 16 = 37), so a long title
  // stops short of them.
  painter.drawText(bar.adjusted(6, 0, -60, 0), Qt::AlignLeft | Qt::AlignVCenter, window.windowTitle());

  // The close box takes the rightmost slot; the shift of side + 2 puts minimize to its left, while
  // without a close hint minimize takes the rightmost slot itself.
  QRect button(bar.right() - kButtonSide - 3, bar.top() + 3, kButtonSide, kButtonSide);
  if (window.windowFlags() & Qt::WindowCloseButtonHint) {
    DrawTitleButton(painter, button, QStringLiteral("×"));
    button.translate(-kButtonSide - 2, 0);
  }
  if (window.windowFlags() & Qt::WindowMinimizeButtonHint) DrawTitleButton(painter, button, QStringLiteral("_"));
}

}  // namespace

QImage FramedPicture(QWidget& window) {
  const QPixmap client = window.grab();
  QImage picture(client.width() + 2 * kBorder, client.height() + kTitleHeight + 2 * kBorder, QImage::Format_RGB32);
  picture.fill(QColor(212, 208, 200));
  QPainter painter(&picture);
  painter.setPen(QColor(128, 128, 128));
  painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
  DrawTitleBar(painter, QRect(kBorder, kBorder, client.width(), kTitleHeight), window);
  painter.drawPixmap(kBorder, kBorder + kTitleHeight, client);
  return picture;
}

}  // namespace vortaboot::testing
