#pragma once

#include <stdexcept>
#include <string>

#include "store/store.h"

namespace obelin::server::testing {

// Repositories a focused fake leaves out: a test that reaches one has outgrown its fake.
[[noreturn]] inline void unkept(const char* what) {
  // The std::string comes first because two C strings can't be joined with +. A call from byEmail
  // gives "the fake store doesn't keep AccountStore::byEmail".
  throw std::logic_error(std::string("the fake store doesn't keep ") + what);
}

// Accounts: byId answers with an empty optional and the rest throw. A test that needs a real
// account, even one found by id, needs a store of its own.
class UnkeptAccountStore final : public AccountStore {
 public:
  // No account is kept, so none travels: vault access asks this on every check.
  std::optional<AccountRecord> byId(const std::string&) override { return std::nullopt; }
  // Unlike byId this throws, so a sign-in path can't mistake the fake for a store without that
  // address. No return is needed after unkept(), since it is [[noreturn]]; the same holds for the
  // other methods with a result.
  std::optional<AccountRecord> byEmail(const std::string&) override {
    unkept("AccountStore::byEmail");
  }
  bool exists(const std::string&, const std::string&) override { unkept("AccountStore::exists"); }
  void insert(const AccountRecord&) override { unkept("AccountStore::insert"); }
  void setPassword(const std::string&, const PasswordMaterial&) override {
    unkept("AccountStore::setPassword");
  }
  void setRecovery(const std::string&, const std::optional<std::string>&,
                   const std::optional<std::string>&, const std::optional<std::string>&,
                   std::optional<std::int64_t>) override {
    unkept("AccountStore::setRecovery");
  }
  void setTerms(const std::string&, const std::string&, std::int64_t) override {
    unkept("AccountStore::setTerms");
  }
  // Throws even for false, although byId already makes every account look absent.
  void setTravel(const std::string&, bool) override { unkept("AccountStore::setTravel"); }
  void setTotp(const std::string&, const std::optional<std::string>&) override {
    unkept("AccountStore::setTotp");
  }
  void setTotpLastStep(const std::string&, std::int64_t) override {
    unkept("AccountStore::setTotpLastStep");
  }
  void setSmsPhone(const std::string&, const std::optional<std::string>&) override {
    unkept("AccountStore::setSmsPhone");
  }
  void remove(const std::string&) override { unkept("AccountStore::remove"); }
};

// Sessions and trusted devices: every method throws, including the housekeeping ones such as touch
// and removeExpired, so code that refreshes or expires sessions in passing can't run against it.
class UnkeptSessionStore final : public SessionStore {
 public:
  void insert(const SessionRecord&, const std::string&) override { unkept("SessionStore::insert"); }
  std::optional<SessionRecord> byTokenHash(const std::string&) override {
    unkept("SessionStore::byTokenHash");
  }
  void touch(const std::string&, std::int64_t) override { unkept("SessionStore::touch"); }
  std::vector<SessionRecord> list(const std::string&, const std::string&) override {
    unkept("SessionStore::list");
  }
  // Returning false could be read as a session that wasn't found, so the call throws instead.
  bool remove(const std::string&, const std::string&) override { unkept("SessionStore::remove"); }
  void removeByTokenHash(const std::string&) override { unkept("SessionStore::removeByTokenHash"); }
  std::int64_t removeAllExcept(const std::string&, const std::string&) override {
    unkept("SessionStore::removeAllExcept");
  }
  void removeExpired(std::int64_t) override { unkept("SessionStore::removeExpired"); }
  void insertDevice(const std::string&, const TrustedDevice&, const std::string&) override {
    unkept("SessionStore::insertDevice");
  }
  // An empty optional would look like an unknown device and send the caller quietly down another
  // path.
  std::optional<TrustedDevice> deviceByTokenHash(const std::string&, const std::string&,
                                                 std::int64_t) override {
    unkept("SessionStore::deviceByTokenHash");
  }
  void touchDevice(const std::string&, std::int64_t) override {
    unkept("SessionStore::touchDevice");
  }
  std::vector<TrustedDevice> devices(const std::string&, std::int64_t) override {
    unkept("SessionStore::devices");
  }
  bool removeDevice(const std::string&, const std::string&) override {
    unkept("SessionStore::removeDevice");
  }
  void removeDeviceByTokenHash(const std::string&, const std::string&) override {
    unkept("SessionStore::removeDeviceByTokenHash");
  }
  std::int64_t removeDevicesExcept(const std::string&, const std::string&) override {
    unkept("SessionStore::removeDevicesExcept");
  }
};

// Backup codes and pending setups: every method throws, reads and writes alike.
class UnkeptMfaStore final : public MfaStore {
 public:
  void replaceBackupCodes(const std::string&, const std::vector<std::string>&) override {
    unkept("MfaStore::replaceBackupCodes");
  }
  // Zero would be a believable count, as for an account that has used up its codes, so no number
  // is returned.
  std::int64_t backupCodesLeft(const std::string&) override { unkept("MfaStore::backupCodesLeft"); }
  bool useBackupCode(const std::string&, const std::string&) override {
    unkept("MfaStore::useBackupCode");
  }
  void clearBackupCodes(const std::string&) override { unkept("MfaStore::clearBackupCodes"); }
  void putSetup(const std::string&, const std::string&, const MfaSetup&) override {
    unkept("MfaStore::putSetup");
  }
  std::optional<MfaSetup> setup(const std::string&, const std::string&) override {
    unkept("MfaStore::setup");
  }
  void countSetupAttempt(const std::string&, const std::string&) override {
    unkept("MfaStore::countSetupAttempt");
  }
  void removeSetup(const std::string&, const std::string&) override {
    unkept("MfaStore::removeSetup");
  }
};

// Shares: every method throws. The names passed to unkept() are plain strings that the compiler
// doesn't check, so renaming a method means changing its string too.
class UnkeptShareStore final : public ShareStore {
 public:
  bool exists(const std::string&) override { unkept("ShareStore::exists"); }
  void insert(const ShareRecord&, const std::string&) override { unkept("ShareStore::insert"); }
  std::vector<ShareRecord> forAccount(const std::string&) override {
    unkept("ShareStore::forAccount");
  }
  bool remove(const std::string&, const std::string&) override { unkept("ShareStore::remove"); }
  std::optional<ShareRecord> byTokenHash(const std::string&) override {
    unkept("ShareStore::byTokenHash");
  }
  // Has no result to give, yet throws too: a silent no-op would hide that the code under test
  // counts views.
  void countView(const std::string&) override { unkept("ShareStore::countView"); }
};

}  // namespace obelin::server::testing
