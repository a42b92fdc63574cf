#include "tray_menu.h"

#include <cstdio>

#include "app.h"
#include "quick_entry_points.h"

namespace obelin::shell {

using namespace std::chrono_literals;

void onTrayMenu(App& app, std::string_view id) {
  if (id == "open") {
    showVaultWindow(app.shell());
  } else if (id == "quick") {
    openQuickAccessFromTray(app);
  } else if (id == "lock") {
    // Nothing is shown whatever the outcome; the waiting happens off the main thread.
    app.tasks().spawn(
        [](App& a) -> rt::Task<void> {
          auto locked = co_await a.bridge().request("lock", nullptr, 5s);
          if (!locked)
            std::fprintf(stderr, "obelin: lock from the tray: %s\n", locked.error().c_str());
        }(app),
        "lock from the tray failed");
  } else if (id == "quit") {
    app.quit(0);
  }
}

}  // namespace obelin::shell
