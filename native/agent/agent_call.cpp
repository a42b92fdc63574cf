/*
 * Turns a browser link's raw outcome into a result plus a flag for whether the link may have
 * acted, reads text members out of JSON, and keeps the vault window forward for the lifetime of an
 * object.
 */
#include "agent_call.h"

namespace obelin::agent {

using nlohmann::json;

BrowserAnswer readBrowserAnswer(const ipc::Outcome& outcome, bool signupFill) {
  if (!outcome) {
    const std::string& error = outcome.error();
    if (error == "timed out")
      return {std::unexpected("The browser extension didn't answer in time"), true};
    if (error == "disconnected")
      return {std::unexpected("The Obelin browser extension isn't connected. Open Chrome with the "
                              "Obelin extension installed and try again."),
              true};
    // A link that doesn't know the method can't have filled anything, so this is a definite
    // failure.
    if (signupFill && error.find("unknown method") != std::string::npos)
      return {std::unexpected("The Obelin browser extension is too old to create accounts. "
                              "Update it and try again."),
              false};
    return {std::unexpected(error), false};
  }
  const json& answer = *outcome;
  // A sign-up answer may leave out `filled`, but if present it must be an array. A malformed
  // answer counts as unconfirmed, because the link did reply.
  const bool expected = answer.is_object() && answer.contains("host") &&
                        answer["host"].is_string() &&
                        (!signupFill || !answer.contains("filled") || answer["filled"].is_array());
  if (!expected) return {std::unexpected("The browser extension gave an unexpected answer"), true};
  return {answer, false};
}

std::string textOf(const json& value, std::string_view key) {
  if (!value.is_object()) return {};
  const auto found = value.find(key);
  return found != value.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Visibility has to be read before the window is raised, or the destructor couldn't tell whether
// to hide it again.
VaultWindowForward::VaultWindowForward(AgentEvents& events)
    : events_(events), wasShown_(events.vaultWindowShown()) {
  events_.bringVaultWindowForward();
}

VaultWindowForward::~VaultWindowForward() {
  if (!wasShown_) events_.hideVaultWindow();
}

}  // namespace obelin::agent
