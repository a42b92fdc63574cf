// The extension host role: started by a browser for the Obelin extension.

#include <csignal>
#include <cstdio>
#include <string>

#include "allowed_extensions.h"
#include "extension_origin.h"
#include "host_relay.h"
#include "roles.h"

int obelin::native_messaging::runExtensionHost(std::string_view origin) {
  if (!isAllowedOrigin(origin, allowedExtensionIds())) {
    std::fprintf(stderr, "obelin: native messaging from %s refused (not an Obelin extension)\n",
                 std::string(origin).c_str());
    return 1;
  }
  // A browser that closes our output must not kill the process.
  std::signal(SIGPIPE, SIG_IGN);
  auto events = std::make_shared<HostEvents>();
  auto output = std::make_shared<ExtensionOutput>(1);
  std::jthread reader = startExtensionReader(0, *events);
  try {
    rt::blockOn(relayLoop(events, output));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "obelin: extension host failed: %s\n", e.what());
  }
  output->finish();
  return 0;
}
