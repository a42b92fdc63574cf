#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace obelin::shell {

class Dispatcher;
class WindowShell;

// Wires a window's content manager to the dispatcher: the page's
// `window.__obelin.invoke` posts {cmd, args}; the reply resolves or rejects it.
void connectCommandChannel(WebKitUserContentManager* manager, std::string label,
                           Dispatcher& dispatcher, WindowShell& shell);

// The page side, injected at document start into both windows.
extern const char* const kPageBridgeScript;

}  // namespace obelin::shell
