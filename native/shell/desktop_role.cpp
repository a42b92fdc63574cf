// The desktop application role: single instance, shell, windows, setup, main loop.
#include <X11/Xlib.h>
#include <gtk/gtk.h>

#include <cstdio>

#include "app.h"
#include "clipboard/gtk/gtk_clipboard.h"
#include "commands/commands.h"
#include "gtk/gtk_shell.h"
#include "roles.h"
#include "runtime_directory.h"
#include "setup.h"
#include "single_instance.h"
#include "typing/x11/x11_desktop.h"

namespace obelin::shell {

namespace {

int failToBuild(const std::string& reason) {
  std::fprintf(stderr, "error while building Obelin: %s\n", reason.c_str());
  return 1;
}

}  // namespace

int runDesktop(int argc, char** argv) {
  auto runtimeDir = runtimeDirectory();
  if (!runtimeDir) return failToBuild(runtimeDir.error());
  auto instance = SingleInstance::acquire(*runtimeDir);
  if (!instance) return failToBuild(instance.error());
  if ((*instance)->role() == SingleInstance::Role::Secondary) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (auto handed = (*instance)->handOver(args); !handed) {
      std::fprintf(stderr, "obelin: couldn't reach the running Obelin: %s\n",
                   handed.error().c_str());
      return 1;
    }
    return 0;
  }

  // Typing and window queries use their own X connection from other threads.
  XInitThreads();
  if (!gtk_init_check(&argc, &argv)) {
    const char* display = std::getenv("DISPLAY");
    return failToBuild(std::string("cannot open display: ") + (display ? display : "(none)"));
  }

  GtkShell shell;
  App app(shell);
  registerCommands(app.dispatcher());
  std::shared_ptr<quick::typing::Desktop> desktop = quick::typing::X11Desktop::open();
  if (!desktop)
    std::fprintf(stderr, "obelin: typing into other applications needs X11 with XTest\n");
  app.quick().useServices(desktop, std::make_shared<quick::clipboard::GtkTextClipboard>());
  // Setup (tray, shortcut, the companions' socket, browser registration) waits until the
  // vault window has painted its first screen: none of it is needed to show that screen.
  const auto setUp = [&app] {
    if (auto setup = runSetup(app); !setup) {
      std::fprintf(stderr, "error while building Obelin: %s\n", setup.error().c_str());
      app.quit(1);
    }
  };
  if (auto built = shell.build({.dispatcher = &app.dispatcher(),
                                .pageLoadStarted =
                                    [&app](std::string_view window) {
                                      if (window == kMainWindow) app.bridge().clearReady();
                                    },
                                .firstScreenPainted = setUp});
      !built) {
    return failToBuild(built.error());
  }
  if (auto listening =
          (*instance)->listen([&shell] { shell.runOnMain([&shell] { showVaultWindow(shell); }); });
      !listening) {
    std::fprintf(stderr, "obelin: couldn't listen for other launches: %s\n",
                 listening.error().c_str());
  }
  return shell.run();
}

}  // namespace obelin::shell
