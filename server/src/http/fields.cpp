/*
 * Reads the members of a request's JSON object as checked C++ values and throws a FieldError for
 * one that is missing, too long or of the wrong kind. Lookups go through member(); the optional
 * readers add the type and range checks, and the required ones turn an absent value into an error.
 * A Fields only refers to the JSON it was built on, as does one returned by object(), so that JSON
 * must outlive both.
 */
#include "http/fields.h"

#include <algorithm>

#include "crypto/encoding.h"
#include "crypto/hashing.h"

namespace obelin::server {
namespace {

// Callers use this as a guard and dereference the optional or pointer right after it, so it must
// never return.
[[noreturn]] void refuse(const char* name, const char* expected) {
  throw FieldError(std::string(name) + " must be " + expected);
}

}  // namespace

// A JSON null counts as absent. find() on a value that isn't an object gives end(), so a body such
// as [1] reads as an object without members.
const nlohmann::json* Fields::member(const char* name) const {
  auto it = object_.find(name);
  if (it == object_.end() || it->is_null()) return nullptr;
  return &*it;
}

bool Fields::has(const char* name) const {
  return member(name) != nullptr;
}

std::optional<std::string> Fields::optText(const char* name, std::size_t maxChars) const {
  const auto* v = member(name);
  if (!v) return std::nullopt;
  if (!v->is_string()) refuse(name, "text");
  const auto& s = v->get_ref<const std::string&>();
  // size() counts bytes, so a character outside ASCII uses up two to four of the limit.
  if (s.size() > maxChars) throw FieldError(std::string(name) + " is too long");
  return s;
}

std::string Fields::text(const char* name, std::size_t maxChars) const {
  auto s = optText(name, maxChars);
  if (!s) refuse(name, "text");
  return *s;
}

std::optional<std::string> Fields::optSealed(const char* name) const {
  auto s = optText(name, kMaxSealedText);
  // An absent member stays an empty optional, but one that is present and empty is refused.
  if (s && (s->empty() || !isBase64url(*s))) refuse(name, "base64url text");
  return s;
}

std::string Fields::sealed(const char* name, std::size_t maxChars) const {
  auto s = optText(name, maxChars);
  if (!s || s->empty() || !isBase64url(*s)) refuse(name, "base64url text");
  return *s;
}

std::string Fields::uuid(const char* name) const {
  auto s = optText(name, 64);
  if (!s || !isUuid(*s)) refuse(name, "a lower-case UUID");
  return *s;
}

std::string Fields::email(const char* name) const {
  auto s = normaliseEmail(text(name, 320));
  if (!validEmail(s)) throw FieldError("Enter a valid email address");
  return s;
}

std::string Fields::role(const char* name) const {
  auto s = text(name, 16);
  if (s != "viewer" && s != "editor" && s != "manager") refuse(name, "viewer, editor or manager");
  return s;
}

std::optional<std::int64_t> Fields::optInteger(const char* name, std::int64_t min,
                                               std::int64_t max) const {
  const auto* v = member(name);
  if (!v) return std::nullopt;
  if (!v->is_number_integer()) refuse(name, "a whole number");
  // A value above INT64_MAX, such as 9223372036854775808, would turn negative when converted, so
  // it is marked first and refused whatever min and max are.
  const bool huge = v->is_number_unsigned() && v->get<std::uint64_t>() > INT64_MAX;
  const auto n = huge ? std::int64_t{0} : v->get<std::int64_t>();
  if (huge || n < min || n > max) {
    throw FieldError(std::string(name) + " must be between " + std::to_string(min) + " and " +
                     std::to_string(max));
  }
  return n;
}

std::int64_t Fields::integer(const char* name, std::int64_t min, std::int64_t max) const {
  auto n = optInteger(name, min, max);
  if (!n) refuse(name, "a whole number");
  return *n;
}

bool Fields::optBoolean(const char* name, bool fallback) const {
  const auto* v = member(name);
  if (!v) return fallback;
  if (!v->is_boolean()) refuse(name, "true or false");
  return v->get<bool>();
}

bool Fields::boolean(const char* name) const {
  if (!member(name)) refuse(name, "true or false");
  return optBoolean(name, false);
}

Fields Fields::object(const char* name) const {
  const auto* v = member(name);
  if (!v || !v->is_object()) refuse(name, "an object");
  return Fields(*v);
}

const nlohmann::json& Fields::array(const char* name) const {
  const auto* v = member(name);
  if (!v || !v->is_array()) refuse(name, "a list");
  return *v;
}

std::string normaliseEmail(std::string text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  const auto last = text.find_last_not_of(" \t\r\n");
  // All-blank text has no first character, and substr(npos) would throw. For " AB ", first is 1
  // and last is 2, so two characters are kept.
  text = first == std::string::npos ? "" : text.substr(first, last - first + 1);
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool validEmail(const std::string& email) {
  const auto at = email.find('@');
  if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos) {
    return false;
  }
  for (const unsigned char c : email) {
    if (std::isspace(c) || c < 0x20) return false;
  }
  const auto dot = email.rfind('.');
  return dot != std::string::npos && dot > at + 1 && dot + 1 < email.size();
}

std::string cleanDeviceName(const std::optional<std::string>& name) {
  std::string out;
  if (name) {
    for (const unsigned char c : *name) {
      // Bytes from 0x80 up are kept, so names in UTF-8 survive.
      if (c >= 0x20 && c != 0x7f) out += static_cast<char>(c);
    }
  }
  const auto first = out.find_first_not_of(' ');
  out = first == std::string::npos ? "" : out.substr(first, out.find_last_not_of(' ') - first + 1);
  if (out.empty()) return "This device";
  if (out.size() > 100) {
    out.resize(100);
    // Never cut a UTF-8 sequence in half.
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
    // The last byte may now be a lead byte without the rest of its character. With 99 ASCII
    // letters and a three-byte character, the cut at 100 leaves such a byte, and dropping it gives
    // 99.
    if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
  }
  return out;
}

}  // namespace obelin::server
