// A desktop module built from another version: the program must refuse it
// before running anything of it.
#include "desktop_module.h"

extern "C" __attribute__((visibility("default"))) ObelinDesktopModule obelin_desktop_module(
    const char*) {
  return {.version = "0.0.0-other", .run = nullptr};
}
