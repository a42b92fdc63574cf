#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace obelin::server {

struct Config {
  std::string host = "127.0.0.1";
  int port = 8787;
  std::string store = "sqlite";  // the storage backend
  std::string databasePath{};
  std::string tlsCert{};
  std::string tlsKey{};
  std::vector<std::string> allowedOrigins{"obelin://app"};
  std::size_t maxJsonBytes = 1 << 20;
  std::size_t maxRotationBytes = 64u << 20;
  std::size_t maxFileBytes = (25u << 20) + 4096;  // a 25 MiB attachment plus its sealing
  std::int64_t quotaBytes = std::int64_t{1} << 30;
  int threads = 64;
  int connectionsPerAddress = 64;
  int headTimeoutMs = 10000;   // a request's head must arrive whole within this
  std::string trustedProxy{};  // a reverse proxy whose X-Forwarded-For is believed
  bool rateLimits = true;
  bool signups = true;
  bool logRequests = true;
  std::string smsTestFile{};  // empty: no text messages can be sent
  int feedPageSize = 1000;
};

}  // namespace obelin::server
