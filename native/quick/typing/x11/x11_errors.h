#pragma once

// X errors on our own connections become values. Xlib has one process-wide
// error handler; ours records errors for the connections it watches and hands
// every other error to the handler that was there before (GDK's).

#include <X11/Xlib.h>

namespace obelin::quick::typing::x11errors {

void watch(Display* display);
void unwatch(Display* display);

// Counts errors on the display from construction; failed() syncs first.
class Trap {
 public:
  explicit Trap(Display* display);
  bool failed();

 private:
  Display* display_;
  unsigned long before_;
};

}  // namespace obelin::quick::typing::x11errors
