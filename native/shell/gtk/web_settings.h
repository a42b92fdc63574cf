#pragma once

#include <webkit2/webkit2.h>

namespace obelin::shell {

// The settings both windows share: our pages use scripts, storage and plain drawing, so
// everything they never use (media, WebGL, audio, caches for pages we never go back to)
// stays off and costs the web process nothing. `drawOnProcessor` turns off accelerated
// compositing.
WebKitSettings* createWebSettings(bool drawOnProcessor);

// The memory-pressure rules of the web processes: caches and unused code are released
// well before the vault's data would crowd the machine; the process is never killed.
WebKitMemoryPressureSettings* createWebProcessMemoryPressure();

// The same for the network process, which only serves our scheme and the sync server.
WebKitMemoryPressureSettings* createNetworkProcessMemoryPressure();

}  // namespace obelin::shell
