// Saving the text selected in the target: the X11 PRIMARY selection, taken
// only when the target owns it, offered to the vault window.
#include "quick_access.h"
#include "vault_answer.h"
#include "vault_requests.h"

namespace obelin::quick {

namespace {

using namespace std::chrono_literals;

}  // namespace

rt::Task<QuickResult> quickCapture(QuickContext ctx) {
  auto target = ctx.state.target();
  if (!target)
    co_return std::unexpected(
        std::string("Open Quick Access over the app where the text is selected."));
  auto alive = co_await typing::onMainThread<bool>(ctx.postToMain(), [] { return true; });
  if (!alive) co_return std::unexpected(std::string(typing::kShuttingDown));
  if (!target->pid) co_return std::unexpected(target->name + " isn't open anymore");

  const std::string selectFirst =
      "Select the text in " + target->name + " first, then open Quick Access again.";
  typing::Desktop& desktop = ctx.state.desktop();
  auto clipboard = ctx.state.sharedClipboard();
  const auto pid = *target->pid;
  // The owner check uses our own X connection; the read goes to the main thread inside.
  // Captures by reference: g++ 12 destroys a by-value capture of a co_await'ed lambda twice.
  auto text =
      co_await rt::onBlockingPool([&desktop, &clipboard, pid]() -> std::optional<SecretString> {
        if (desktop.selectionOwnerPid() != pid) return std::nullopt;
        return clipboard->readSelection();
      });
  if (!text || text->view().empty()) co_return std::unexpected(selectFirst);

  Json payload{
      {"text", std::move(text->mutableValue())},
      {"app",
       {{"name", target->name}, {"bundleId", target->exe ? Json(*target->exe) : Json(nullptr)}}}};
  text.reset();
  WipedAnswer sent(std::move(payload));
  co_await typing::onMainThread<bool>(ctx.postToMain(), [ctx] {
    ctx.shell.hide(shell::kQuickWindow);
    ctx.shell.unminimize(shell::kMainWindow);
    ctx.shell.show(shell::kMainWindow);
    ctx.shell.focus(shell::kMainWindow);
    return true;
  });
  co_return co_await requests::captureOffer(ctx.bridge, sent.value);
}

}  // namespace obelin::quick
