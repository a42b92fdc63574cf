/*
 * Brings the vault window back from minimised, then shows it, then focuses it.
 */
#include "window_shell.h"

namespace obelin::shell {

void showVaultWindow(WindowShell& shell) {
  shell.unminimize(kMainWindow);
  shell.show(kMainWindow);
  shell.focus(kMainWindow);
}

}  // namespace obelin::shell
