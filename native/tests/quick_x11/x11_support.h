/*
 * Target starts the program with its standard input and output on pipes: send() writes commands,
 * and line() waits for what it prints and keeps unread bytes between calls. chord() and
 * setLayout() act on the X server as a whole, so keys go to whichever window has the focus and a
 * layout stays until it is set again. A test whose own process must react to X events through GTK
 * has to call pump() after them.
 */
#pragma once

// Helpers for the tests that need a display: keyboard layouts, XTest presses
// from a connection of our own, and the typing target program.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

extern char** environ;

namespace obelin::quick::x11test {

// Without DISPLAY, GTK is not initialised at all.
inline bool haveDisplay() {
  return std::getenv("DISPLAY") != nullptr && gtk_init_check(nullptr, nullptr);
}

// Runs the GTK main loop for a while (our own X events need it).
inline void pump(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

inline void setLayout(const std::string& layout) {
  // A failed ASSERT returns from this helper alone; the calling test carries on.
  ASSERT_EQ(std::system(("setxkbmap " + layout).c_str()), 0) << layout;
}

// Presses keysyms in order and releases them in reverse, through XTest.
inline void chord(std::initializer_list<KeySym> keys) {
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  // Keycodes are looked up on the map in force now, so one keysym may press a different physical
  // key after setLayout().
  for (KeySym k : keys) XTestFakeKeyEvent(d, XKeysymToKeycode(d, k), True, CurrentTime);
  for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, *it), False, CurrentTime);
  // Waits until the server has handled the presses and releases before the connection is closed.
  XSync(d, False);
  XCloseDisplay(d);
}

// The typing target, a separate process.
class Target {
 public:
  explicit Target(const std::string& title) {
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string program = std::string(OBELIN_BIN_DIR) + "/typing_target";
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(title.c_str()), nullptr};
    EXPECT_EQ(posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its copies of the child's ends. If it kept out[1] open, line() would never
    // see end of output after the target exits.
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
  }
  ~Target() {
    close(toChild_);
    kill(pid_, SIGTERM);
    // Reaps the child, so no zombie is left and the process is gone before the next test starts.
    waitpid(pid_, nullptr, 0);
    close(fromChild_);
  }
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  pid_t pid() const { return pid_; }

  void send(const std::string& line) {
    const std::string text = line + "\n";
    EXPECT_EQ(write(toChild_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // The next line the target prints, or nullopt after the limit.
  std::optional<std::string> line(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      // One read can bring several lines or part of one: from "selected\nsub" this returns
      // "selected" and keeps "sub" for the next call.
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string l = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return l;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{fromChild_, POLLIN, 0};
      // A timeout or an interrupted poll goes round again, and the deadline check above decides
      // whether to stop.
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[512];
      const ssize_t n = read(fromChild_, chunk, sizeof chunk);
      // Zero means that the target has closed its output, so no further line can come.
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  pid_t pid_ = 0;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string buffer_;
};

}  // namespace obelin::quick::x11test
