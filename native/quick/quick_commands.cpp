// The simple commands: context, status, search, hide, open the vault window.
#include "quick_access.h"
#include "utf8.h"
#include "vault_requests.h"

namespace obelin::quick {

namespace {

using namespace std::chrono_literals;
using shell::kMainWindow;
using shell::kQuickWindow;

constexpr std::size_t kQueryLimit = 200;

// Strips ASCII whitespace at both ends, then cuts to kQueryLimit characters. With two spaces,
// "bank" and one space, first is 2 and the last kept index is 5, so substr takes 5 - 2 + 1 = 4
// bytes.
std::string trimmedQuery(const std::string& query) {
  const auto* ws = " \t\r\n\f\v";
  const auto first = query.find_first_not_of(ws);
  // A blank query ends here; substr would throw if given npos as its start.
  if (first == std::string::npos) return {};
  std::string trimmed = query.substr(first, query.find_last_not_of(ws) - first + 1);
  std::size_t pos = 0;
  // Counts characters, not bytes, so the cut at pos can't split a multi-byte one: 200 two-byte
  // letters keep 400 bytes.
  for (std::size_t n = 0; n < kQueryLimit && pos < trimmed.size(); ++n) utf8::next(trimmed, pos);
  trimmed.resize(pos);
  return trimmed;
}

}  // namespace

Json quickContext(QuickContext ctx) {
  return {{"app", typing::appObject(ctx.state.target())}};
}

rt::Task<QuickResult> quickStatus(QuickContext ctx) {
  co_return co_await requests::status(ctx.bridge);
}

rt::Task<QuickResult> quickSearch(QuickContext ctx, std::string query) {
  Json payload{{"query", trimmedQuery(query)}, {"includeUsername", true}};
  if (auto target = ctx.state.target()) payload["app"] = typing::appObject(target);
  co_return co_await requests::search(ctx.bridge, std::move(payload));
}

rt::Task<QuickResult> quickHide(QuickContext ctx, bool restore) {
  co_await typing::onMainThread<bool>(ctx.postToMain(), [ctx] {
    ctx.shell.hide(kQuickWindow);
    return true;
  });
  // The hide was awaited above, so our window is dealt with before the target gets the focus back.
  if (restore) restoreTarget(ctx);
  co_return nullptr;
}

rt::Task<QuickResult> quickOpenMain(QuickContext ctx) {
  co_await typing::onMainThread<bool>(ctx.postToMain(), [ctx] {
    ctx.shell.hide(kQuickWindow);
    ctx.shell.unminimize(kMainWindow);
    ctx.shell.show(kMainWindow);
    ctx.shell.focus(kMainWindow);
    return true;
  });
  co_return nullptr;
}

}  // namespace obelin::quick
