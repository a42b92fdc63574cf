#pragma once

// The one symbol the desktop module exports. The program passes its version;
// the module answers with its own and, only when the two are equal, with the
// desktop role's run function. Plain C so that the loader needs no C++ ABI
// agreement beyond this struct.
extern "C" {

struct ObelinDesktopModule {
  const char* version;
  int (*run)(int argc, char** argv);
};

using ObelinDesktopEntry = ObelinDesktopModule (*)(const char* programVersion);

#define OBELIN_DESKTOP_ENTRY "obelin_desktop_module"
#define OBELIN_DESKTOP_FILE "obelin-desktop.so"
}
