/*
 * Judges a request by its head alone, and works out the client's address and a loggable form of
 * text. refuseFromHead holds the declared length against bodyLimit, and each refusal also marks
 * the connection to be closed, because the unread body would otherwise be taken for the next
 * request.
 */
#include "http/request_checks.h"

#include <charconv>

#include "http/api.h"
#include "http/connection_gate.h"

namespace obelin::server {
namespace {

void refuse(httplib::Response& res, int status, const char* text) {
  // The body was not read, so the connection cannot carry another request.
  if (auto* c = ConnectionGate::current()) c->closeAfterAnswer = true;
  res.set_header("Connection", "close");
  sendError(res, ApiError{status, text, Json::object()});
}

}  // namespace

std::size_t bodyLimit(const std::string& method, const std::string& path, const Config& config) {
  if (method == "PUT" && path.starts_with("/v1/files/")) return config.maxFileBytes;
  if (method == "POST" && path.starts_with("/v1/vaults/") && path.ends_with("/rotate")) {
    return config.maxRotationBytes;
  }
  return config.maxJsonBytes;
}

bool refuseFromHead(const httplib::Request& req, httplib::Response& res, const Config& config) {
  // A body sent this way declares no length up front, so there would be nothing to compare with
  // the limit.
  if (req.has_header("Transfer-Encoding")) {
    refuse(res, 411, "A request body needs a Content-Length");
    return true;
  }
  const auto encoding = req.get_header_value("Content-Encoding");
  if (!encoding.empty() && encoding != "identity") {
    refuse(res, 415, "Compressed request bodies aren't accepted");
    return true;
  }
  if (req.get_header_value_count("Content-Length") > 1) {
    refuse(res, 400, "Bad request");
    return true;
  }
  if (req.has_header("Content-Length")) {
    const auto text = req.get_header_value("Content-Length");
    std::size_t length = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
    // A number too big for size_t gets 413, like any other length over the limit; a length equal
    // to the limit passes. An empty value or -5 doesn't parse and 12abc stops early, so those get
    // 400 below.
    if (ec == std::errc::result_out_of_range ||
        (ec == std::errc() && end == text.data() + text.size() &&
         length > bodyLimit(req.method, req.path, config))) {
      refuse(res, 413, "The request body is too large");
      return true;
    }
    if (ec != std::errc() || end != text.data() + text.size()) {
      refuse(res, 400, "Bad request");
      return true;
    }
  }
  return false;
}

std::string clientAddress(const httplib::Request& req, const Config& config) {
  // The header counts only when the peer is the configured proxy, since any other client could
  // write what it likes there.
  if (config.trustedProxy.empty() || req.remote_addr != config.trustedProxy) return req.remote_addr;
  // The proxy appends the address it saw; anything before that came from the client.
  auto forwarded = req.get_header_value("X-Forwarded-For");
  const auto comma = forwarded.rfind(',');
  if (comma != std::string::npos) forwarded = forwarded.substr(comma + 1);
  const auto first = forwarded.find_first_not_of(" \t");
  const auto last = forwarded.find_last_not_of(" \t");
  // "a, b" gives b. A header that is missing, blank or ends in a comma leaves nothing, so the
  // peer's address is used.
  if (first == std::string::npos) return req.remote_addr;
  return forwarded.substr(first, last - first + 1);
}

std::string logSafe(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const unsigned char ch : text) {
    // Escaping % as well keeps the result unambiguous: a newline becomes %0A, while a literal %0A
    // in the text becomes %250A.
    if (ch < 0x21 || ch >= 0x7f || ch == '%') {
      out += '%';
      out += kHex[ch >> 4];
      out += kHex[ch & 15];
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out;
}

}  // namespace obelin::server
