#pragma once

// Keystroke typing into other applications, and everything that looks at or
// switches their windows. The logic lives here; the platform answers through
// `Desktop` (x11/ for X11, fake/ for tests).

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "oneshot.h"
#include "runtime.h"
#include "secure_buffer.h"

namespace obelin::quick::typing {

using WindowHandle = std::uint64_t;  // 0: no window
using Outcome = std::expected<void, std::string>;

// The application that was in front. The pid never leaves the program.
struct TargetApp {
  std::optional<std::uint32_t> pid;
  std::string name;
  std::optional<std::string> bundleId;  // always absent on this system
  std::optional<std::string> exe;
  std::optional<std::string> title;

  bool operator==(const TargetApp&) const = default;
};

// {"name", "bundleId", "exe", "title"}, or null without a target.
nlohmann::json appObject(const std::optional<TargetApp>& app);

// What the platform says about one top-level window.
struct WindowFacts {
  bool exists = false;
  bool neverTarget = false;  // root, desktop, dock or panel
  std::optional<std::uint32_t> pid;
  std::optional<std::string> programPath;
  std::optional<std::string> className;  // the class part of WM_CLASS
  std::string title;
  bool visible = false;
  bool minimized = false;
  bool owned = false;       // has a transient-for owner
  bool toolWindow = false;  // kept out of the task bar
};

class Desktop {
 public:
  virtual ~Desktop() = default;

  virtual WindowHandle foregroundWindow() = 0;
  // Top-level windows, topmost first, at most `limit`.
  virtual std::vector<WindowHandle> windowsTopFirst(std::size_t limit) = 0;
  virtual WindowFacts describe(WindowHandle window) = 0;
  // Un-minimises the window and asks for it to become the active one.
  virtual bool activate(WindowHandle window) = 0;
  // Shift, Control, Alt or Super (either side) held down.
  virtual bool modifiersHeld() = 0;
  // Whether the character can arrive as typed (through the map or a spare key).
  virtual bool canType(char32_t ch) = 0;
  // One Text step: every event sent in one batch; false when refused or incomplete.
  virtual bool typeText(std::string_view utf8) = 0;
  virtual bool pressTab() = 0;
  virtual bool pressReturn() = 0;
  // The process that owns the PRIMARY selection, when known.
  virtual std::optional<std::uint32_t> selectionOwnerPid() = 0;
};

// captureTargetApp and friends; the last-window map is program-wide.
std::optional<TargetApp> captureTargetApp(Desktop& desktop, WindowHandle window);
bool isAppWindow(Desktop& desktop, WindowHandle window);
Outcome switchBackToTarget(Desktop& desktop, const TargetApp& target);
bool isTargetInFront(Desktop& desktop, std::optional<std::uint32_t> pid);
// The name for a program path: lower-cased last component.
std::string exeFromPath(std::string_view path);

// Runs a job on the main thread; the job may be dropped when the main loop is gone.
using PostToMain = std::function<void(std::function<void()>)>;

// Runs `job` on the main thread and waits for its answer; nullopt when the
// main thread dropped the job. Both arguments are taken by value: GCC 12
// destroys temporaries inside a co_await expression twice.
template <class T, class F>
rt::Task<std::optional<T>> onMainThread(PostToMain post, F job) {
  auto answer = std::make_shared<rt::Oneshot<T>>();
  struct CloseIfUnanswered {
    std::shared_ptr<rt::Oneshot<T>> slot;
    ~CloseIfUnanswered() {
      if (slot) slot->close();
    }
  };
  auto guard = std::make_shared<CloseIfUnanswered>(answer);
  post([guard, job = std::move(job)]() mutable {
    guard->slot->send(job());
    guard->slot.reset();  // answered: nothing to close
  });
  guard.reset();
  co_return co_await answer->receive();
}

inline constexpr std::string_view kShuttingDown = "Obelin is shutting down";

// Switches back on the main thread, then waits (1.5 s, 50 ms polls) until the
// target is in front and lets it settle for 200 ms.
rt::Task<Outcome> bringTargetBack(Desktop& desktop, PostToMain post, TargetApp target);

struct FillPlan {
  std::optional<SecretString> username;
  std::optional<SecretString> password;
  std::optional<SecretString> oneTimeCode;
  bool submit = false;
};

enum class StepKind { Text, Tab, Enter };
struct KeyStep {
  StepKind kind;
  const std::string* text = nullptr;  // Text only; points into the plan
};

std::vector<KeyStep> keySteps(const FillPlan& plan);

// The control-character message for the first value that has one.
Outcome checkTypeable(const FillPlan& plan);

// Every character of the plan against the live keyboard map and the spare
// key; names the field that cannot arrive as typed.
Outcome checkKeyboardCanType(Desktop& desktop, const FillPlan& plan);

using StepGuard = std::function<Outcome()>;

struct TypingDelays {
  std::chrono::milliseconds afterStep{60};
  std::chrono::milliseconds modifierPoll{20};
  std::chrono::milliseconds modifierLimit{1500};
};

// Blocking: run it on a worker of the blocking pool. Takes the program-wide
// fill lock without waiting; the plan's strings are wiped when it returns.
Outcome typeFillPlan(Desktop& desktop, FillPlan plan, std::optional<std::uint32_t> pid,
                     const StepGuard& guard = {}, const TypingDelays& delays = {});

}  // namespace obelin::quick::typing
