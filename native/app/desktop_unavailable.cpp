// The desktop role in a build without the desktop shell (the sanitizer builds).
#include <cstdio>

#include "desktop_loader.h"

int obelin::app::runDesktopModule(int, char**) {
  std::fputs("error while building Obelin: the desktop shell is not part of this build\n", stderr);
  return 1;
}
