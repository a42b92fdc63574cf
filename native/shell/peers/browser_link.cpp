/*
 * Answers the status method with the build's version; other names become an error that repeats the
 * name.
 */
#include "peers/browser_link.h"

#include "build_config.h"

namespace obelin::shell {

ipc::Outcome answerBrowserRequest(std::string_view method) {
  if (method == "status") return nlohmann::json{{"app", true}, {"version", build::version}};
  return std::unexpected("unknown method " + std::string(method));
}

}  // namespace obelin::shell
