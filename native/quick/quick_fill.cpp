// Typing a login or an identity field into the target.
#include "identity_fields.h"
#include "quick_access.h"
#include "utf8.h"
#include "vault_answer.h"
#include "vault_requests.h"

namespace obelin::quick {

namespace {

using namespace std::chrono_literals;
using shell::kQuickWindow;

constexpr std::string_view kTypingFailed = "Typing failed";

// Both fill commands run this before asking the vault, so no secret is fetched when the main loop
// can no longer finish the job.
rt::Task<std::expected<void, std::string>> preflight(QuickContext ctx) {
  // Nothing to check on this system; a dropped job means the main loop is gone.
  auto answer = co_await typing::onMainThread<bool>(ctx.postToMain(), [] { return true; });
  if (!answer) co_return std::unexpected(std::string(typing::kShuttingDown));
  co_return std::expected<void, std::string>{};
}

// Undoes typePlan's hide when a later step fails, so the user is back in Quick Access when the
// error is returned.
rt::Task<void> showQuickAgain(QuickContext ctx) {
  co_await typing::onMainThread<bool>(ctx.postToMain(), [ctx] {
    ctx.shell.show(kQuickWindow);
    ctx.shell.focus(kQuickWindow);
    return true;
  });
}

// Steps after the plan is built: check it while Quick Access is still visible,
// hide, bring the target back, type on the blocking pool.
rt::Task<QuickResult> typePlan(QuickContext ctx, TargetApp target, typing::FillPlan plan) {
  if (auto typeable = typing::checkTypeable(plan); !typeable)
    co_return std::unexpected(typeable.error());
  typing::Desktop& desktop = ctx.state.desktop();
  // The lambda may borrow the plan: it lives in this coroutine's frame, which stays suspended
  // until the pool job is done.
  auto faithful = co_await rt::onBlockingPool(
      [&desktop, &plan] { return typing::checkKeyboardCanType(desktop, plan); });
  if (!faithful) co_return std::unexpected(faithful.error());

  // The hide is awaited because the target has to come to the front next; with our window still
  // there, keystrokes could land in it.
  co_await typing::onMainThread<bool>(ctx.postToMain(),
                                      [ctx] { return ctx.shell.hide(kQuickWindow); });
  if (auto back = co_await typing::bringTargetBack(desktop, ctx.postToMain(), target); !back) {
    co_await showQuickAgain(ctx);
    co_return std::unexpected(back.error());
  }
  typing::Outcome typed;
  // A failure is only recorded in the handler, since C++ forbids co_await inside a catch block and
  // showQuickAgain has to be awaited.
  try {
    // The plan is captured by reference and moved on from there, so it must not be used after this
    // step.
    typed = co_await rt::onBlockingPool([&desktop, &plan, pid = target.pid] {
      return typing::typeFillPlan(desktop, std::move(plan), pid);
    });
  } catch (...) {
    typed = std::unexpected(std::string(kTypingFailed));
  }
  if (!typed) {
    co_await showQuickAgain(ctx);
    co_return std::unexpected(typed.error());
  }
  co_return nullptr;
}

// Finds code points 0 to 31 and 127 to 159, which include tab and line breaks. The text is decoded
// first because UTF-8 bytes overlap that range: É is the bytes 0xC3 0x89, and 0x89 is 137, but its
// code point is 201 and passes.
bool hasControlCharacter(const std::string& text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t cp = utf8::next(text, pos);
    if (cp < 32 || (cp >= 127 && cp <= 159)) return true;
  }
  return false;
}

}  // namespace

rt::Task<QuickResult> quickFill(QuickContext ctx, std::string itemId, std::string mode,
                                bool submit) {
  // Checked up front, so the last else below can only mean "totp".
  if (mode != "login" && mode != "username" && mode != "password" && mode != "totp")
    co_return std::unexpected(std::string("unknown fill"));
  // This is a copy, so opening Quick Access elsewhere during the awaits below doesn't redirect
  // this fill.
  auto target = ctx.state.target();
  if (!target) co_return std::unexpected(std::string(kSwitchMessage));
  if (auto ready = co_await preflight(ctx); !ready) co_return std::unexpected(ready.error());

  auto answer = co_await requests::credentials(ctx.bridge, itemId);
  if (!answer) co_return std::unexpected(answer.error());
  WipedAnswer credentials(std::move(*answer));
  if (!credentials.value.is_object()) co_return std::unexpected(std::string(kUnexpectedAnswer));
  // All three are taken out of the reply whatever the mode; only those the mode asks for go into
  // the plan.
  auto username = takeSecret(credentials.value, "username");
  auto password = takeSecret(credentials.value, "password");
  auto totp = takeSecret(credentials.value, "totp");

  typing::FillPlan plan;
  plan.submit = submit;
  if (mode == "login") {
    // One of the two is enough: an item with just a password is still filled, with plan.username
    // left empty.
    if (!username && !password)
      co_return std::unexpected(std::string("This item has no username or password"));
    plan.username = std::move(username);
    plan.password = std::move(password);
  } else if (mode == "username") {
    if (!username) co_return std::unexpected(std::string("This item has no username"));
    plan.username = std::move(username);
  } else if (mode == "password") {
    if (!password) co_return std::unexpected(std::string("This item has no password"));
    plan.password = std::move(password);
  } else {
    if (!totp) co_return std::unexpected(std::string("This item has no one-time code"));
    plan.oneTimeCode = std::move(totp);
  }
  co_return co_await typePlan(ctx, std::move(*target), std::move(plan));
}

rt::Task<QuickResult> quickFillField(QuickContext ctx, std::string itemId, std::string key) {
  // Refused before the target is looked up or the vault is asked.
  if (!isIdentityFieldKey(key)) co_return std::unexpected(std::string("unknown field"));
  auto target = ctx.state.target();
  if (!target) co_return std::unexpected(std::string(kSwitchMessage));
  if (auto ready = co_await preflight(ctx); !ready) co_return std::unexpected(ready.error());

  auto answer = co_await requests::field(ctx.bridge, itemId, key, true);
  if (!answer) co_return std::unexpected(answer.error());
  WipedAnswer field(std::move(*answer));
  if (!field.value.is_object()) co_return std::unexpected(std::string(kUnexpectedAnswer));
  auto value = takeSecret(field.value, "value");
  if (!value) co_return std::unexpected(std::string("This identity has no value for that field"));
  // An address with a line break contains code point 10 and stops here, before the window is
  // hidden or a key is pressed.
  if (hasControlCharacter(value->view()))
    co_return std::unexpected(std::string("That field has more than one line; copy it instead."));

  typing::FillPlan plan;
  plan.username = std::move(value);  // the only text: no Tab, no Enter
  co_return co_await typePlan(ctx, std::move(*target), std::move(plan));
}

}  // namespace obelin::quick
