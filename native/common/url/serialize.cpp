/*
 * Writes a URL record back as text, adding only the delimiters and encoding nothing.
 */
#include "url/url_record.h"

namespace obelin::url::detail {

std::string serializePath(const UrlRecord& r) {
  if (r.opaquePath) return r.opaque;
  std::string out;
  for (const auto& segment : r.path) {
    // Each segment brings its own slash, so an empty last one gives a trailing slash: {"a", ""}
    // becomes "/a/".
    out += '/';
    out += segment;
  }
  return out;
}

std::string serialize(const UrlRecord& r) {
  std::string out = r.scheme + ":";
  if (r.host) {
    out += "//";
    if (!r.username.empty() || !r.password.empty()) {
      out += r.username;
      if (!r.password.empty()) out += ":" + r.password;
      out += '@';
    }
    out += *r.host;
    if (r.port) out += ":" + std::to_string(*r.port);
  } else if (!r.opaquePath && r.path.size() > 1 && r.path.front().empty()) {
    // Keeps "//" at the start of the path from reading as an authority.
    out += "/.";
  }
  out += serializePath(r);
  // A query that is present but empty still writes its "?"; only an absent one leaves it out.
  if (r.query) out += "?" + *r.query;
  if (r.fragment) out += "#" + *r.fragment;
  return out;
}

}  // namespace obelin::url::detail
