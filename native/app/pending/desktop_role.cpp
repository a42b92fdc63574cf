/*
 * Prints an error to stderr and returns 1, ignoring its arguments.
 */
#include <cstdio>

#include "roles.h"

int obelin::shell::runDesktop(int, char**) {
  std::fputs("error while building Obelin: the desktop shell is not part of this build\n", stderr);
  return 1;
}
