/*
 * Maps account records to rows of the accounts table. Both lookups share one column list and one
 * row reader, and the setters each update a small group of columns for one id. Optional fields
 * travel as SQL NULL in both directions. An update or delete for an unknown id changes no rows and
 * raises no error.
 */
#include "store/sqlite/sqlite_account_store.h"

namespace obelin::server {
namespace {

// The order is fixed by the column numbers in fromRow: id is 0 and sms_phone is 17. A column added
// in the middle shifts all those after it, so add new ones at the end and read them there.
constexpr std::string_view kColumns =
    "id, email, kdf, secret_key_version, enc_keyset, public_key, srp_salt, srp_verifier, "
    "recovery_salt, recovery_verifier, recovery_blob, recovery_created_at, terms_version, "
    "terms_accepted_at, travel_enabled, totp_secret, totp_last_step, sms_phone";

AccountRecord fromRow(const Row& r) {
  AccountRecord a;
  a.id = r.text(0);
  a.email = r.text(1);
  a.kdf = r.text(2);
  a.secretKeyVersion = r.text(3);
  a.encKeyset = r.text(4);
  a.publicKey = r.text(5);
  a.srpSalt = r.text(6);
  a.srpVerifier = r.text(7);
  a.recoverySalt = r.optText(8);
  a.recoveryVerifier = r.optText(9);
  a.recoveryBlob = r.optText(10);
  a.recoveryCreatedAt = r.optInteger(11);
  a.termsVersion = r.optText(12);
  a.termsAcceptedAt = r.optInteger(13);
  a.travelEnabled = r.integer(14) != 0;
  a.totpSecret = r.optText(15);
  a.totpLastStep = r.integer(16);
  a.smsPhone = r.optText(17);
  return a;
}

// The condition is pasted into the SQL as it stands, so pass fixed text and leave values to ?
// parameters.
std::string select(std::string_view where) {
  return "SELECT " + std::string(kColumns) + " FROM accounts WHERE " + std::string(where);
}

}  // namespace

std::optional<AccountRecord> SqliteAccountStore::byId(const std::string& id) {
  // Built once and reused; the same text then finds the same cached statement in Db.
  static const auto sql = select("id = ?");
  return db_.one(sql, fromRow, id);
}

std::optional<AccountRecord> SqliteAccountStore::byEmail(const std::string& email) {
  static const auto sql = select("email = ?");
  return db_.one(sql, fromRow, email);
}

// True when either value is taken, even if the id and the email belong to two different accounts.
bool SqliteAccountStore::exists(const std::string& id, const std::string& email) {
  return db_.count("SELECT COUNT(*) FROM accounts WHERE id = ? OR email = ?", id, email) > 0;
}

// Writes the group name as a constant and created_at from the clock. Recovery, travel, TOTP and
// phone columns aren't listed, so they start at their schema defaults, whatever the record holds.
void SqliteAccountStore::insert(const AccountRecord& a) {
  db_.exec(
      "INSERT INTO accounts (id, email, kdf, secret_key_version, enc_keyset, public_key, "
      "srp_group, srp_salt, srp_verifier, terms_version, terms_accepted_at, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, 'RFC5054-2048', ?, ?, ?, ?, ?)",
      a.id, a.email, a.kdf, a.secretKeyVersion, a.encKeyset, a.publicKey, a.srpSalt, a.srpVerifier,
      a.termsVersion, a.termsAcceptedAt, clock_.nowMs());
}

// One statement replaces all four values, so the verifier, its salt and the keyset can't get out
// of step. The secret key version and the recovery columns stay as they were.
void SqliteAccountStore::setPassword(const std::string& id, const PasswordMaterial& m) {
  db_.exec(
      "UPDATE accounts SET kdf = ?, enc_keyset = ?, srp_salt = ?, srp_verifier = ? WHERE id = ?",
      m.kdf, m.encKeyset, m.srpSalt, m.srpVerifier, id);
}

// All four columns are overwritten on each call: an empty optional stores NULL, so passing none
// clears recovery.
void SqliteAccountStore::setRecovery(const std::string& id, const std::optional<std::string>& salt,
                                     const std::optional<std::string>& verifier,
                                     const std::optional<std::string>& blob,
                                     std::optional<std::int64_t> at) {
  db_.exec(
      "UPDATE accounts SET recovery_salt = ?, recovery_verifier = ?, recovery_blob = ?, "
      "recovery_created_at = ? WHERE id = ?",
      salt, verifier, blob, at, id);
}

void SqliteAccountStore::setTerms(const std::string& id, const std::string& version,
                                  std::int64_t at) {
  db_.exec("UPDATE accounts SET terms_version = ?, terms_accepted_at = ? WHERE id = ?", version, at,
           id);
}

void SqliteAccountStore::setTravel(const std::string& id, bool enabled) {
  db_.exec("UPDATE accounts SET travel_enabled = ? WHERE id = ?", enabled, id);
}

// Zeroes the last step as well, so a step recorded under the old secret doesn't carry over to the
// new one. An empty secret stores NULL.
void SqliteAccountStore::setTotp(const std::string& id, const std::optional<std::string>& secret) {
  db_.exec("UPDATE accounts SET totp_secret = ?, totp_last_step = 0 WHERE id = ?", secret, id);
}

// Overwrites the stored step without comparing the two.
void SqliteAccountStore::setTotpLastStep(const std::string& id, std::int64_t step) {
  db_.exec("UPDATE accounts SET totp_last_step = ? WHERE id = ?", step, id);
}

void SqliteAccountStore::setSmsPhone(const std::string& id,
                                     const std::optional<std::string>& phone) {
  db_.exec("UPDATE accounts SET sms_phone = ? WHERE id = ?", phone, id);
}

// Foreign keys are enforced on this connection, so rows that refer to the account follow the rule
// their table declares.
void SqliteAccountStore::remove(const std::string& id) {
  db_.exec("DELETE FROM accounts WHERE id = ?", id);
}

}  // namespace obelin::server
