/*
 * Compares an app identifier with a fixed list of lower-case program names; argument checking
 * calls it for the identifiers in an agent's request.
 */
#include "app_block_list.h"

#include <array>
#include <string>

#include "website_address.h"

namespace obelin::agent {

namespace {

// Executable names; an entry ending in "." would match every name it begins.
// The program's own file is last.
constexpr std::array<std::string_view, 81> kBlocked = {
    "firefox",
    "firefox-esr",
    "chrome",
    "google-chrome",
    "google-chrome-stable",
    "chromium",
    "chromium-browser",
    "brave",
    "brave-browser",
    "msedge",
    "microsoft-edge",
    "opera",
    "vivaldi",
    "vivaldi-bin",
    "librewolf",
    "waterfox",
    "epiphany",
    "falkon",
    "konqueror",
    "qutebrowser",
    "gnome-terminal",
    "gnome-terminal-server",
    "konsole",
    "xterm",
    "uxterm",
    "urxvt",
    "alacritty",
    "kitty",
    "wezterm",
    "wezterm-gui",
    "terminator",
    "tilix",
    "xfce4-terminal",
    "lxterminal",
    "mate-terminal",
    "foot",
    "st",
    "guake",
    "yakuake",
    "tilda",
    "bash",
    "sh",
    "zsh",
    "fish",
    "dash",
    "code",
    "code-insiders",
    "codium",
    "cursor",
    "windsurf",
    "zed",
    "zeditor",
    "idea",
    "pycharm",
    "webstorm",
    "clion",
    "goland",
    "rider",
    "studio",
    "sublime_text",
    "gedit",
    "gnome-text-editor",
    "kate",
    "kwrite",
    "mousepad",
    "xed",
    "pluma",
    "gvim",
    "vim",
    "nvim",
    "emacs",
    "python",
    "python3",
    "node",
    "perl",
    "ruby",
    "claude",
    "chatgpt",
    "codex",
    "copilot",
    "obelin",
};

}  // namespace

bool isBlockedApp(std::string_view identifier) {
  std::string value(trimAscii(identifier));
  // The list is written in lower case, so the identifier must be lowered first: " Firefox " is
  // trimmed and becomes "firefox". Only A to Z change; bytes outside ASCII stay as they are.
  for (char& c : value) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  // An entry without a final dot must equal the whole name, which keeps short entries from
  // catching too much: "st" matches "st" but not "steam". New entries have to be lower case, or
  // they could never match.
  for (const std::string_view entry : kBlocked) {
    if (entry.ends_with('.') ? value.starts_with(entry) : value == entry) return true;
  }
  return false;
}

}  // namespace obelin::agent
