#pragma once

// The clipboard seen from Quick Access: put a secret on it, read what is on it,
// empty it. gtk/ holds the GTK implementation, fake/ one for tests. Calls
// block; the GTK one moves its work to the main thread itself.

#include <optional>
#include <string>

#include "secure_buffer.h"

namespace obelin::quick::clipboard {

inline constexpr std::string_view kClipboardFailed = "Couldn't use the clipboard";

class Clipboard {
 public:
  virtual ~Clipboard() = default;

  // Puts the text on the clipboard marked as a secret for clipboard managers.
  // With `oneShot`, the first paste gets it and then it is withdrawn.
  virtual bool setSecretText(SecretString text, bool oneShot) = 0;
  // The text on the clipboard now; nullopt when there is none or it can't be read.
  virtual std::optional<SecretString> readText() = 0;
  // Empties the clipboard; failures are ignored.
  virtual void clear() = 0;
  // The PRIMARY selection's text (quick capture); nullopt when none arrives in time.
  virtual std::optional<SecretString> readSelection() = 0;
};

}  // namespace obelin::quick::clipboard
