/*
 * Parses URL text into a UrlRecord with a state machine that reads one byte per step. run() calls
 * step(), which hands the current byte to the code for state_, and then moves p_ forward by one. A
 * state that wants the next state to see the same byte therefore steps p_ back first. Text gathers
 * in buffer_ until a delimiter shows what it was, and then goes into url_. Parts that a relative
 * input leaves out are copied from base_, and a step that returns false ends the parse without a
 * record.
 */
#include "url/url_parser.h"

#include <charconv>
#include <cstddef>
#include <string>

#include "url/ascii.h"
#include "url/host.h"
#include "url/percent_encoding.h"

namespace obelin::url::detail {
namespace {

constexpr int kEof = -1;

enum class State {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

bool isWindowsDriveLetter(std::string_view s) {
  return s.size() == 2 && isAsciiAlpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

// The "C:" form only; path() rewrites "C|" to it, so stored paths can be tested with this.
bool isNormalizedWindowsDriveLetter(std::string_view s) {
  return isWindowsDriveLetter(s) && s[1] == ':';
}

bool startsWithWindowsDriveLetter(std::string_view s) {
  if (s.size() < 2 || !isWindowsDriveLetter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  // The letter must be a whole segment: "C:/x" and "C|?q" count, "C:x" doesn't.
  char third = s[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

bool equalsLowered(std::string_view s, std::string_view lower) {
  if (s.size() != lower.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (asciiLower(s[i]) != lower[i]) return false;
  }
  return true;
}

bool isSingleDot(std::string_view s) {
  return s == "." || equalsLowered(s, "%2e");
}

// The encoded spellings count too, so "/a/%2E%2e/b" ends up as "/b" just like "/a/../b".
bool isDoubleDot(std::string_view s) {
  return s == ".." || equalsLowered(s, ".%2e") || equalsLowered(s, "%2e.") ||
         equalsLowered(s, "%2e%2e");
}

bool isC0OrSpace(char c) {
  return static_cast<unsigned char>(c) <= 0x20;
}

// Leading and trailing C0 controls and spaces go, and tabs and newlines
// anywhere are ignored.
std::string cleanInput(std::string_view input) {
  while (!input.empty() && isC0OrSpace(input.front())) input.remove_prefix(1);
  while (!input.empty() && isC0OrSpace(input.back())) input.remove_suffix(1);
  std::string out;
  out.reserve(input.size());
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

class Parser {
 public:
  Parser(std::string_view input, const UrlRecord* base) : input_(cleanInput(input)), base_(base) {}

  std::optional<UrlRecord> run() {
    while (true) {
      if (!step()) return std::nullopt;
      // The end is tested before p_ moves, so the states also get one step with kEof, in which
      // they store what they have gathered. A state that steps back there keeps the loop going,
      // and the next state sees kEof in turn.
      if (p_ >= size()) break;
      ++p_;
    }
    // Moves the record out, so run() works once per Parser.
    return std::move(url_);
  }

 private:
  std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(input_.size()); }
  // The cast keeps bytes from 0x80 up positive, so none can be confused with kEof. p_ may be -1
  // for a moment, which also reads as kEof.
  int c() const {
    return p_ >= 0 && p_ < size() ? static_cast<unsigned char>(input_[static_cast<std::size_t>(p_)])
                                  : kEof;
  }
  // The text after the current code point.
  std::string_view remaining() const {
    auto next = p_ + 1;
    return next < size() ? std::string_view(input_).substr(static_cast<std::size_t>(next)) : "";
  }
  // The text from the current code point on.
  std::string_view rest() const {
    return p_ < size() ? std::string_view(input_).substr(static_cast<std::size_t>(p_)) : "";
  }
  bool special() const { return special_; }
  // special_ is a stored answer for url_.scheme, so the scheme has to be changed through here;
  // otherwise the slash rules would follow the old scheme.
  void setScheme(std::string scheme) {
    url_.scheme = std::move(scheme);
    special_ = isSpecialScheme(url_.scheme);
  }
  // A backslash separates only in special schemes; elsewhere it is ordinary text.
  bool isSlash(int ch) const { return ch == '/' || (special() && ch == '\\'); }
  bool endsAuthority(int ch) const { return ch == kEof || ch == '?' || ch == '#' || isSlash(ch); }

  void shortenPath() {
    if (url_.scheme == "file" && url_.path.size() == 1 &&
        isNormalizedWindowsDriveLetter(url_.path.front())) {
      return;
    }
    if (!url_.path.empty()) url_.path.pop_back();
  }

  void copyAuthorityFromBase() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.port = base_->port;
  }

  void startQuery() {
    // Present but empty, so a bare "?" survives serialising; query() also dereferences it without
    // a check.
    url_.query = "";
    state_ = State::Query;
  }

  void startFragment() {
    url_.fragment = "";
    state_ = State::Fragment;
  }

  bool step() {
    switch (state_) {
      case State::SchemeStart:
        return schemeStart();
      case State::Scheme:
        return scheme();
      case State::NoScheme:
        return noScheme();
      case State::SpecialRelativeOrAuthority:
        if (c() == '/' && remaining().starts_with('/')) {
          state_ = State::SpecialAuthorityIgnoreSlashes;
          ++p_;
        } else {
          state_ = State::Relative;
          --p_;
        }
        return true;
      case State::PathOrAuthority:
        if (c() == '/') {
          state_ = State::Authority;
        } else {
          // Only one slash followed the scheme, so there is no host and this byte already belongs
          // to the path.
          state_ = State::Path;
          --p_;
        }
        return true;
      case State::Relative:
        relative();
        return true;
      case State::RelativeSlash:
        relativeSlash();
        return true;
      case State::SpecialAuthoritySlashes:
        state_ = State::SpecialAuthorityIgnoreSlashes;
        if (c() == '/' && remaining().starts_with('/')) {
          ++p_;
        } else {
          --p_;
        }
        return true;
      case State::SpecialAuthorityIgnoreSlashes:
        if (c() != '/' && c() != '\\') {
          state_ = State::Authority;
          --p_;
        }
        return true;
      case State::Authority:
        return authority();
      case State::Host:
        return host();
      case State::Port:
        return port();
      case State::File:
        file();
        return true;
      case State::FileSlash:
        fileSlash();
        return true;
      case State::FileHost:
        return fileHost();
      case State::PathStart:
        pathStart();
        return true;
      case State::Path:
        path();
        return true;
      case State::OpaquePath:
        opaquePath();
        return true;
      case State::Query:
        query();
        return true;
      case State::Fragment:
        if (c() != kEof)
          percentEncodeAppend(*url_.fragment, rest().substr(0, 1), EncodeSet::Fragment);
        return true;
    }
    return false;
  }

  bool schemeStart() {
    if (isAsciiAlpha(c())) {
      buffer_ += asciiLower(c());
      state_ = State::Scheme;
    } else {
      state_ = State::NoScheme;
      // Cancels the advance in run(), so NoScheme reads this same byte. The other states use the
      // same device.
      --p_;
    }
    return true;
  }

  bool scheme() {
    int ch = c();
    if (isAsciiAlpha(ch) || isAsciiDigit(ch) || ch == '+' || ch == '-' || ch == '.') {
      buffer_ += asciiLower(ch);
      return true;
    }
    if (ch != ':') {
      // Not a scheme after all: start over without one.
      buffer_.clear();
      state_ = State::NoScheme;
      // run() advances to 0 next, so the whole input is read again, as in "a/b:c", where the slash
      // shows that "a" was no scheme.
      p_ = -1;
      return true;
    }
    setScheme(std::move(buffer_));
    buffer_.clear();
    if (url_.scheme == "file") {
      state_ = State::File;
    } else if (special() && base_ && base_->scheme == url_.scheme) {
      state_ = State::SpecialRelativeOrAuthority;
    } else if (special()) {
      state_ = State::SpecialAuthoritySlashes;
    } else if (remaining().starts_with('/')) {
      state_ = State::PathOrAuthority;
      ++p_;
    } else {
      url_.opaquePath = true;
      state_ = State::OpaquePath;
    }
    return true;
  }

  bool noScheme() {
    // Without a base, relative input fails. An opaque base has no segments to resolve against, so
    // it accepts nothing but a new fragment.
    if (!base_ || (base_->opaquePath && c() != '#')) return false;
    if (base_->opaquePath) {
      setScheme(base_->scheme);
      url_.opaquePath = true;
      url_.opaque = base_->opaque;
      url_.query = base_->query;
      startFragment();
    } else {
      state_ = base_->scheme == "file" ? State::File : State::Relative;
      --p_;
    }
    return true;
  }

  void relative() {
    setScheme(base_->scheme);
    if (isSlash(c())) {
      state_ = State::RelativeSlash;
      return;
    }
    // Starts as a copy of the base and replaces from the first part the input gives. Empty input
    // keeps path and query, while the base's fragment isn't taken over.
    copyAuthorityFromBase();
    url_.path = base_->path;
    url_.query = base_->query;
    if (c() == '?') {
      startQuery();
    } else if (c() == '#') {
      startFragment();
    } else if (c() != kEof) {
      url_.query.reset();
      // The last segment is replaced, not extended: "c" against "/a/b" gives "/a/c".
      shortenPath();
      state_ = State::Path;
      --p_;
    }
  }

  void relativeSlash() {
    // "//h/x" keeps only the base's scheme, whereas "/x" keeps its user, host and port as well.
    if (special() && (c() == '/' || c() == '\\')) {
      state_ = State::SpecialAuthorityIgnoreSlashes;
    } else if (c() == '/') {
      state_ = State::Authority;
    } else {
      copyAuthorityFromBase();
      state_ = State::Path;
      --p_;
    }
  }

  // Gathers text until it is clear whether it was user data or a host, which only a later "@" can
  // tell. At the end of the authority, the text after the last "@" is read again as the host.
  bool authority() {
    if (c() == '@') {
      // An earlier "@" turns out to be part of the user data, so it is put back encoded: "a@b@h"
      // gives the user name "a%40b" and host "h".
      if (atSignSeen_) buffer_.insert(0, "%40");
      atSignSeen_ = true;
      for (char ch : buffer_) {
        // Only the first colon separates name from password; later ones belong to the password.
        // The flag must outlast this loop because another "@" may bring more text.
        if (ch == ':' && !passwordTokenSeen_) {
          passwordTokenSeen_ = true;
          continue;
        }
        percentEncodeAppend(passwordTokenSeen_ ? url_.password : url_.username,
                            std::string_view(&ch, 1), EncodeSet::Userinfo);
      }
      buffer_.clear();
    } else if (endsAuthority(c())) {
      if (atSignSeen_ && buffer_.empty()) return false;
      p_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = State::Host;
    } else {
      buffer_ += static_cast<char>(c());
    }
    return true;
  }

  bool host() {
    // Inside brackets a colon belongs to an IPv6 address, so in "[::1]:80" only the last one
    // starts the port.
    if (c() == ':' && !insideBrackets_) {
      if (buffer_.empty()) return false;
      if (!takeHost()) return false;
      state_ = State::Port;
    } else if (endsAuthority(c())) {
      --p_;
      if (special() && buffer_.empty()) return false;
      if (!takeHost()) return false;
      state_ = State::PathStart;
    } else {
      if (c() == '[') insideBrackets_ = true;
      if (c() == ']') insideBrackets_ = false;
      buffer_ += static_cast<char>(c());
    }
    return true;
  }

  bool takeHost() {
    auto parsed = parseHost(buffer_, !special());
    if (!parsed) return false;
    url_.host = std::move(*parsed);
    buffer_.clear();
    return true;
  }

  bool port() {
    if (isAsciiDigit(c())) {
      buffer_ += static_cast<char>(c());
      return true;
    }
    if (!endsAuthority(c())) return false;
    if (!buffer_.empty()) {
      // Leading zeros are fine; only the value counts.
      auto digits = std::string_view(buffer_);
      while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
      unsigned value = 0;
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
      // from_chars reports a number too large for unsigned through ec, so the range test below it
      // only sees real values; "65536" fails here, "0080" passes as 80.
      if (ec != std::errc{} || end != digits.data() + digits.size() || value > 65535) return false;
      auto number = static_cast<std::uint16_t>(value);
      // For a scheme without a default port the optional is empty and never equals the number, so
      // the port is kept.
      if (defaultPort(url_.scheme) == number) {
        url_.port.reset();
      } else {
        url_.port = number;
      }
      buffer_.clear();
    }
    state_ = State::PathStart;
    --p_;
    return true;
  }

  void file() {
    setScheme("file");
    url_.host = "";
    if (c() == '/' || c() == '\\') {
      state_ = State::FileSlash;
      return;
    }
    if (base_ && base_->scheme == "file") {
      url_.host = base_->host;
      url_.path = base_->path;
      url_.query = base_->query;
      if (c() == '?') {
        startQuery();
        return;
      }
      if (c() == '#') {
        startFragment();
        return;
      }
      if (c() != kEof) {
        url_.query.reset();
        // A drive letter starts a new absolute path, so nothing of the base's path is kept; other
        // text replaces only the last segment.
        if (!startsWithWindowsDriveLetter(rest())) {
          shortenPath();
        } else {
          url_.path.clear();
        }
      } else {
        return;
      }
    }
    state_ = State::Path;
    --p_;
  }

  void fileSlash() {
    if (c() == '/' || c() == '\\') {
      state_ = State::FileHost;
      return;
    }
    if (base_ && base_->scheme == "file") {
      url_.host = base_->host;
      if (!startsWithWindowsDriveLetter(rest()) && !base_->path.empty() &&
          isNormalizedWindowsDriveLetter(base_->path.front())) {
        url_.path.push_back(base_->path.front());
      }
    }
    state_ = State::Path;
    --p_;
  }

  bool fileHost() {
    int ch = c();
    if (!(ch == kEof || ch == '/' || ch == '\\' || ch == '?' || ch == '#')) {
      buffer_ += static_cast<char>(ch);
      return true;
    }
    --p_;
    if (isWindowsDriveLetter(buffer_)) {
      // "file://C|/": the drive letter stays in the buffer and becomes the
      // first path segment.
      state_ = State::Path;
    } else if (buffer_.empty()) {
      url_.host = "";
      state_ = State::PathStart;
    } else {
      if (!takeHost()) return false;
      if (url_.host == "localhost") url_.host = "";
      state_ = State::PathStart;
    }
    return true;
  }

  void pathStart() {
    if (special()) {
      state_ = State::Path;
      if (c() != '/' && c() != '\\') --p_;
    } else if (c() == '?') {
      startQuery();
    } else if (c() == '#') {
      startFragment();
    } else if (c() != kEof) {
      state_ = State::Path;
      if (c() != '/') --p_;
    }
  }

  void path() {
    int ch = c();
    if (!(ch == kEof || isSlash(ch) || ch == '?' || ch == '#')) {
      percentEncodeAppend(buffer_, rest().substr(0, 1), EncodeSet::Path);
      return;
    }
    bool slash = isSlash(ch);
    // Dot segments are tested on the encoded buffer, once the whole segment is known.
    if (isDoubleDot(buffer_)) {
      shortenPath();
      // With no slash to follow, an empty segment keeps the trailing slash: "/a/b/.." gives "/a/",
      // not "/a".
      if (!slash) url_.path.emplace_back();
    } else if (isSingleDot(buffer_)) {
      if (!slash) url_.path.emplace_back();
    } else {
      // Only the first segment of a file path can be a drive, so "C|" becomes "C:" there and stays
      // as it is further down.
      if (url_.scheme == "file" && url_.path.empty() && isWindowsDriveLetter(buffer_)) {
        buffer_[1] = ':';
      }
      url_.path.push_back(std::move(buffer_));
    }
    buffer_.clear();
    if (ch == '?') startQuery();
    if (ch == '#') startFragment();
  }

  void opaquePath() {
    int ch = c();
    if (ch == '?') {
      startQuery();
    } else if (ch == '#') {
      startFragment();
    } else if (ch == ' ') {
      // A space just before the query or fragment would be lost when the
      // URL is written and read again, so it is kept encoded.
      auto next = remaining();
      url_.opaque += next.starts_with('?') || next.starts_with('#') ? "%20" : " ";
    } else if (ch != kEof) {
      percentEncodeAppend(url_.opaque, rest().substr(0, 1), EncodeSet::C0Control);
    }
  }

  void query() {
    int ch = c();
    if (ch != '#' && ch != kEof) {
      buffer_ += static_cast<char>(ch);
      return;
    }
    // Encoded in one go at the end of the query; special schemes use a different set of
    // characters.
    percentEncodeAppend(*url_.query, buffer_,
                        special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
    buffer_.clear();
    if (ch == '#') startFragment();
  }

  std::string input_;
  // Not owned and possibly null; it must outlive the parser.
  const UrlRecord* base_;
  UrlRecord url_;
  State state_ = State::SchemeStart;
  // Text of the part being read. A state that uses it up must empty it, or its text would run into
  // the next part; fileHost() leaves a drive letter in on purpose.
  std::string buffer_;
  // Signed, because stepping back from the first byte gives -1 until run() advances.
  std::ptrdiff_t p_ = 0;
  bool atSignSeen_ = false;
  bool insideBrackets_ = false;
  bool passwordTokenSeen_ = false;
  bool special_ = false;
};

}  // namespace

std::optional<UrlRecord> parseRecord(std::string_view input, const UrlRecord* base) {
  return Parser(input, base).run();
}

}  // namespace obelin::url::detail
