#include <cstdio>
#include <string>

#include "roles.h"

// Until the extension host lands, every origin is refused the way the host refuses one.
int obelin::native_messaging::runExtensionHost(std::string_view origin) {
  std::fprintf(stderr, "obelin: native messaging from %s refused (not an Obelin extension)\n",
               std::string(origin).c_str());
  return 1;
}
