/*
 * Holds the starting size, page and behaviour of the two windows as a compile-time table.
 */
#pragma once

#include <array>
#include <string_view>

namespace obelin::shell {

struct WindowConfig {
  std::string_view label;
  std::string_view page;
  std::string_view title;
  int width, height;
  int minWidth, minHeight;  // 0: none
  bool resizable, decorated, visibleAtStart, centered, alwaysOnTop, skipTaskbar;
};

// Values are positional, so the order must match the struct: the quick window is 600 by 440, has
// no minimum and starts hidden.
inline constexpr std::array<WindowConfig, 2> kWindows{{
    {"main", "index.html", "Obelin", 1120, 760, 380, 560, true, true, true, false, false, false},
    {"quick", "quick.html", "Obelin Quick Access", 600, 440, 0, 0, false, false, false, true, true,
     true},
}};

}  // namespace obelin::shell
