/*
 * Moves windows by their frame geometry, so decorations count in the centring. Before a window is
 * first shown its frame may not be known yet, which is why callers place windows twice.
 */
#include "app/qt/screen_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace vortaboot::app {
namespace {

QPoint CornerToCentre(const QWidget& window, const QPoint& centre) {
  const QSize size = window.frameGeometry().size();
  // A 400×300 frame centred on (960, 540) puts its corner at (760, 390).
  return {centre.x() - size.width() / 2, centre.y() - size.height() / 2};
}

}  // namespace

void CentreOnScreen(QWidget& window) {
  // A window not yet on a screen is placed on the primary screen.
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  const QRect area = screen->availableGeometry();
  const QPoint corner = CornerToCentre(window, area.center());
  // Only the left and top edges are clamped, so a window too large for the area runs off the right
  // or bottom edge.
  window.move(std::max(corner.x(), area.left()), std::max(corner.y(), area.top()));
}

void CentreOver(QWidget& window, const QWidget& other) {
  window.move(CornerToCentre(window, other.frameGeometry().center()));
}

void ShowCentredOver(QWidget& window, const QWidget& other) {
  CentreOver(window, other);
  window.show();
  CentreOver(window, other);
}

}  // namespace vortaboot::app
