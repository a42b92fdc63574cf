#pragma once

#include <webkit2/webkit2.h>

#include <functional>

namespace obelin::shell {

// Calls `then` once, on the main thread, after the view's first page has loaded and been
// drawn, and after the main loop has nothing more urgent to do. A view that is never
// drawn (a hidden window) gets there a moment after its load instead, and a page that
// never finishes loading 15 s after the watch began.
void whenFirstPainted(WebKitWebView* view, std::function<void()> then);

}  // namespace obelin::shell
