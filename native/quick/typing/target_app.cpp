/*
 * Decides which windows count as another application and finds them again later. captureTargetApp
 * reads a window's facts, refuses shell windows and this program's own, and notes the handle under
 * its pid in a process-wide map. switchBackToTarget tries that handle first and then walks the
 * stacking order for another window of the same process. isTargetInFront compares pids, not
 * windows, so a second window of the same application also matches.
 */
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <mutex>

#include "typing.h"
#include "utf8.h"

namespace obelin::quick::typing {

namespace {

constexpr std::size_t kTitleLimit = 200;
constexpr std::size_t kSwitchWalkLimit = 4096;

// Process id to the last window captured for it; entries are never removed.
struct LastWindows {
  std::mutex mutex;
  std::map<std::uint32_t, WindowHandle> windows;
};

LastWindows& lastWindows() {
  static LastWindows map;
  return map;
}

std::string trim(std::string_view text) {
  const auto* ws = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(ws);
  if (first == std::string_view::npos) return {};
  // For "  ab " the first kept index is 2 and the last is 3, so the length is 3 - 2 + 1 = 2.
  return std::string(text.substr(first, text.find_last_not_of(ws) - first + 1));
}

// At most `limit` code points.
std::string firstCodePoints(const std::string& text, std::size_t limit) {
  // pos moves by whole code points, so the cut can't split one: a limit of 2 on "éab" keeps 3
  // bytes.
  std::size_t pos = 0;
  for (std::size_t n = 0; n < limit && pos < text.size(); ++n) utf8::next(text, pos);
  return text.substr(0, pos);
}

std::string nameFromExe(const std::string& exe) {
  std::string name = exe;
  // "editor.exe" becomes "editor" and then "Editor"; a bare ".exe" is kept whole, as stripping it
  // would leave no name.
  if (name.size() > 4 && name.ends_with(".exe")) name.resize(name.size() - 4);
  if (name.empty()) return exe;
  // The cast matters because toupper is undefined for negative char values, which bytes above 127
  // can be.
  name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return name;
}

}  // namespace

nlohmann::json appObject(const std::optional<TargetApp>& app) {
  if (!app) return nullptr;
  // Absent values become JSON null, so an app object has all four keys.
  auto orNull = [](const std::optional<std::string>& v) -> nlohmann::json {
    return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
  };
  return {{"name", app->name},
          {"bundleId", orNull(app->bundleId)},
          {"exe", orNull(app->exe)},
          {"title", orNull(app->title)}};
}

std::string exeFromPath(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  // Both separators count, and a path without one is used whole: "/usr/bin/Editor" gives "editor".
  // A trailing slash gives an empty name.
  std::string exe(slash == std::string_view::npos ? path : path.substr(slash + 1));
  std::ranges::transform(exe, exe.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return exe;
}

std::optional<TargetApp> captureTargetApp(Desktop& desktop, WindowHandle window) {
  if (window == 0) return std::nullopt;
  const WindowFacts facts = desktop.describe(window);
  if (!facts.exists || facts.neverTarget) return std::nullopt;
  // A window without a pid couldn't be found again, and our own windows must not become the typing
  // target.
  if (!facts.pid || *facts.pid == 0 || *facts.pid == static_cast<std::uint32_t>(::getpid()))
    return std::nullopt;

  TargetApp app;
  app.pid = facts.pid;
  if (facts.programPath) {
    app.exe = exeFromPath(*facts.programPath);
    const std::string className = facts.className ? trim(*facts.className) : std::string();
    app.name = !className.empty() ? className : nameFromExe(*app.exe);
  } else {
    app.name = "this app";
  }
  {
    std::lock_guard lock(lastWindows().mutex);
    // Stored only after the refusals above, so the map holds no dock, desktop or own window.
    lastWindows().windows[*facts.pid] = window;
  }
  // Trimmed before the cut, so leading blanks don't use up the limit.
  std::string title = firstCodePoints(trim(facts.title), kTitleLimit);
  if (!title.empty()) app.title = std::move(title);
  return app;
}

bool isAppWindow(Desktop& desktop, WindowHandle window) {
  const WindowFacts facts = desktop.describe(window);
  // Stricter than captureTargetApp, because this picks a window for the user: hidden, owned, tool
  // and untitled ones are passed over.
  return facts.exists && facts.visible && !facts.minimized && !facts.owned && !facts.toolWindow &&
         !facts.neverTarget && !facts.title.empty();
}

Outcome switchBackToTarget(Desktop& desktop, const TargetApp& target) {
  const std::string gone = target.name + " isn't open anymore";
  if (!target.pid) return std::unexpected(gone);
  WindowHandle window = 0;
  {
    std::lock_guard lock(lastWindows().mutex);
    if (auto it = lastWindows().windows.find(*target.pid); it != lastWindows().windows.end())
      window = it->second;
  }
  if (window != 0) {
    const WindowFacts facts = desktop.describe(window);
    // The entry may be stale, as the window can be closed or its handle reused by another process.
    // Dropping it starts the walk below.
    if (!facts.exists || facts.pid != target.pid) window = 0;
  }
  if (window == 0) {
    for (WindowHandle w : desktop.windowsTopFirst(kSwitchWalkLimit)) {
      // Minimized windows are skipped here, but a remembered one is still accepted above and
      // activate restores it.
      if (desktop.describe(w).pid == target.pid && isAppWindow(desktop, w)) {
        window = w;
        break;
      }
    }
  }
  if (window == 0) return std::unexpected(gone);
  // activate can return true though the focus never moved, so the front window is asked as well.
  if (desktop.activate(window) && desktop.foregroundWindow() == window) return {};
  return std::unexpected("Couldn't switch back to " + target.name);
}

bool isTargetInFront(Desktop& desktop, std::optional<std::uint32_t> pid) {
  if (!pid) return false;
  // Goes through captureTargetApp, so a look also updates the remembered window: if the app has
  // opened a dialog, a later switch returns to that dialog.
  const auto front = captureTargetApp(desktop, desktop.foregroundWindow());
  return front && front->pid == pid;
}

}  // namespace obelin::quick::typing
