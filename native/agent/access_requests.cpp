#include "access_requests.h"

#include <algorithm>
#include <cctype>

#include "argument_checks.h"
#include "clean_text.h"
#include "secure_buffer.h"
#include "typing.h"

namespace obelin::agent {

using nlohmann::json;

namespace {

constexpr std::string_view kBrowserLinkChanged =
    "The browser link changed while the request was open.";
constexpr std::string_view kAppNotVerified =
    "Obelin couldn't verify the app's developer when you allowed it (it isn't running, or its "
    "developer couldn't be verified).";

json answer(std::string_view status, std::string_view message) {
  return {{"status", status}, {"message", message}};
}

json targetPayload(const Target& target) {
  if (target.site)
    return {{"kind", "site"}, {"url", target.site->url}, {"host", target.site->host}};
  json app{{"kind", "app"}};
  if (target.app->name) app["name"] = *target.app->name;
  if (target.app->bundleId) app["bundleId"] = *target.app->bundleId;
  if (target.app->exe) app["exe"] = *target.app->exe;
  if (target.teamId) app["teamId"] = *target.teamId;
  return app;
}

// What the confirmation names: the host, else the app's bundle id, exe or name.
std::string presenceSubject(const Target& target) {
  if (target.site) return target.site->host;
  if (target.app->bundleId) return *target.app->bundleId;
  if (target.app->exe) return *target.app->exe;
  return displayForm(target);
}

enum class Decision { Timeout, Cancelled, Denied, Allowed };

struct Outcome {
  Decision decision = Decision::Denied;
  std::optional<std::string> reason;  // denied after the user allowed
  bool once = true;
  std::string itemId;
  std::string itemTitle;
};

Outcome readDecision(const json& reply) {
  Outcome outcome;
  const std::string decision = textOf(reply, "decision");
  if (decision == "cancelled") {
    outcome.decision = Decision::Cancelled;
    return outcome;
  }
  const std::string itemId = textOf(reply, "itemId");
  if ((decision == "once" || decision == "timed") && !itemId.empty() && itemId.size() <= 200 &&
      reply["itemId"].is_string()) {
    outcome.decision = Decision::Allowed;
    outcome.once = decision == "once";
    outcome.itemId = itemId;
    outcome.itemTitle = cleanText(textOf(reply, "title"), 200, false);
  }
  return outcome;
}

}  // namespace

rt::Task<ipc::Outcome> requestAccess(AgentCall call) {
  AgentState& state = call.state;
  const std::string& client = call.peer.clientName;
  if (!state.enabled()) {
    state.logChanged(client, "request", std::nullopt, std::nullopt,
                     "blocked: agent sign-ins are off");
    co_return answer("disabled", kAgentSignInsOff);
  }
  auto request = checkRequestAccess(call.params, true);
  if (!request) co_return std::move(request.error());

  Target target{request->site, request->app, std::nullopt};
  const std::string shown = displayForm(target);
  AgentPlatform& platform = state.platform();
  const auto unavailable = [&](const std::string& text) {
    state.logChanged(client, "request", std::nullopt, shown,
                     "blocked: not available on this system");
    return answer("unavailable", text);
  };
  std::optional<std::uint64_t> link;
  if (target.isSite()) {
    auto verified = platform.verifyBrowserLink();
    if (!verified) co_return unavailable(verified.error());
    link = *verified;
  } else {
    if (!platform.offersAppDevelopers())
      co_return unavailable(std::string(kAppDeveloperUnavailable));
    if (auto team = platform.verifyAppDeveloper(*target.app)) target.teamId = *team;
  }

  const std::string approvalId = newId("a_");
  if (!state.openApproval({approvalId, call.peer.number, client, target, target.teamId}))
    co_return std::unexpected(
        "Obelin is already showing a sign-in request. Try again after the user answers it.");

  Outcome outcome;
  {
    VaultWindowForward forward(state.events());
    json payload{{"id", approvalId},
                 {"client", client},
                 {"goal", request->goal},
                 {"reason", request->reason},
                 {"target", targetPayload(target)},
                 {"keywords", request->keywords},
                 {"expiresAt", state.nowMs() + kApprovalVisibleMs}};
    auto reply = co_await ask(call.bridge, "agentApprove", std::move(payload), kApprovalLimit);
    std::optional<PendingApproval> closed = state.closeApproval(approvalId);
    if (!reply && reply.error() == bridge::kNoAnswer) {
      state.events().approvalCancel(approvalId);
      outcome.decision = Decision::Timeout;
    } else if (!reply) {
      state.logChanged(client, "request", std::nullopt, shown, "failed: " + reply.error());
      co_return std::unexpected(reply.error());
    } else {
      outcome = readDecision(*reply);
    }
    if (closed && closed->teamId) target.teamId = closed->teamId;

    if (outcome.decision == Decision::Allowed) {
      if (target.isSite()) {
        auto again = platform.verifyBrowserLink();
        if (!again || *again != link) outcome.reason = std::string(kBrowserLinkChanged);
      } else if (!target.teamId) {
        outcome.reason = std::string(kAppNotVerified);
      }
      if (!outcome.reason) {
        std::string why = " allow an AI agent to sign in to " + presenceSubject(target);
        const Presence presence = co_await confirmOnWorker(platform, std::move(why));
        if (presence == Presence::Refused) outcome.reason = std::string(kNotConfirmed);
        if (presence == Presence::CouldNotAsk) outcome.reason = std::string(kCouldNotAsk);
      }
      if (outcome.reason) outcome.decision = Decision::Denied;
    }
  }

  if (!state.agentConnected(call.peer.number))
    co_return std::unexpected(std::string("disconnected"));
  if (!state.enabled()) {
    state.logChanged(client, "request", std::nullopt, shown,
                     "blocked: agent sign-ins were turned off");
    co_return answer("disabled", kAgentSignInsOff);
  }
  switch (outcome.decision) {
    case Decision::Timeout:
      state.logChanged(client, "request", std::nullopt, shown, "timed out");
      co_return answer("timeout", "The user didn't answer within 2 minutes.");
    case Decision::Cancelled:
      state.logChanged(client, "request", std::nullopt, shown, "cancelled");
      co_return answer("timeout", "The request was withdrawn before the user answered.");
    case Decision::Denied:
      if (!outcome.reason) {
        state.logChanged(client, "request", std::nullopt, shown, "denied");
        co_return answer("denied", "The user denied this request.");
      }
      state.logChanged(client, "request", std::nullopt, shown, "denied: " + *outcome.reason);
      co_return answer("denied", "The request was denied: " + *outcome.reason);
    case Decision::Allowed:
      break;
  }

  const auto lifetime = outcome.once ? std::chrono::seconds(300) : std::chrono::seconds(900);
  Grant grant;
  grant.id = newId("g_");
  grant.client = client;
  grant.connection = call.peer.number;
  if (target.isSite()) grant.browser = link;
  grant.itemId = outcome.itemId;
  grant.itemTitle = outcome.itemTitle;
  grant.target = target;
  grant.once = outcome.once;
  grant.expiry = state.steadyNow() + lifetime;
  grant.createdMs = state.nowMs();
  grant.expiresMs = grant.createdMs + (outcome.once ? 300000 : 900000);
  const std::string grantId = grant.id;
  state.addGrant(std::move(grant));
  state.logChanged(client, "request", outcome.itemTitle, shown,
                   outcome.once ? "allowed once" : "allowed for 15 minutes");
  co_return json{{"status", "approved"},
                 {"grantId", grantId},
                 {"item", {{"title", outcome.itemTitle}}},
                 {"target", target.isSite() ? "browser" : "app"},
                 {"once", outcome.once},
                 {"expiresInSeconds", outcome.once ? 300 : 900}};
}

namespace {

bool hasControl(const std::string& text) {
  return std::ranges::any_of(text, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

// The values `fields` chooses, or the message for the one that is missing.
std::expected<quick::typing::FillPlan, std::string> chooseValues(const json& login,
                                                                 const std::string& fields,
                                                                 bool submit) {
  quick::typing::FillPlan plan;
  plan.submit = submit;
  std::string username = textOf(login, "username");
  std::string password = textOf(login, "password");
  std::string totp = textOf(login, "totp");
  if (fields == "login") {
    if (username.empty() && password.empty())
      return std::unexpected("That login has no username or password saved");
    if (!username.empty()) plan.username = SecretString(std::move(username));
    if (!password.empty()) plan.password = SecretString(std::move(password));
  } else if (fields == "username") {
    if (username.empty()) return std::unexpected("That login has no username saved");
    plan.username = SecretString(std::move(username));
  } else if (fields == "password") {
    if (password.empty()) return std::unexpected("That login has no password saved");
    plan.password = SecretString(std::move(password));
  } else {
    if (totp.empty()) return std::unexpected("That login has no one-time code (TOTP) set up");
    plan.oneTimeCode = SecretString(std::move(totp));
  }
  wipe(username);
  wipe(password);
  wipe(totp);
  return plan;
}

std::expected<void, std::string> checkAgentTypeable(const quick::typing::FillPlan& plan) {
  const std::pair<const char*, const std::optional<SecretString>*> values[] = {
      {"username", &plan.username},
      {"password", &plan.password},
      {"one-time code", &plan.oneTimeCode}};
  for (const auto& [label, value] : values) {
    if (value->has_value() && hasControl((*value)->view()))
      return std::unexpected("That login's " + std::string(label) +
                             " contains a line break, tab or other control character, so Obelin "
                             "won't fill it for an agent. The user can copy it instead.");
  }
  return {};
}

json appPayload(const AppTarget& app) {
  json payload = json::object();
  if (app.name) payload["name"] = *app.name;
  if (app.bundleId) payload["bundleId"] = *app.bundleId;
  if (app.exe) payload["exe"] = *app.exe;
  return payload;
}

// The vault's answer held the login's secrets; they go before it is freed.
void wipeSecrets(json& login) {
  if (!login.is_object()) return;
  for (const char* key : {"username", "password", "totp"}) {
    if (login.contains(key) && login[key].is_string()) wipe(login[key].get_ref<std::string&>());
  }
}

bool hasWebsite(const json& login) {
  if (!login.is_object() || !login.contains("urls") || !login["urls"].is_array()) return false;
  for (const json& url : login["urls"]) {
    if (!url.is_string()) continue;
    std::string text(trimAscii(url.get<std::string>()));
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    if (!text.empty() && !text.starts_with("app:")) return true;
  }
  return false;
}

// Types on a worker, the grant check guarding each step.
rt::Task<quick::typing::Outcome> typeOnWorker(AgentState& state, quick::typing::Desktop& desktop,
                                              quick::typing::FillPlan plan, std::uint32_t pid,
                                              std::string grantId, std::uint64_t connection) {
  auto shared = std::make_shared<quick::typing::FillPlan>(std::move(plan));
  return runOnWorker([&state, &desktop, shared, pid, grantId = std::move(grantId),
                      connection]() -> quick::typing::Outcome {
    try {
      return quick::typing::typeFillPlan(
          desktop, std::move(*shared), pid,
          [&state, &grantId, connection]() -> quick::typing::Outcome {
            if (state.grantStillValid(grantId, connection)) return {};
            return std::unexpected(std::string(kUnknownGrant));
          });
    } catch (...) {
      return std::unexpected(std::string("Typing failed"));
    }
  });
}

rt::Task<std::expected<std::string, std::string>> fillApp(AgentCall call, const Grant& grant,
                                                          quick::typing::FillPlan& plan) {
  AgentState& state = call.state;
  if (auto typeable = checkAgentTypeable(plan); !typeable)
    co_return std::unexpected(typeable.error());
  const std::uint64_t connection = call.peer.number;
  if (!state.grantStillValid(grant.id, connection))
    co_return std::unexpected(std::string(kUnknownGrant));
  AgentPlatform& platform = state.platform();
  const auto pid = platform.verifiedFrontApp(*grant.target.app, grant.target.teamId.value_or(""));
  quick::typing::Desktop* desktop = platform.desktop();
  if (!pid || !desktop) co_return std::unexpected("Obelin can't verify the target app");
  auto typed = co_await typeOnWorker(state, *desktop, std::move(plan), *pid, grant.id, connection);
  if (!typed) co_return std::unexpected(typed.error());
  co_return displayForm(grant.target);
}

rt::Task<std::expected<std::string, std::string>> fillBrowser(AgentCall call, const json& login,
                                                              const quick::typing::FillPlan& plan) {
  const auto value = [](const std::optional<SecretString>& v) {
    return v ? v->view() : std::string();
  };
  if (!plan.username && !plan.password && !plan.oneTimeCode)
    co_return std::unexpected("Nothing to fill");
  if (!hasWebsite(login))
    co_return std::unexpected(
        "This login has no website saved, so Obelin won't fill it in the browser");
  auto link = call.state.platform().verifyBrowserLink();
  if (!link) co_return std::unexpected(link.error());
  json params{{"username", value(plan.username)},
              {"password", value(plan.password)},
              {"totp", value(plan.oneTimeCode)},
              {"urls", login["urls"]},
              {"submit", plan.submit}};
  auto reply = co_await askBrowser(call.state.platform(), *link, "fill", std::move(params));
  BrowserAnswer read = readBrowserAnswer(reply, false);
  if (!read.result) co_return std::unexpected(read.result.error());
  co_return cleanText(textOf(*read.result, "host"), 200, false);
}

// The fill after the grant was marked in use: the target's place, or the error.
rt::Task<std::expected<std::string, std::string>> runFill(AgentCall call, const Grant& grant,
                                                          const std::string& fields, bool submit) {
  AgentState& state = call.state;
  AgentPlatform& platform = state.platform();
  if (grant.target.isSite()) {
    if (auto link = platform.verifyBrowserLink(); !link) co_return std::unexpected(link.error());
  } else if (auto team = platform.verifyAppDeveloper(*grant.target.app); !team) {
    co_return std::unexpected(team.error());
  }
  json payload{{"itemId", grant.itemId}, {"agent", true}};
  if (grant.target.isSite())
    payload["url"] = grant.target.site->url;
  else
    payload["app"] = appPayload(*grant.target.app);
  auto login =
      co_await ask(call.bridge, "credentials", std::move(payload), std::chrono::seconds(10));
  if (!login) co_return std::unexpected(login.error());
  auto plan = chooseValues(*login, fields, submit);
  wipeSecrets(*login);
  if (!plan) co_return std::unexpected(plan.error());
  if (grant.target.isSite()) co_return co_await fillBrowser(call, *login, *plan);
  co_return co_await fillApp(call, grant, *plan);
}

}  // namespace

rt::Task<ipc::Outcome> fillWithGrant(AgentCall call) {
  AgentState& state = call.state;
  auto request = checkFill(call.params, state.enabled());
  if (!request) co_return std::move(request.error());
  auto grant = state.beginFill(request->grantId, call.peer.number, request->target == "browser");
  if (!grant) co_return std::unexpected(grant.error());

  std::expected<std::string, std::string> filled =
      co_await runFill(call, *grant, request->fields, request->submit);

  state.endFill(grant->id, filled.has_value());
  state.logChanged(grant->client, "fill", grant->itemTitle, displayForm(grant->target),
                   filled ? std::string("filled") : "failed: " + filled.error());
  if (!filled) co_return std::unexpected(filled.error());
  co_return json{{"filled", true}, {"where", *filled}};
}

rt::Task<ipc::Outcome> releaseGrant(AgentCall call) {
  auto grantId = checkRelease(call.params);
  if (!grantId) co_return std::move(grantId.error());
  auto released = call.state.releaseGrant(*grantId, call.peer.number);
  if (released) {
    call.state.logChanged(released->client, "release", released->itemTitle,
                          displayForm(released->target), "released");
  }
  co_return json{{"released", released.has_value()}};
}

}  // namespace obelin::agent
