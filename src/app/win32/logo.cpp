/*
 * Paints the program's logo into an owner-drawn control's rectangle. The background gets the
 * button-face colour. A swirl is drawn in a square as tall as the frame at its left edge, and the
 * name in the rest of the frame after a gap of one fifth of that height.
 */
#include "app/win32/logo.h"

#include <cmath>
#include <numbers>

namespace vortaboot::app::win32 {
namespace {

const COLORREF kInk = RGB(22, 62, 140);
const COLORREF kAccent = RGB(40, 140, 210);

// y is subtracted because device y grows downward, so angles run counter-clockwise on screen, as
// in mathematics.
POINT OnCircle(POINT centre, int radius, double degrees) {
  const double radians = degrees * std::numbers::pi / 180;
  return {centre.x + static_cast<LONG>(std::lround(radius * std::cos(radians))),
          centre.y - static_cast<LONG>(std::lround(radius * std::sin(radians)))};
}

// Three arcs of growing radius, each turned a third further: a small vortex.
void DrawSwirl(HDC device, const RECT& square) {
  const POINT centre{(square.left + square.right) / 2, (square.top + square.bottom) / 2};
  const int side = square.bottom - square.top;
  // For a 40-pixel square: largest radius 18, and the pen is (120 + 39) / 40 = 3, which is 3/40 of
  // the side rounded up.
  const int largest = side / 2 - 2;
  const int penWidth = (side * 3 + 39) / 40;
  SetArcDirection(device, AD_COUNTERCLOCKWISE);
  for (int ring = 0; ring < 3; ++ring) {
    // Radii of one, two and three thirds of the largest: 6, 12 and 18 when the largest is 18.
    const int radius = largest * (ring + 1) / 3;
    const LOGBRUSH colour{BS_SOLID, ring == 1 ? kAccent : kInk, 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND, penWidth, &colour, 0, nullptr);
    HGDIOBJ previous = SelectObject(device, pen);
    // The rings start at 90, 210 and 330 degrees. Each spans 250 degrees counter-clockwise,
    // matching the arc direction set above.
    const double start = 90 + ring * 120;
    const POINT from = OnCircle(centre, radius, start);
    const POINT to = OnCircle(centre, radius, start + 250);
    Arc(device, centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius, from.x, from.y, to.x, to.y);
    SelectObject(device, previous);
    DeleteObject(pen);
  }
}

void DrawName(HDC device, RECT area) {
  // Text height is 62% of the area's height; the negative value asks for the character height.
  HFONT font =
      CreateFontW(-(area.bottom - area.top) * 62 / 100, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                  OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH | FF_SWISS, L"Tahoma");
  HGDIOBJ previous = SelectObject(device, font);
  SetBkMode(device, TRANSPARENT);
  SetTextColor(device, kInk);
  DrawTextW(device, L"vortaboot", -1, &area, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(device, previous);
  DeleteObject(font);
}

}  // namespace

void DrawLogo(HDC device, const RECT& frame) {
  FillRect(device, &frame, GetSysColorBrush(COLOR_BTNFACE));
  const int side = frame.bottom - frame.top;
  DrawSwirl(device, {frame.left, frame.top, frame.left + side, frame.bottom});
  DrawName(device, {frame.left + side + side / 5, frame.top, frame.right, frame.bottom});
}

}  // namespace vortaboot::app::win32
