// Where template 102 puts the main window's three picture buttons, in dialog units. The
// template takes them from here, and so does the drawing of the screens, which paints each
// button's picture exactly where the live button shows it.
#pragma once

#include <cstdint>

namespace main_buttons {

struct DialogRect {
  int16_t x, y, cx, cy;
};

inline constexpr DialogRect kOpen{313, 105, 132, 43};
inline constexpr DialogRect kSave{313, 173, 132, 43};
inline constexpr DialogRect kExit{313, 238, 132, 43};

}  // namespace main_buttons
