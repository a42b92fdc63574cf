/*
 * Turns the JSON arguments of agent requests into typed values, or into the answer the agent gets
 * instead. Each check reads members through the small helpers and stops at the first one that
 * fails, so the order of the tests decides which message is sent. A failed check carries a
 * complete ipc::Outcome, which can be an error text or an ordinary JSON answer. No state is kept
 * here: the caller passes in the setting where a check depends on it.
 */
#include "argument_checks.h"

#include <algorithm>

#include "agent_examples.h"
#include "agent_state.h"
#include "app_block_list.h"
#include "clean_text.h"
#include "utf8.h"

namespace obelin::agent {

using nlohmann::json;

namespace {

// Identifiers are limited in bytes, note texts and page addresses in code points.
constexpr std::size_t kMaxIdBytes = 100;
constexpr std::size_t kMaxSites = 20;
constexpr std::size_t kMaxNoteChars = 4000;
constexpr std::size_t kMaxPageChars = 2048;

// Wrapped twice: the inner unexpected makes the Outcome an error, the outer one makes the check
// itself fail with that Outcome.
std::unexpected<ipc::Outcome> fail(std::string text) {
  return std::unexpected(ipc::Outcome(std::unexpected(std::move(text))));
}

// The Outcome inside is a successful one, so the agent receives a "disabled" status and not an
// error. Only the two request methods answer this way; the other checks that look at the setting
// use fail.
std::unexpected<ipc::Outcome> disabledResult() {
  return std::unexpected(ipc::Outcome(json{{"status", "disabled"}, {"message", kAgentSignInsOff}}));
}

// A member of the wrong type counts as absent.
std::optional<std::string> text(const json& args, const char* name) {
  if (!args.is_object()) return std::nullopt;
  const auto found = args.find(name);
  if (found == args.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// A missing member and one with nothing left after cleaning both give an empty string, so callers
// need a single test for "required".
std::string cleaned(const json& args, const char* name, std::size_t max, bool keepLineBreaks) {
  const auto value = text(args, name);
  return value ? cleanText(*value, max, keepLineBreaks) : std::string();
}

// The first two checks of both request methods; the message of the one that fails.
std::optional<std::string> goalAndReason(const json& args, std::string& goal, std::string& reason,
                                         const char* missingReason) {
  // Both outputs are written as the checks go, so after a failure they may be partly filled and
  // the caller must drop them.
  goal = cleaned(args, "goal", 200, false);
  if (goal.empty()) return "`goal` is required: say what you're trying to do";
  reason = cleaned(args, "reason", 500, true);
  if (reason.empty()) return missingReason;
  return std::nullopt;
}

// A text of 1 to 100 bytes.
std::optional<std::string> identifier(const json& args, const char* name) {
  // An empty or overlong id gives the same result as a missing one, so callers report all three as
  // "required".
  auto value = text(args, name);
  if (!value || value->empty() || value->size() > kMaxIdBytes) return std::nullopt;
  return value;
}

// The pointer refers into `args` and lasts only as long as that does. A member that is JSON null
// still gives a pointer; callers that treat null as absent test for it themselves.
const json* member(const json& args, const char* name) {
  if (!args.is_object()) return nullptr;
  const auto found = args.find(name);
  return found == args.end() ? nullptr : &*found;
}

std::size_t codePoints(std::string_view value) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < value.size(); ++count) utf8::next(value, pos);
  return count;
}

// Cuts between code points, never inside one, so shortening doesn't leave half a character at the
// end.
std::string firstCodePoints(std::string_view value, std::size_t max) {
  std::size_t pos = 0;
  for (std::size_t count = 0; count < max && pos < value.size(); ++count) utf8::next(value, pos);
  return std::string(value.substr(0, pos));
}

std::string lowerAscii(std::string value) {
  for (char& c : value) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return value;
}

std::string appNeedsIdMessage() {
  return "`app` needs `bundleId` (macOS, e.g. " + std::string(ipc::kExampleBundleId) +
         ") or `exe` (Windows, e.g. slack.exe). A name alone isn't enough.";
}

Checked<AppTarget> checkApp(const json& app) {
  if (!app.is_object()) return fail(appNeedsIdMessage());
  // A part that is missing or empty after cleaning becomes nullopt, so the tests below need only
  // ask whether it is set.
  const auto part = [&app](const char* name) -> std::optional<std::string> {
    std::string value = cleaned(app, name, 200, false);
    if (value.empty()) return std::nullopt;
    return value;
  };
  AppTarget target{part("name"), part("bundleId"), part("exe")};
  // Stored in lower case, so "Slack.exe" and "slack.exe" give the same target. `bundleId` keeps
  // its case.
  if (target.exe) target.exe = lowerAscii(*target.exe);
  if (!target.bundleId && !target.exe) return fail(appNeedsIdMessage());
  // Either identifier is enough to refuse the target, even when the other one isn't on the list.
  if ((target.bundleId && isBlockedApp(*target.bundleId)) ||
      (target.exe && isBlockedApp(*target.exe))) {
    return fail(std::string(kBlockedAppMessage));
  }
  return target;
}

// Accepts a comma-separated string or an array; other types give no keywords, and array elements
// that aren't strings are skipped.
std::vector<std::string> keywordsOf(const json* given) {
  std::vector<std::string> pieces;
  if (given && given->is_string()) {
    const std::string all = given->get<std::string>();
    for (std::size_t start = 0;;) {
      const auto comma = all.find(',', start);
      // For "mail,work" the first round takes 4 characters from 0, the second starts at 5. With no
      // comma left, the length is huge and substr stops at the end of the text.
      pieces.push_back(all.substr(start, comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  } else if (given && given->is_array()) {
    for (const auto& element : *given) {
      if (element.is_string()) pieces.push_back(element.get<std::string>());
    }
  }
  std::vector<std::string> keywords;
  for (const auto& piece : pieces) {
    // Counts the keywords kept, not the pieces read, so empty pieces don't use up the five places.
    if (keywords.size() == 5) break;
    std::string keyword = cleanText(piece, 50, false);
    if (!keyword.empty()) keywords.push_back(std::move(keyword));
  }
  return keywords;
}

}  // namespace

Checked<AccessRequest> checkRequestAccess(const json& args, bool enabled) {
  if (!enabled) return disabledResult();
  AccessRequest request;
  if (auto missing = goalAndReason(args, request.goal, request.reason,
                                   "`reason` is required: say why you need to sign in")) {
    return fail(std::move(*missing));
  }

  const auto url = text(args, "url");
  const std::string_view trimmedUrl = url ? trimAscii(*url) : std::string_view();
  const json* app = member(args, "app");
  // JSON null counts as not given. Any other type counts as given and is left to checkApp to
  // refuse.
  const bool hasApp = app && !app->is_null();
  if (!trimmedUrl.empty() && hasApp) {
    return fail("Give either `url` (a website) or `app` (a desktop app), not both");
  }
  if (trimmedUrl.empty() && !hasApp) {
    return fail("Say where to sign in: `url` for a website or `app` for a desktop app");
  }
  // Exactly one of the two is present from here on, so `app` can be dereferenced in the else
  // branch.
  if (!trimmedUrl.empty()) {
    auto site = parseSignInAddress(trimmedUrl);
    if (!site) return fail(site.error());
    request.site = std::move(*site);
  } else {
    auto target = checkApp(*app);
    // This error is already an Outcome and is passed on as it is; the one from parseSignInAddress
    // still needs fail around it.
    if (!target) return std::unexpected(target.error());
    request.app = std::move(*target);
  }
  request.keywords = keywordsOf(member(args, "keywords"));
  return request;
}

Checked<FillRequest> checkFill(const json& args, bool enabled) {
  FillRequest request;
  auto grantId = identifier(args, "grantId");
  if (!grantId) return fail("`grantId` is required");
  request.grantId = std::move(*grantId);
  const auto target = text(args, "target");
  // A missing target differs from both words, so this test catches it too and `*target` below has
  // a value.
  if (target != "browser" && target != "app") {
    return fail("`target` must be \"browser\" or \"app\"");
  }
  request.target = *target;
  // A `fields` of the wrong type falls back to "login", while a wrong `submit` is refused below.
  request.fields = text(args, "fields").value_or("login");
  if (request.fields != "login" && request.fields != "username" && request.fields != "password" &&
      request.fields != "totp") {
    return fail("`fields` must be \"login\", \"username\", \"password\" or \"totp\"");
  }
  if (const json* submit = member(args, "submit"); submit && !submit->is_null()) {
    if (!submit->is_boolean()) return fail("`submit` must be true or false");
    request.submit = submit->get<bool>();
  }
  // Tested last, so faulty arguments are reported as such even while the setting is off.
  if (!enabled) return fail(std::string(kAgentSignInsOff));
  return request;
}

// Takes no `enabled`, so a grant can be given back whatever the setting. An empty id passes this
// check.
Checked<std::string> checkRelease(const json& args) {
  auto grantId = text(args, "grantId");
  if (!grantId) return fail("`grantId` is required");
  return std::move(*grantId);
}

Checked<SessionRequest> checkRequestSession(const json& args, bool enabled) {
  if (!enabled) return disabledResult();
  SessionRequest request;
  if (auto missing = goalAndReason(args, request.goal, request.reason,
                                   "`reason` is required: say why you need it")) {
    return fail(std::move(*missing));
  }
  request.identity = cleaned(args, "identity", 100, false);
  if (request.identity.empty()) {
    return fail(
        "`identity` is required: the name of the Obelin identity the user told you to use (for "
        "example \"Work\"). Ask the user if they didn't say.");
  }

  const json* sites = member(args, "sites");
  // Only this exact string opens all https sites, and `origins` then stays empty. Another string
  // falls through to the list test and is refused.
  if (sites && sites->is_string() && sites->get<std::string>() == "all-https") {
    request.allHttps = true;
  } else {
    if (!sites || !sites->is_array() || sites->empty()) {
      return fail("`sites` must be a list of https websites, or \"all-https\"");
    }
    // Counts the entries as given, before duplicates are merged: 21 copies of one site are
    // refused.
    if (sites->size() > kMaxSites) return fail("At most 20 websites per session");
    for (const auto& site : *sites) {
      auto origin = site.is_string() ? httpsOrigin(site.get<std::string>()) : std::nullopt;
      if (!origin) {
        // The entry can be any JSON value, so it is dumped. The replace handler is needed because
        // dump throws on invalid UTF-8 by default.
        return fail(
            "Not an https website: " +
            cleanText(site.dump(-1, ' ', false, json::error_handler_t::replace), 100, false));
      }
      // Compares origins, not the given texts, so two entries that reduce to the same origin are
      // kept once, in first-seen order.
      if (std::ranges::find(request.origins, *origin) == request.origins.end()) {
        request.origins.push_back(std::move(*origin));
      }
    }
  }

  const json* operations = member(args, "operations");
  if (!operations) return fail("`operations` is required");
  // Only a real `true` turns an operation on; 1 or "true" leaves it off. If `operations` isn't an
  // object, all three stay off and the test below refuses it.
  const auto on = [operations](const char* name) {
    const json* flag = member(*operations, name);
    return flag && flag->is_boolean() && flag->get<bool>();
  };
  request.operations = {on("createAccounts"), on("readNotes"), on("writeNotes")};
  if (!request.operations.createAccounts && !request.operations.readNotes &&
      !request.operations.writeNotes) {
    return fail("`operations` must turn on at least one of createAccounts, readNotes, writeNotes");
  }

  if (const json* duration = member(args, "durationMinutes"); duration && !duration->is_null()) {
    // The integer test comes first because 15.0 would compare equal to 15.
    const bool allowed =
        duration->is_number_integer() && (*duration == 15 || *duration == 60 || *duration == 480);
    if (!allowed) return fail("`durationMinutes` must be 15, 60 or 480");
    request.durationMinutes = duration->get<int>();
  }
  return request;
}

Checked<SessionPage> checkSessionPage(const json& args, bool enabled) {
  if (!enabled) return fail(std::string(kAgentSignInsOff));
  auto sessionId = identifier(args, "sessionId");
  if (!sessionId) return fail("`sessionId` is required");
  const auto url = text(args, "url");
  auto origin = url ? httpsOrigin(*url) : std::nullopt;
  if (!origin) return fail("`url` must be an https website address");
  // The address is cut to 2048 code points, but the origin was taken from the whole text.
  return SessionPage{std::move(*sessionId), firstCodePoints(trimAscii(*url), kMaxPageChars),
                     std::move(*origin)};
}

Checked<NoteWrite> checkWriteNote(const json& args, bool enabled) {
  if (!enabled) return fail(std::string(kAgentSignInsOff));
  NoteWrite note;
  auto sessionId = identifier(args, "sessionId");
  if (!sessionId) return fail("`sessionId` is required");
  auto itemId = identifier(args, "itemId");
  if (!itemId) return fail("`itemId` is required (from obelin_account_context)");
  auto version = identifier(args, "version");
  if (!version) return fail("`version` is required (from obelin_account_context)");
  auto body = text(args, "text");
  if (!body) return fail("`text` is required");
  // A longer text is refused, not cut. The limit is in code points, so 4000 characters of three
  // bytes each, 12000 bytes, still pass.
  if (codePoints(*body) > kMaxNoteChars) {
    return fail("Automation notes are at most " + std::to_string(kMaxNoteChars) + " characters");
  }
  return NoteWrite{std::move(*sessionId), std::move(*itemId), std::move(*version),
                   std::move(*body)};
}

// Like checkRelease, works whatever the setting, so a session can still be ended after it is
// turned off.
Checked<std::string> checkEndSession(const json& args) {
  auto sessionId = text(args, "sessionId");
  if (!sessionId) return fail("`sessionId` is required");
  return std::move(*sessionId);
}

}  // namespace obelin::agent
