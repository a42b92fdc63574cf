/*
 * Turns a login into keystrokes: the plan's values become a list of text, Tab and Enter steps,
 * which typeFillPlan sends one by one through a Desktop. Nothing is sent until both character
 * checks have passed over the whole plan. The guard and the front window are then asked again
 * before each step, so a focus change stops the job between steps. typeFillPlan doesn't switch
 * windows itself; bringTargetBack is the coroutine that puts the target in front.
 */
#include <mutex>
#include <thread>

#include "typing.h"
#include "utf8.h"

namespace obelin::quick::typing {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kAnotherFill =
    "Another fill is in progress. Try again when it finishes.";
constexpr std::string_view kNothingToType = "There's nothing to type";
constexpr std::string_view kFocusChanged =
    "The focused app changed. Typing stopped; check the app before trying again.";
constexpr std::string_view kInterrupted = "Typing was interrupted. Check the app and try again.";

// One typing job at a time in the whole program, Quick Access and agents together.
std::mutex& fillLock() {
  static std::mutex lock;
  return lock;
}

bool isControl(char32_t cp) {
  // Tab (9), line feed (10) and DEL (127) count as controls; space (32) and 160 don't.
  return cp < 32 || (cp >= 127 && cp <= 159);
}

// Points at the plan's own optional, so an entry must not outlive the FillPlan.
struct LabelledValue {
  std::string_view label;
  const std::optional<SecretString>* value;
};

std::array<LabelledValue, 3> labelled(const FillPlan& plan) {
  // This order is the order of typing, and also the order in which the checks look for the first
  // problem.
  return {{{"username", &plan.username},
           {"password", &plan.password},
           {"one-time code", &plan.oneTimeCode}}};
}

void waitForModifiersUp(Desktop& desktop, const TypingDelays& delays) {
  // Running out of time is not an error: with the default delays, typing goes ahead after about
  // 1.5 s. The wait is there because a held Control would turn typed letters into shortcuts.
  const auto giveUp = Clock::now() + delays.modifierLimit;
  while (desktop.modifiersHeld() && Clock::now() < giveUp) {
    std::this_thread::sleep_for(delays.modifierPoll);
  }
}

bool perform(Desktop& desktop, const KeyStep& step) {
  switch (step.kind) {
    case StepKind::Text:
      return desktop.typeText(*step.text);
    case StepKind::Tab:
      return desktop.pressTab();
    case StepKind::Enter:
      return desktop.pressReturn();
  }
  return false;
}

}  // namespace

std::vector<KeyStep> keySteps(const FillPlan& plan) {
  std::vector<KeyStep> steps;
  for (const auto& [label, value] : labelled(plan)) {
    if (!value->has_value()) continue;
    // The Tab goes in front of each value except the first one present, so a missing username
    // leaves no leading Tab. Username and code without a password, with submit, give Text, Tab,
    // Text, Enter. A value that is present but empty still gets its step.
    if (!steps.empty()) steps.push_back({StepKind::Tab});
    steps.push_back({StepKind::Text, &(*value)->view()});
  }
  // A plan without values gets no lone Enter; its list stays empty and typeFillPlan reports that
  // there is nothing to type.
  if (plan.submit && !steps.empty()) steps.push_back({StepKind::Enter});
  return steps;
}

Outcome checkTypeable(const FillPlan& plan) {
  for (const auto& [label, value] : labelled(plan)) {
    if (!value->has_value()) continue;
    const std::string& text = (*value)->view();
    for (std::size_t pos = 0; pos < text.size();) {
      // The loop header has no increment because utf8::next moves pos past the character it
      // returns.
      if (isControl(utf8::next(text, pos))) {
        return std::unexpected(
            "This login's " + std::string(label) +
            " contains a line break, tab or other control character. Obelin won't type it, "
            "because the app would get it as a key press (like Return or Tab). Copy it instead.");
      }
    }
  }
  return {};
}

