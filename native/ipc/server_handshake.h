#pragma once

#include <optional>
#include <string>

#include "connection.h"
#include "line_reader.h"
#include "peers.h"
#include "runtime.h"

namespace obelin::ipc {

struct AcceptedHello {
  Role role = Role::Agent;
  std::string clientName;  // cleaned; "unknown" when empty
};

// The server half of the mutual proof. Replies go through the connection's
// writer; nullopt means the connection must close ("denied" already queued
// where one is due).
rt::Task<std::optional<AcceptedHello>> serverHandshake(Connection& connection, LineReader& reader,
                                                       const std::string& token);

}  // namespace obelin::ipc
