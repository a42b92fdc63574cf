/*
 * Copies a secret and clears it later, provided the clipboard still holds it. The comparison uses
 * a keyed fingerprint, so the text itself isn't kept for it. Each copy raises a generation number,
 * which makes older delayed clearings give way to the newest; clearClipboardIfOurs skips the delay
 * and goes by the recorded fingerprint.
 */
#include "clipboard/copy_bookkeeping.h"

#include <cstring>

namespace obelin::quick {

namespace {

std::optional<std::uint64_t> fingerprintOnClipboard(clipboard::Clipboard& clipboard,
                                                    const FingerprintKeys& keys) {
  auto text = clipboard.readText();
  if (!text) return std::nullopt;
  const std::string& value = text->view();
  // Cut at the first NUL, so that "abc" read back with a trailing NUL still matches the "abc" that
  // was copied.
  return fingerprint(keys, std::string_view(value.data(), ::strnlen(value.data(), value.size())));
}

rt::Task<void> clearLater(std::shared_ptr<CopyLedger> ledger,
                          std::shared_ptr<clipboard::Clipboard> clipboard, FingerprintKeys keys,
                          std::uint64_t generation, std::uint64_t print,
                          rt::Clock::duration delay) {
  co_await rt::sleep(delay);
  co_await rt::onBlockingPool([&] {
    // After copies 1 and 2, the first task finds 2 here and leaves the clearing to the second.
    if (ledger->generation.load() != generation) return 0;
    // An unreadable clipboard gives nullopt, which differs from every print, so nothing is
    // cleared.
    if (fingerprintOnClipboard(*clipboard, keys) != print) return 0;
    clipboard->clear();
    ledger->setCopied(std::nullopt);
    return 0;
  });
}

}  // namespace

rt::Task<std::expected<void, std::string>> copyWithBookkeeping(QuickState& state,
                                                               SecretString text) {
  const std::uint64_t generation = state.copies->generation.fetch_add(1) + 1;
  // Taken before the text is moved into the clipboard call below.
  const std::uint64_t print = fingerprint(state.fingerprintKeys, text.view());
  const bool oneShot = state.oneShotCopies.load();
  auto clipboard = state.sharedClipboard();
  const bool copied = co_await rt::onBlockingPool(
      [&clipboard, &text, oneShot] { return clipboard->setSecretText(std::move(text), oneShot); });
  if (!copied) co_return std::unexpected(std::string(clipboard::kClipboardFailed));
  state.copies->setCopied(print);
  rt::spawn(clearLater(state.copies, clipboard, state.fingerprintKeys, generation, print,
                       state.clearAfter),
            "clipboard clearing failed");
  co_return std::expected<void, std::string>{};
}

void clearClipboardIfOurs(QuickState& state) {
  const auto copied = state.copies->takeCopied();
  if (!copied) return;
  if (fingerprintOnClipboard(state.clipboard(), state.fingerprintKeys) == copied)
    state.clipboard().clear();
}

}  // namespace obelin::quick
