/*
 * Keeps clipboard text in memory, with no window system behind it. One mutex covers each method,
 * so copies, reads and clears may come from different threads; copyFromElsewhere replaces the text
 * without touching the copy count or the one-shot flag.
 */
#pragma once

#include <mutex>

#include "clipboard.h"

namespace obelin::quick::clipboard {

class FakeClipboard : public Clipboard {
 public:
  bool setSecretText(SecretString text, bool oneShot) override {
    std::lock_guard lock(mutex_);
    if (fails) return false;
    text_ = text.view();
    lastWasOneShot = oneShot;
    ++copies;
    return true;
  }
  std::optional<SecretString> readText() override {
    std::lock_guard lock(mutex_);
    if (!text_) return std::nullopt;
    return SecretString(*text_);
  }
  void clear() override {
    std::lock_guard lock(mutex_);
    text_.reset();
  }
  std::optional<SecretString> readSelection() override {
    std::lock_guard lock(mutex_);
    if (!selection) return std::nullopt;
    return SecretString(*selection);
  }

  // Another program copies.
  void copyFromElsewhere(std::string text) {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
  }
  std::optional<std::string> text() {
    std::lock_guard lock(mutex_);
    return text_;
  }

  // While true, setSecretText returns false and leaves the text, the count and the one-shot flag
  // as they were.
  bool fails = false;
  bool lastWasOneShot = false;
  int copies = 0;
  std::optional<std::string> selection;

 private:
  std::mutex mutex_;
  std::optional<std::string> text_;
};

}  // namespace obelin::quick::clipboard
