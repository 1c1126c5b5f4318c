/*
 * Converts between a Qt top-level window and the FormPlacement kept in the configuration file.
 * ReadPlacement records the window's state and outer frame, and ApplyPlacement restores only the
 * state and the position.
 */
#include "app/qt/window_placement.h"

#include <QWidget>

namespace vortaboot::app {
namespace {

// Minimized is tested first, so a window that reports both minimized and maximized counts as
// minimized.
WindowState StateOf(const QWidget& window) {
  if (window.isMinimized()) return WindowState::Minimized;
  if (window.isMaximized()) return WindowState::Maximized;
  return WindowState::Normal;
}

}  // namespace

FormPlacement ReadPlacement(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  return {StateOf(window), frame.left(), frame.top(), frame.width(), frame.height(), false};
}

void ApplyPlacement(QWidget& window, const FormPlacement& placement) {
  const bool minimized = placement.state == WindowState::Minimized;
  // Every state other than minimized, maximized included, is applied as the normal state; the size
  // is left as the window has it.
  window.setWindowState(minimized ? Qt::WindowMinimized : Qt::WindowNoState);
  window.move(placement.left, placement.top);
}

}  // namespace vortaboot::app
