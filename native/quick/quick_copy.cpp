// Copying a field to the clipboard, from Quick Access and from the vault window.
#include "clipboard/copy_bookkeeping.h"
#include "identity_fields.h"
#include "quick_access.h"
#include "vault_answer.h"
#include "vault_requests.h"

namespace obelin::quick {

namespace {

using namespace std::chrono_literals;

// The message for a login field that is empty; nullopt for an unknown field.
std::optional<std::string> missingMessage(const std::string& field) {
  // Also serves as the list of login fields that may be copied: fetchValue refuses a name that has
  // no message here.
  if (field == "username") return "This item has no username";
  if (field == "password") return "This item has no password";
  if (field == "totp") return "This item has no one-time code";
  return std::nullopt;
}

using Fetched = std::expected<SecretString, std::string>;

// Identity keys are asked for one at a time and arrive under "value"; other names are looked up in
// the item's credentials. A missing value becomes an error that names what is missing, so a
// successful result holds a value.
rt::Task<Fetched> fetchValue(QuickContext ctx, const std::string& itemId,
                             const std::string& field) {
  if (isIdentityFieldKey(field)) {
    auto answer = co_await requests::field(ctx.bridge, itemId, field, false);
    if (!answer) co_return std::unexpected(answer.error());
    WipedAnswer reply(std::move(*answer));
    if (!reply.value.is_object()) co_return std::unexpected(std::string(kUnexpectedAnswer));
    auto value = takeSecret(reply.value, "value");
    if (!value) co_return std::unexpected(std::string("This identity has no value for that field"));
    co_return Fetched(std::move(*value));
  }
  auto answer = co_await requests::credentials(ctx.bridge, itemId);
  if (!answer) co_return std::unexpected(answer.error());
  WipedAnswer reply(std::move(*answer));
  // Settled before takeSecret, because the field name itself is used as the key into the reply.
  const auto missing = missingMessage(field);
  if (!missing) co_return std::unexpected(std::string("unknown field"));
  if (!reply.value.is_object()) co_return std::unexpected(std::string(kUnexpectedAnswer));
  auto value = takeSecret(reply.value, field);
  if (!value) co_return std::unexpected(*missing);
  co_return Fetched(std::move(*value));
}

}  // namespace

// Fetches, copies, hides, then gives the focus back. An error from fetching or copying returns
// before the hide, so Quick Access stays open and the target isn't activated.
rt::Task<QuickResult> quickCopy(QuickContext ctx, std::string itemId, std::string field) {
  auto value = co_await fetchValue(ctx, itemId, field);
  if (!value) co_return std::unexpected(value.error());
  if (auto copied = co_await copyWithBookkeeping(ctx.state, std::move(*value)); !copied)
    co_return std::unexpected(copied.error());
  // Awaited so that the hide comes before restoreTarget posts its own main-thread job.
  co_await typing::onMainThread<bool>(ctx.postToMain(),
                                      [ctx] { return ctx.shell.hide(shell::kQuickWindow); });
  restoreTarget(ctx);
  co_return nullptr;
}

// The caller supplies the value, so nothing is fetched, and no window is hidden or focused.
// Bookkeeping and clearing are the same as for quickCopy.
rt::Task<QuickResult> vaultCopy(QuickContext ctx, std::string value) {
  SecretString secret(std::move(value));
  if (auto copied = co_await copyWithBookkeeping(ctx.state, std::move(secret)); !copied)
    co_return std::unexpected(copied.error());
  co_return nullptr;
}

}  // namespace obelin::quick
