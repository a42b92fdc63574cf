#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "api_error.h"
#include "store/account_store.h"
#include "store/file_store.h"
#include "store/item_store.h"
#include "store/mfa_store.h"
#include "store/session_store.h"
#include "store/share_store.h"
#include "store/vault_store.h"

namespace obelin::server {

// The server's storage: one repository per aggregate, used only inside read() or write().
// A backend reports a failure by throwing from a repository call; the transaction rolls back
// and the caller gets an error value, so services never see a backend's exceptions.
class Store {
 public:
  virtual ~Store() = default;

  virtual AccountStore& accounts() = 0;
  virtual SessionStore& sessions() = 0;
  virtual MfaStore& mfa() = 0;
  virtual VaultStore& vaults() = 0;
  virtual ItemStore& items() = 0;
  virtual FileStore& files() = 0;
  virtual ShareStore& shares() = 0;

  // Runs fn as one all-or-nothing transaction: an error result discards every change it
  // made. This is what makes each change a client must see once, and each rotation, atomic.
  template <class F>
  auto write(F&& fn) -> decltype(fn()) {
    return run(true, std::forward<F>(fn));
  }

  // Runs fn against one consistent view of the data.
  template <class F>
  auto read(F&& fn) -> decltype(fn()) {
    return run(false, std::forward<F>(fn));
  }

 protected:
  // Runs body in one transaction, serialised with every other writer when `writes`. A write
  // keeps its changes only when body returns true. A storage failure rolls back and comes
  // back as the backend's description of it, for the log only.
  virtual std::expected<void, std::string> transaction(bool writes,
                                                       const std::function<bool()>& body) = 0;

 private:
  template <class F>
  auto run(bool writes, F&& fn) -> decltype(fn()) {
    std::optional<decltype(fn())> result;
    auto done = transaction(writes, [&] {
      result.emplace(fn());
      return result->has_value();
    });
    if (!done) return storageFailure(done.error());
    return std::move(*result);
  }

  static std::unexpected<ApiError> storageFailure(const std::string& what);
};

}  // namespace obelin::server
