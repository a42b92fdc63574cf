#pragma once

// The CLIPBOARD selection through GTK, offering the text targets and
// `x-kde-passwordManagerHint` = "secret" so clipboard managers keep the value
// out of their history. GTK wants its clipboard on the main thread: calls from
// another thread are run there and waited for.

#include <gtk/gtk.h>

#include <memory>

#include "clipboard/clipboard.h"

namespace obelin::quick::clipboard {

class GtkTextClipboard final : public Clipboard {
 public:
  GtkTextClipboard();
  ~GtkTextClipboard() override;

  bool setSecretText(SecretString text, bool oneShot) override;
  std::optional<SecretString> readText() override;
  void clear() override;
  std::optional<SecretString> readSelection() override;

  struct Offer;  // what we serve while we own the clipboard

 private:
  std::shared_ptr<Offer> offer_;  // main thread only
};

}  // namespace obelin::quick::clipboard
