/*
 * Answers the device unlock commands on a system where the feature is not offered. Status reports
 * it as unsupported, enrolling and unlocking are refused with a text for the user, and the
 * remaining commands succeed without storing anything. Arguments are still checked by the
 * dispatcher first, so a malformed call gets an argument error and not these answers.
 */
#include <mutex>

#include "app.h"
#include "commands/commands.h"

namespace obelin::shell {

namespace {

constexpr std::string_view kEnrollUnavailable =
    "Unlocking with your device isn't available in Obelin for this system yet.";
constexpr std::string_view kUnlockNotSetUp =
    "Unlocking with your device isn't set up for Obelin on this computer.";
constexpr std::string_view kKeyringFailed = "Obelin couldn't use the system keyring.";

// Shared by the bookkeeping commands, so their jobs run one at a time.
std::mutex deviceKeyLock;

// Bookkeeping calls: nothing is stored on this system, but they keep their
// shape (a blocking-pool job under the device-key lock) for a platform that stores.
TaskHandler bookkeeping() {
  return [](App&, CommandCall) -> rt::Task<CommandResult> {
    try {
      // Waiting for the lock happens on the pool, not on a runtime thread. A throw from there is
      // answered with the keyring text in place of the dispatcher's general failure.
      co_await rt::onBlockingPool([] { std::lock_guard lock(deviceKeyLock); });
    } catch (...) {
      co_return std::unexpected(std::string(kKeyringFailed));
    }
    co_return nullptr;
  };
}

// The coroutine reads the text through its closure, so the handler has to outlive the task; the
// dispatcher's own copy sees to that. The view itself must point at static storage, as the
// constants above do.
TaskHandler refuse(std::string_view text) {
  return [text](App&, CommandCall) -> rt::Task<CommandResult> {
    co_return std::unexpected(std::string(text));
  };
}

}  // namespace

void addDeviceKeyCommands(Dispatcher& d) {
  const ArgSpec account = required("accountId", ArgType::Text);
  const ArgSpec credential = required("credentialId", ArgType::Text);
  d.add(Command::runsInline("device_key_status", kMainWindow, {},
                            [](App&, const CommandCall&) -> CommandResult {
                              return Json{{"supported", false}, {"available", false}};
                            }));
  d.add(
      Command::runsAsTask("device_key_enroll", kMainWindow, {account}, refuse(kEnrollUnavailable)));
  d.add(Command::runsAsTask("device_key_unlock", kMainWindow, {account, credential},
                            refuse(kUnlockNotSetUp)));
  d.add(Command::runsAsTask("device_key_forget", kMainWindow, {account}, bookkeeping()));
  d.add(Command::runsAsTask("device_key_settle", kMainWindow,
                            {account, credential, required("kept", ArgType::Boolean)},
                            bookkeeping()));
  d.add(Command::runsAsTask("device_key_touch", kMainWindow, {account, credential}, bookkeeping()));
}

}  // namespace obelin::shell
