#pragma once

// The extension host's relay loop: connects to the desktop application,
// reports the link status to the extension, and relays requests both ways.

#include <chrono>

#include "async_queue.h"
#include "data_directory.h"
#include "extension_io.h"
#include "runtime.h"

namespace obelin::native_messaging {

struct RelayTimings {
  std::chrono::milliseconds reconnectDelay{3000};
  std::chrono::milliseconds callLimit{30000};  // extension request to the desktop
  std::chrono::milliseconds hostRequestLimit{30000};
  std::chrono::milliseconds sweepInterval{30000};
};

// Runs until the extension's input ends.
using HostEvents = rt::AsyncQueue<HostEvent>;

rt::Task<void> relayLoop(std::shared_ptr<HostEvents> events,
                         std::shared_ptr<ExtensionOutput> output, RelayTimings timings = {},
                         EnvLookup env = processEnvironment());

}  // namespace obelin::native_messaging
