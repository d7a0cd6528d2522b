#pragma once
// The work-area arithmetic behind sys::workArea, apart from the X connection.

#include "system/system.h"

#include <cstdint>
#include <vector>

namespace sys::x11 {

// _NET_WM_STRUT_PARTIAL: left, right, top, bottom, then left_start_y, left_end_y,
// right_start_y, right_end_y, top_start_x, top_end_x, bottom_start_x, bottom_end_x, in
// root window pixels (the right and bottom widths measured from the root's far edges).
struct Strut {
  std::uint32_t v[12] = {};
};

// The monitor less every strut that reaches into it along one of its edges.
PixelRect workAreaFromStruts(const PixelRect& monitor, int rootWidth, int rootHeight,
                             const std::vector<Strut>& struts);

}  // namespace sys::x11
