/*
 * Translates a shortcut written with plus signs into the notation GTK parses. Modifiers are peeled
 * off the front one by one through a table, and what remains is looked up as the key. One unknown
 * piece fails the whole shortcut.
 */
#include "accelerator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace obelin::shell {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kModifiers{{
    {"CmdOrCtrl", "<Control>"},
    {"CommandOrControl", "<Control>"},
    {"Ctrl", "<Control>"},
    {"Control", "<Control>"},
    {"Shift", "<Shift>"},
    {"Alt", "<Alt>"},
    {"Super", "<Super>"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kKeys{{
    {"\\", "backslash"},
    {"/", "slash"},
    {",", "comma"},
    {".", "period"},
    {";", "semicolon"},
    {"'", "apostrophe"},
    {"[", "bracketleft"},
    {"]", "bracketright"},
    {"-", "minus"},
    {"=", "equal"},
    {"`", "grave"},
    {"Space", "space"},
}};

std::optional<std::string> keyName(std::string_view key) {
  for (auto [text, name] : kKeys) {
    if (key == text) return std::string(name);
  }
  // The casts matter because the cctype functions are undefined for negative char values. Letters
  // are lowered since Shift is written as a modifier of its own.
  if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0]))) {
    return std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(key[0]))));
  }
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F' &&
      std::isdigit(static_cast<unsigned char>(key[1]))) {
    return std::string(key);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> toGtkAccelerator(std::string_view accelerator) {
  std::string result;
  // The key itself may be "+", so split at the last separator before the end.
  while (true) {
    // Searching from index 1 keeps a leading "+" as part of the key. "Ctrl+Shift+A" yields "Ctrl",
    // then "Shift", and leaves "A", giving "<Control><Shift>a".
    const auto plus = accelerator.find('+', 1);
    if (plus == std::string_view::npos) break;
    const std::string_view part = accelerator.substr(0, plus);
    const auto match = std::find_if(kModifiers.begin(), kModifiers.end(),
                                    [&](const auto& m) { return m.first == part; });
    // Names match by exact case, so "ctrl+A" is refused.
    if (match == kModifiers.end()) return std::nullopt;
    result += match->second;
    accelerator.remove_prefix(plus + 1);
  }
  auto key = keyName(accelerator);
  if (!key) return std::nullopt;
  return result + *key;
}

}  // namespace obelin::shell
