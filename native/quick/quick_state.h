#pragma once

// Quick Access's shared state: one per desktop process, from start to exit.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "clipboard/clipboard.h"
#include "fingerprint.h"
#include "typing/typing.h"

namespace obelin::quick {

using typing::TargetApp;

// The copy generation and the copied fingerprint, shared with the clearing
// tasks so a task that outlives the state stays harmless.
struct CopyLedger {
  std::atomic<std::uint64_t> generation{0};

  std::optional<std::uint64_t> copied() const {
    std::lock_guard lock(mutex);
    return fingerprint;
  }
  void setCopied(std::optional<std::uint64_t> value) {
    std::lock_guard lock(mutex);
    fingerprint = value;
  }
  std::optional<std::uint64_t> takeCopied() {
    std::lock_guard lock(mutex);
    return std::exchange(fingerprint, std::nullopt);
  }

 private:
  mutable std::mutex mutex;
  std::optional<std::uint64_t> fingerprint;
};

class QuickState {
 public:
  QuickState();

  const FingerprintKeys fingerprintKeys;

  std::optional<TargetApp> target() const;
  void setTarget(std::optional<TargetApp> target);

  // Copy generation and copied fingerprint.
  const std::shared_ptr<CopyLedger> copies = std::make_shared<CopyLedger>();

  // The platform services Quick Access works through; the desktop role
  // installs the X11 and GTK ones, tests the fakes. A null one leaves the
  // service unavailable.
  void useServices(std::shared_ptr<typing::Desktop> desktop,
                   std::shared_ptr<clipboard::Clipboard> clipboard);
  typing::Desktop& desktop() const { return *desktop_; }
  clipboard::Clipboard& clipboard() const { return *clipboard_; }
  std::shared_ptr<clipboard::Clipboard> sharedClipboard() const { return clipboard_; }

  // How long a copied value may stay on the clipboard; tests shorten it.
  std::chrono::steady_clock::duration clearAfter = std::chrono::seconds(90);
  // Serve a copy to the first paste only (a setting, off by default).
  std::atomic<bool> oneShotCopies{false};

 private:
  mutable std::mutex targetMutex_;
  std::optional<TargetApp> target_;
  std::shared_ptr<typing::Desktop> desktop_;
  std::shared_ptr<clipboard::Clipboard> clipboard_;
};

}  // namespace obelin::quick
