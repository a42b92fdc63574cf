#pragma once

#include <httplib.h>

#include <string>

#include "service/config.h"

namespace obelin::server {

// The largest body the route of this request takes.
std::size_t bodyLimit(const std::string& method, const std::string& path, const Config& config);

// Refuses from the head alone, before a byte of the body is read, what would cost more than
// the route allows: bodies over its limit or of unknown length, and compressed bodies.
// True when `res` holds the refusal.
bool refuseFromHead(const httplib::Request& req, httplib::Response& res, const Config& config);

// Where the request came from: the connection's peer, or for a request through the
// configured reverse proxy, the address that proxy forwarded.
std::string clientAddress(const httplib::Request& req, const Config& config);

// The text with control bytes and non-ASCII written as %XX, safe for one log line.
std::string logSafe(const std::string& text);

}  // namespace obelin::server
