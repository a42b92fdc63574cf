/*
 * Gives targets, operation kinds and sessions the wording used in the overview, the activity log
 * and messages, and makes the prefixed ids of records.
 */
#include "agent_records.h"

#include "random_hex.h"

namespace obelin::agent {

std::string displayForm(const Target& target) {
  if (target.site) return target.site->host;
  if (target.app) {
    if (target.app->name) return *target.app->name;
    if (target.app->bundleId) return *target.app->bundleId;
    if (target.app->exe) return *target.app->exe;
  }
  return "an app";
}

std::string newId(std::string_view prefix) {
  return std::string(prefix) + randomHex(16);
}

// UnfinishedChanges::clauses uses these names as the subject of a sentence, so each must read well
// before "was".
std::string_view kindName(OperationKind kind) {
  switch (kind) {
    case OperationKind::CreateAccount:
      return "an account creation (saving the new login or filling the sign-up form)";
    case OperationKind::ReadContext:
      return "reading account context";
    case OperationKind::WriteNotes:
      return "saving automation notes";
  }
  // Reached only for a value outside the enum.
  return "";
}

std::string sitesDisplay(const Session& session) {
  if (session.allHttps) return "every https website";
  std::string hosts;
  for (const std::string& origin : session.origins) {
    if (!hosts.empty()) hosts += ", ";
    hosts += origin.starts_with("https://") ? origin.substr(8) : origin;
  }
  return hosts;
}

std::vector<std::string> operationLabels(const SessionOperations& operations) {
  std::vector<std::string> labels;
  if (operations.createAccounts) labels.emplace_back("create accounts");
  if (operations.readNotes) labels.emplace_back("read notes");
  if (operations.writeNotes) labels.emplace_back("write notes");
  return labels;
}

}  // namespace obelin::agent
