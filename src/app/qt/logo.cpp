/*
 * Paints the logo into a pixmap of the requested size. A square as tall as the pixmap holds the
 * swirl on the left, and the width left over, after an 8-pixel gap, holds the name.
 */
#include "app/qt/logo.h"

#include <QFont>
#include <QPainter>
#include <QPen>

namespace vortaboot::app {
namespace {

const QColor kInk(22, 62, 140);
const QColor kAccent(40, 140, 210);

// Three arcs of growing radius, each turned a third further, around the
// centre of `square`: a small vortex.
void DrawSwirl(QPainter& painter, const QRectF& square) {
  const QPointF centre = square.center();
  // The 2-pixel margin keeps the 2.6-pixel round-capped pen inside the square.
  const qreal largest = square.width() / 2 - 2;
  for (int ring = 0; ring < 3; ++ring) {
    // The radii are thirds of the largest: a 48-pixel side gives 22, so the rings are about 7.3,
    // 14.7 and 22.
    const qreal radius = largest * (ring + 1) / 3;
    QPen pen(ring == 1 ? kAccent : kInk, 2.6, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    const QRectF bounds(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Qt measures angles in sixteenths of a degree. Each arc spans 250°, starting at 90°, 210° and
    // 330°.
    painter.drawArc(bounds, (90 + ring * 120) * 16, 250 * 16);
  }
}

void DrawName(QPainter& painter, const QRectF& area) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  // The letters are 62% of the area's height: 48 pixels gives size 29.
  font.setPixelSize(static_cast<int>(area.height() * 0.62));
  font.setLetterSpacing(QFont::PercentageSpacing, 104);
  painter.setFont(font);
  painter.setPen(kInk);
  painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("vortaboot"));
}

}  // namespace

QPixmap DrawLogo(const QSize& size) {
  QPixmap logo(size);
  logo.fill(Qt::transparent);
  QPainter painter(&logo);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal side = size.height();
  DrawSwirl(painter, QRectF(0, 0, side, side));
  DrawName(painter, QRectF(side + 8, 0, size.width() - side - 8, side));
  return logo;
}

}  // namespace vortaboot::app
