/*
 * Keeps what the Quick Access commands share: the target application, guarded by a mutex, and the
 * desktop and clipboard services. The services start as do-nothing objects until useServices
 * replaces them, so the accessors can dereference their pointers from the start and an absent
 * service shows up as an ordinary failure.
 */
#include "quick_state.h"

namespace obelin::quick {

namespace {

// Until the platform services are installed: no windows, nothing typed or copied.
class NoDesktop final : public typing::Desktop {
 public:
  typing::WindowHandle foregroundWindow() override { return 0; }
  std::vector<typing::WindowHandle> windowsTopFirst(std::size_t) override { return {}; }
  typing::WindowFacts describe(typing::WindowHandle) override { return {}; }
  bool activate(typing::WindowHandle) override { return false; }
  bool modifiersHeld() override { return false; }
  bool canType(char32_t) override { return false; }
  bool typeText(std::string_view) override { return false; }
  bool pressTab() override { return false; }
  bool pressReturn() override { return false; }
  std::optional<std::uint32_t> selectionOwnerPid() override { return std::nullopt; }
};

class NoClipboard final : public clipboard::Clipboard {
 public:
  bool setSecretText(SecretString, bool) override { return false; }
  std::optional<SecretString> readText() override { return std::nullopt; }
  void clear() override {}
  std::optional<SecretString> readSelection() override { return std::nullopt; }
};

}  // namespace

// Throws when no random keys can be drawn.
QuickState::QuickState()
    : fingerprintKeys(newFingerprintKeys()),
      desktop_(std::make_shared<NoDesktop>()),
      clipboard_(std::make_shared<NoClipboard>()) {}

// Returns a copy made under the lock, so a command can keep it across awaits while setTarget
// stores another.
std::optional<TargetApp> QuickState::target() const {
  std::lock_guard lock(targetMutex_);
  return target_;
}

void QuickState::setTarget(std::optional<TargetApp> target) {
  std::lock_guard lock(targetMutex_);
  target_ = std::move(target);
}

// Takes no lock, and neither do the service accessors, so call it before other threads use them. A
// null argument keeps the service already in place.
void QuickState::useServices(std::shared_ptr<typing::Desktop> desktop,
                             std::shared_ptr<clipboard::Clipboard> clipboard) {
  if (desktop) desktop_ = std::move(desktop);
  if (clipboard) clipboard_ = std::move(clipboard);
}

}  // namespace obelin::quick
