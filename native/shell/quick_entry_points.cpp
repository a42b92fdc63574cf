/*
 * Both functions fetch the app's quick context and pass the call on to the quick namespace.
 */
#include "quick_entry_points.h"

#include "app.h"

namespace obelin::shell {

void openQuickAccessFromTray(App& app) {
  quick::openQuickAccessFromTray(app.quickContext());
}

void onQuickShortcut(App& app, bool pressed) {
  quick::onQuickShortcut(app.quickContext(), pressed);
}

}  // namespace obelin::shell