Outcome checkKeyboardCanType(Desktop& desktop, const FillPlan& plan) {
  for (const auto& [label, value] : labelled(plan)) {
    if (!value->has_value()) continue;
    const std::string& text = (*value)->view();
    for (std::size_t pos = 0; pos < text.size();) {
      const std::size_t start = pos;
      const char32_t cp = utf8::next(text, pos);
      // U+FFFD can come from broken bytes or be a real character of the text. Only the real one
      // has the bytes EF BF BD at start, so anything else that decodes to it is refused instead of
      // being typed as a different character.
      const bool invalid = cp == utf8::kReplacement && text.compare(start, 3, "\xEF\xBF\xBD") != 0;
      if (invalid || !desktop.canType(cp)) {
        return std::unexpected("Obelin can't type this " + std::string(label) +
                               " faithfully with the current keyboard layout. Copy it instead.");
      }
    }
  }
  return {};
}

rt::Task<Outcome> bringTargetBack(Desktop& desktop, PostToMain post, TargetApp target) {
  // By reference: this frame outlives the job, and GCC 12 mis-copies a
  // coroutine parameter into a lambda.
  const TargetApp& app = target;
  auto switched = co_await onMainThread<Outcome>(
      post, [&desktop, &app] { return switchBackToTarget(desktop, app); });
  // Two layers: the outer optional is empty when the main thread dropped the job, the inner
  // Outcome carries the failure of the switch itself.
  if (!switched) co_return std::unexpected(std::string(kShuttingDown));
  if (!*switched) co_return std::unexpected(switched->error());

  const auto deadline = Clock::now() + std::chrono::milliseconds(1500);
  const auto pid = target.pid;
  for (;;) {
    auto inFront = co_await onMainThread<bool>(
        post, [&desktop, pid] { return isTargetInFront(desktop, pid); });
    if (!inFront) co_return std::unexpected(std::string(kShuttingDown));
    if (*inFront) {
      co_await rt::sleep(std::chrono::milliseconds(200));
      co_return Outcome{};
    }
    // Tested after the look at the front window, so there is at least one look however long the
    // switch took.
    if (Clock::now() >= deadline) break;
    co_await rt::sleep(std::chrono::milliseconds(50));
  }
  co_return std::unexpected(target.name + " didn't come back to the front, so nothing was typed.");
}

Outcome typeFillPlan(Desktop& desktop, FillPlan plan, std::optional<std::uint32_t> pid,
                     const StepGuard& guard, const TypingDelays& delays) {
  // Held until the function returns, checks and modifier wait included, so the keys of two fills
  // can't interleave.
  std::unique_lock lock(fillLock(), std::try_to_lock);
  if (!lock.owns_lock()) return std::unexpected(std::string(kAnotherFill));
  // Control characters come first because they have their own explanation; the layout message
  // would hide the real reason.
  if (auto typeable = checkTypeable(plan); !typeable) return typeable;
  if (auto faithful = checkKeyboardCanType(desktop, plan); !faithful) return faithful;
  // The steps point into plan, which is this function's own copy and lives until the loop is done.
  const std::vector<KeyStep> steps = keySteps(plan);
  if (steps.empty()) return std::unexpected(std::string(kNothingToType));

  waitForModifiersUp(desktop, delays);
  for (const KeyStep& step : steps) {
    if (guard) {
      if (auto allowed = guard(); !allowed) return allowed;
    }
    // The last look before the keys go out, to keep the gap short. A Text step is a single call,
    // so focus isn't checked again within it. Without a pid this fails at the first step.
    if (!isTargetInFront(desktop, pid)) return std::unexpected(std::string(kFocusChanged));
    if (!perform(desktop, step)) return std::unexpected(std::string(kInterrupted));
    // Gives the app time to react, for example to move its focus after a Tab, before the next
    // check and step.
    std::this_thread::sleep_for(delays.afterStep);
  }
  return {};
}

}  // namespace obelin::quick::typing
