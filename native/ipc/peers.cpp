/*
 * Keeps the connection records under one mutex and maps roles to their wire names and back.
 * Numbers only count upward, so a number kept after its peer has gone finds nothing rather than
 * another peer.
 */
#include "peers.h"

#include <algorithm>

namespace obelin::ipc {

// Any role but Agent is named "chrome", so a new role needs a case both here and in roleFromName.
std::string_view roleName(Role role) {
  return role == Role::Agent ? "mcp" : "chrome";
}

std::optional<Role> roleFromName(std::string_view name) {
  if (name == "mcp") return Role::Agent;
  if (name == "chrome") return Role::Browser;
  return std::nullopt;
}

std::uint64_t Peers::add(std::string clientName, Role role,
                         std::shared_ptr<Connection> connection) {
  // Taken before the lock, so two simultaneous calls may append out of number order.
  const std::uint64_t number = ++nextNumber_;
  std::lock_guard lock(mutex_);
  records_.push_back({std::move(clientName), number, role, std::move(connection)});
  return number;
}

void Peers::remove(std::uint64_t number) {
  std::lock_guard lock(mutex_);
  std::erase_if(records_, [number](const PeerRecord& r) { return r.number == number; });
}

std::size_t Peers::count(Role role) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::ranges::count_if(records_, [role](const PeerRecord& r) { return r.role == role; }));
}

bool Peers::isRegistered(std::uint64_t number) const {
  std::lock_guard lock(mutex_);
  return std::ranges::any_of(records_,
                             [number](const PeerRecord& r) { return r.number == number; });
}

std::vector<PeerRecord> Peers::list() const {
  std::lock_guard lock(mutex_);
  // A copy, usable without the lock; its shared pointers keep connections alive even after remove.
  return records_;
}

}  // namespace obelin::ipc
