#pragma once

#include <webkit2/webkit2.h>

#include <functional>

namespace obelin::shell {

// Calls `then` once, on the main thread, after the view's page has said (through the
// `firstScreen` message handler) that its first screen is painted, and after the main loop
// has nothing more urgent to do. A page that loads but never says so gets there 3 s after
// its load, and a page that never finishes loading 15 s after the watch began.
void whenFirstPainted(WebKitWebView* view, std::function<void()> then);

}  // namespace obelin::shell
