#pragma once

// What the system can prove about a fill's target. Everything agents may do
// past a request waits on these checks; this system passes none of them.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "argument_checks.h"
#include "message.h"
#include "peers.h"
#include "runtime.h"
#include "typing.h"

namespace obelin::agent {

inline constexpr std::string_view kAppDeveloperUnavailable =
    "Obelin can't check who made an app on this system yet, so agents can't sign in to desktop "
    "apps here.";

enum class Presence { Confirmed, Refused, CouldNotAsk };

class AgentPlatform {
 public:
  virtual ~AgentPlatform() = default;
  // The connection number of the browser link that may be trusted for a fill.
  virtual std::expected<std::uint64_t, std::string> verifyBrowserLink() = 0;
  // The verified developer (team identifier) of the running app.
  virtual std::expected<std::string, std::string> verifyAppDeveloper(const AppTarget& app) = 0;
  virtual bool offersBrowserLinks() const = 0;
  virtual bool offersAppDevelopers() const = 0;
  // Blocking: the system's confirmation of the user's presence.
  virtual Presence confirmPresence(const std::string& reason) = 0;
  // The process of the app in front when it is verified as the granted one.
  virtual std::optional<std::uint32_t> verifiedFrontApp(const AppTarget& app,
                                                        const std::string& teamId) = 0;
  // Where app fills are typed; only reached after the checks above.
  virtual quick::typing::Desktop* desktop() = 0;
  // A pipe request to the browser link with that connection number; the
  // errors are the pipe's ("timed out", "disconnected", or the link's text).
  virtual rt::Task<ipc::Outcome> askBrowser(std::uint64_t link, std::string method,
                                            nlohmann::json params,
                                            std::chrono::steady_clock::duration limit) = 0;
};

// This system: no browser link and no app developer can be verified.
class SystemPlatform final : public AgentPlatform {
 public:
  explicit SystemPlatform(ipc::Peers* peers = nullptr) : peers_(peers) {}
  std::expected<std::uint64_t, std::string> verifyBrowserLink() override;
  std::expected<std::string, std::string> verifyAppDeveloper(const AppTarget& app) override;
  bool offersBrowserLinks() const override { return false; }
  bool offersAppDevelopers() const override { return false; }
  Presence confirmPresence(const std::string&) override { return Presence::CouldNotAsk; }
  std::optional<std::uint32_t> verifiedFrontApp(const AppTarget&, const std::string&) override {
    return std::nullopt;
  }
  quick::typing::Desktop* desktop() override { return nullptr; }
  rt::Task<ipc::Outcome> askBrowser(std::uint64_t link, std::string method, nlohmann::json params,
                                    std::chrono::steady_clock::duration limit) override;

 private:
  ipc::Peers* peers_;
};

}  // namespace obelin::agent
