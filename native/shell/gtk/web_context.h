#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace obelin::shell {

// One web context for both windows, with persistent storage in the per-user
// data location and the obelin:// scheme serving the embedded pages.
WebKitWebContext* createWebContext();

// Loads the embedded web content into the process's resources; once.
void registerWebResources();

// The navigation rule: only our own pages load in a window; web links go to
// the browser through `openExternal`.
void guardNavigation(WebKitWebView* view, std::function<void(const std::string&)> openExternal);

}  // namespace obelin::shell
