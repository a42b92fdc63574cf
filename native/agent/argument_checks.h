#pragma once

// The desktop application's checks of every agent pipe method's arguments,
// in the order the agent learns about them. The first failing check answers
// the call.

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "message.h"
#include "website_address.h"

namespace obelin::agent {

// A failed check carries the call's final answer: an error text, or the
// "disabled" result of the two request methods.
template <class T>
using Checked = std::expected<T, ipc::Outcome>;

struct AppTarget {
  std::optional<std::string> name;
  std::optional<std::string> bundleId;
  std::optional<std::string> exe;  // lower-case
};

struct AccessRequest {
  std::string goal;
  std::string reason;
  std::optional<SiteTarget> site;  // exactly one of site and app
  std::optional<AppTarget> app;
  std::vector<std::string> keywords;
};

struct FillRequest {
  std::string grantId;
  std::string target;  // "browser" or "app"
  std::string fields;  // "login", "username", "password" or "totp"
  bool submit = false;
};

struct SessionOperations {
  bool createAccounts = false;
  bool readNotes = false;
  bool writeNotes = false;
};

struct SessionRequest {
  std::string goal;
  std::string reason;
  std::string identity;
  bool allHttps = false;
  std::vector<std::string> origins;  // when not allHttps; first-seen order, no repeats
  SessionOperations operations;
  int durationMinutes = 60;
};

struct SessionPage {
  std::string sessionId;
  std::string pageUrl;  // trimmed, at most 2,048 characters
  std::string origin;
};

struct NoteWrite {
  std::string sessionId;
  std::string itemId;
  std::string version;
  std::string text;
};

// `enabled` is the agent sign-ins setting, read when the check needs it.
Checked<AccessRequest> checkRequestAccess(const nlohmann::json& args, bool enabled);
Checked<FillRequest> checkFill(const nlohmann::json& args, bool enabled);
Checked<std::string> checkRelease(const nlohmann::json& args);
Checked<SessionRequest> checkRequestSession(const nlohmann::json& args, bool enabled);
Checked<SessionPage> checkSessionPage(const nlohmann::json& args, bool enabled);
Checked<NoteWrite> checkWriteNote(const nlohmann::json& args, bool enabled);
Checked<std::string> checkEndSession(const nlohmann::json& args);

}  // namespace obelin::agent
