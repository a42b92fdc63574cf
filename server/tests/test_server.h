#pragma once

#include <httplib.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "crypto/encoding.h"
#include "http/server_app.h"
#include "movable_clock.h"
#include "service/sms_sender.h"

namespace obelin::server::testing {

using Json = nlohmann::json;

struct Answer {
  int status = 0;
  Json body;
  std::string raw;
};

// A test account as its device knows it: the SRP value x stands in for the password.
struct TestAccount {
  std::string id{};
  std::string email{};
  Bytes x{};
  std::string salt{};
  std::string vaultId{};
  std::string token{};
  std::string publicKey{};
};

// A server on 127.0.0.1 with an ephemeral port and a database in a fresh temporary folder.
class TestServer {
 public:
  explicit TestServer(Config config = {});
  ~TestServer();

  Answer call(const std::string& method, const std::string& path,
              const std::optional<Json>& body = std::nullopt, const std::string& token = {},
              const httplib::Headers& headers = {});
  Answer raw(const std::string& method, const std::string& path, const std::string& body,
             const std::string& contentType, const std::string& token = {});

  TestAccount createAccount(const std::string& email, int expectedStatus = 201);
  // Full SRP exchange; returns the finish answer (the caller checks M2 was verified).
  Answer signIn(const TestAccount& a, const Json& extra = Json::object(),
                const std::optional<Bytes>& x = std::nullopt);
  std::string freshToken(const TestAccount& a);

  void advanceClock(std::int64_t ms) { clock_->advance(ms); }
  std::int64_t now() const { return clock_->nowMs(); }
  RecordingSmsSender& sms() { return *sms_; }
  int port() const { return port_; }
  const std::string& databasePath() const { return dbPath_; }

 private:
  std::string dir_;
  std::string dbPath_;
  std::shared_ptr<RecordingSmsSender> sms_;
  std::shared_ptr<MovableClock> clock_ = std::make_shared<MovableClock>();
  std::unique_ptr<ServerApp> app_;
  std::thread thread_;
  int port_ = 0;
};

Json passwordMaterial(const Bytes& x, const std::string& salt);
// A new account as a device would make it, with the body that creates it on the server.
std::pair<TestAccount, Json> newAccountBody(const std::string& email);
std::string b64(const std::string& text);
std::string newSalt();

}  // namespace obelin::server::testing
