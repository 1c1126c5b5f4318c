#pragma once
// The program's logo: a swirl of three arcs and the name "vortaboot", drawn
// over the window's own colour.

#include <windows.h>

namespace vortaboot::app::win32 {

void DrawLogo(HDC device, const RECT& frame);

}  // namespace vortaboot::app::win32
