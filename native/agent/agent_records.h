#pragma once

// What the agent state holds: targets, grants, sessions, operations, the open
// approval and activity entries. None of it is ever written to disk.

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "argument_checks.h"

namespace obelin::agent {

// A site or an app; `teamId` is the verified developer of an app.
struct Target {
  std::optional<SiteTarget> site;
  std::optional<AppTarget> app;
  std::optional<std::string> teamId;
  bool isSite() const { return site.has_value(); }
};

// The host for a site; an app's name, bundle id or exe, else "an app".
std::string displayForm(const Target& target);

// "g_", "a_", "s_" or "op_" followed by 32 random hex digits.
std::string newId(std::string_view prefix);

struct Grant {
  std::string id;
  std::string client;
  std::uint64_t connection = 0;
  std::optional<std::uint64_t> browser;
  std::string itemId;
  std::string itemTitle;
  Target target;
  bool once = true;
  bool inUse = false;
  std::chrono::steady_clock::time_point expiry;
  std::int64_t createdMs = 0;
  std::int64_t expiresMs = 0;
};

enum class OperationKind { CreateAccount = 0, ReadContext = 1, WriteNotes = 2 };
std::string_view kindName(OperationKind kind);

struct Session {
  std::string id;
  std::uint64_t connection = 0;
  std::string client;
  std::string identityId;
  std::string identityTitle;
  bool allHttps = false;
  std::vector<std::string> origins;
  SessionOperations operations;
  std::string account;
  std::optional<std::uint64_t> browser;
  std::chrono::steady_clock::time_point expiry;
  std::int64_t createdMs = 0;
  std::int64_t expiresMs = 0;
  std::set<std::string> inFlight;
};

// "every https website", or the hosts of the origins joined by ", ".
std::string sitesDisplay(const Session& session);
// The allowed operations as labels.
std::vector<std::string> operationLabels(const SessionOperations& operations);

struct Operation {
  std::string id;
  std::string sessionId;
  std::uint64_t connection = 0;
  OperationKind kind = OperationKind::CreateAccount;
  bool committed = false;
  bool running = true;
  bool unconfirmed = false;  // sent to the browser, never confirmed
};

struct PendingApproval {
  std::string id;
  std::uint64_t connection = 0;
  std::string client;
  std::optional<Target> target;  // access requests only
  std::optional<std::string> teamId;
};

struct ActivityEntry {
  std::int64_t atMs = 0;
  std::string client;
  std::string action;
  std::optional<std::string> item;
  std::optional<std::string> target;
  std::string result;
};

}  // namespace obelin::agent
