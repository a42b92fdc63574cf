/*
 * Counts X errors per watched connection in one process-wide registry, so a failed request can be
 * noticed afterwards instead of ending the process. watch starts the count, onError raises it, and
 * a Trap compares the count at its construction with the one after a sync. Call watch before using
 * a Trap: on an unwatched display both counts are 0 and it reports no failure.
 */
#include "x11_errors.h"

#include <atomic>
#include <map>
#include <mutex>

namespace obelin::quick::typing::x11errors {

namespace {

struct Registry {
  std::mutex mutex;
  std::map<Display*, unsigned long> errors;
  XErrorHandler previous = nullptr;
  bool installed = false;
};

Registry& registry() {
  static Registry r;
  return r;
}

int onError(Display* display, XErrorEvent* event) {
  Registry& r = registry();
  XErrorHandler previous = nullptr;
  {
    std::lock_guard lock(r.mutex);
    if (auto it = r.errors.find(display); it != r.errors.end()) {
      ++it->second;
      return 0;
    }
    // Copied under the lock but called after its release, so outside code doesn't run while the
    // registry is locked.
    previous = r.previous;
  }
  return previous ? previous(display, event) : 0;
}

unsigned long count(Display* display) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.errors.find(display);
  return it == r.errors.end() ? 0 : it->second;
}

}  // namespace

void watch(Display* display) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.errors[display] = 0;
  // Installing twice would return onError itself as the previous handler, and it would then call
  // itself without end.
  if (!r.installed) {
    r.previous = XSetErrorHandler(onError);
    r.installed = true;
  }
}

void unwatch(Display* display) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.errors.erase(display);
}

Trap::Trap(Display* display) : display_(display), before_(count(display)) {}

bool Trap::failed() {
  XSync(display_, False);
  return count(display_) != before_;
}

}  // namespace obelin::quick::typing::x11errors
