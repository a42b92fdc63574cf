#pragma once

// The Quick Access controller: opening over the application in front, and the
// nine `quick_*` commands. Commands run as tasks; window work and work on
// other applications' windows goes to the main thread.

#include <expected>
#include <nlohmann/json.hpp>
#include <string>

#include "bridge.h"
#include "quick_state.h"
#include "runtime.h"
#include "window_shell.h"

namespace obelin::quick {

using Json = nlohmann::json;
using QuickResult = std::expected<Json, std::string>;

struct QuickContext {
  shell::WindowShell& shell;
  bridge::Bridge& bridge;
  QuickState& state;

  typing::PostToMain postToMain() const {
    return [&shell = shell](std::function<void()> job) { shell.runOnMain(std::move(job)); };
  }
};

// Main thread.
void openQuickAccess(QuickContext ctx, std::optional<TargetApp> target);
void onQuickShortcut(QuickContext ctx, bool pressed);
void openQuickAccessFromTray(QuickContext ctx);
// Any thread: gives the focus back to the target, without waiting.
void restoreTarget(QuickContext ctx);

// The commands, after the window rule and argument reading.
Json quickContext(QuickContext ctx);
rt::Task<QuickResult> quickStatus(QuickContext ctx);
rt::Task<QuickResult> quickSearch(QuickContext ctx, std::string query);
rt::Task<QuickResult> quickFill(QuickContext ctx, std::string itemId, std::string mode,
                                bool submit);
rt::Task<QuickResult> quickFillField(QuickContext ctx, std::string itemId, std::string key);
rt::Task<QuickResult> quickCopy(QuickContext ctx, std::string itemId, std::string field);
rt::Task<QuickResult> quickCapture(QuickContext ctx);
rt::Task<QuickResult> quickHide(QuickContext ctx, bool restore);
rt::Task<QuickResult> quickOpenMain(QuickContext ctx);

// `vault_copy` from the vault window: the same protected clipboard path.
rt::Task<QuickResult> vaultCopy(QuickContext ctx, std::string value);

inline constexpr std::string_view kSwitchMessage =
    "Switch to the app you want to fill, then press Ctrl+Shift+\\ again. (You can still copy.)";
inline constexpr std::string_view kUnexpectedAnswer = "Obelin sent an unexpected answer";

}  // namespace obelin::quick
