#pragma once

// Copies with bookkeeping: the copy generation, the keyed fingerprint and the
// delayed clearing, so Obelin only ever empties a clipboard that still holds
// exactly what it put there.

#include <expected>
#include <string>

#include "quick_state.h"
#include "runtime.h"

namespace obelin::quick {

// Copies on the blocking pool; on success schedules the clearing after
// `state.clearAfter`. The error is "Couldn't use the clipboard".
rt::Task<std::expected<void, std::string>> copyWithBookkeeping(QuickState& state,
                                                               SecretString text);

// Empties the clipboard if it still holds the copied text; forgets the copied
// fingerprint either way. Blocking.
void clearClipboardIfOurs(QuickState& state);

}  // namespace obelin::quick
