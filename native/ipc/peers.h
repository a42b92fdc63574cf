#pragma once

// The desktop application's list of companion processes that passed the
// handshake, one record per connection.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "connection.h"

namespace obelin::ipc {

enum class Role { Agent, Browser };

// "mcp" or "chrome".
std::string_view roleName(Role role);
std::optional<Role> roleFromName(std::string_view name);

struct PeerRecord {
  std::string clientName;
  std::uint64_t number = 0;
  Role role = Role::Agent;
  std::shared_ptr<Connection> connection;
};

class Peers {
 public:
  // Takes the next connection number (the first is 1) and appends the record.
  std::uint64_t add(std::string clientName, Role role, std::shared_ptr<Connection> connection);
  void remove(std::uint64_t number);

  std::size_t count(Role role) const;
  bool isRegistered(std::uint64_t number) const;
  std::vector<PeerRecord> list() const;

  // Accepted connections that have not finished their handshake.
  std::atomic<std::uint64_t> handshakesInProgress{0};

 private:
  mutable std::mutex mutex_;
  std::vector<PeerRecord> records_;
  std::atomic<std::uint64_t> nextNumber_{0};
};

}  // namespace obelin::ipc
