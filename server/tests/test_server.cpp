/*
 * Runs the real ServerApp on a background thread and talks to it over HTTP as a client device
 * would. The constructor binds a free port before the thread starts, so calls can be made as soon
 * as it returns. newAccountBody makes matching client and server halves of an account,
 * createAccount registers it, and signIn later proves knowledge of its x through the SRP client.
 * The app shares the test's clock and SMS sender, which lets tests move time.
 */
#include "test_server.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "crypto/hashing.h"
#include "crypto/srp.h"
#include "srp_client.h"

namespace obelin::server::testing {

std::string b64(const std::string& text) {
  return base64url(toBytes(text));
}
std::string newSalt() {
  return base64url(randomBytes(16));
}

// Both the KDF and SRP parts carry the same salt. Of x, the body holds just the verifier g^x.
Json passwordMaterial(const Bytes& x, const std::string& salt) {
  return {
      {"kdf", {{"algo", "PBKDF2-HMAC-SHA256"}, {"iterations", 650000}, {"salt", salt}}},
      {"encKeyset", b64("keyset sealed under the account unlock key")},
      {"srp", {{"group", "RFC5054-2048"}, {"salt", salt}, {"verifier", base64url(srp::powG(x))}}}};
}

TestServer::TestServer(Config config) {
  // mkdtemp replaces the X's in place, so this must be a writable array and not a string literal.
  char tmpl[] = "/tmp/obelin-server-test-XXXXXX";
  dir_ = ::mkdtemp(tmpl);
  dbPath_ = dir_ + "/obelin.db";
  // These fields overwrite whatever the caller passed; other settings in config are kept.
  config.host = "127.0.0.1";
  config.port = 0;
  config.databasePath = dbPath_;
  config.logRequests = false;
  config.threads = 8;
  sms_ = std::make_shared<RecordingSmsSender>();
  auto app = ServerApp::create(config, sms_, clock_);
  if (!app) throw std::runtime_error(app.error());
  app_ = std::move(*app);
  // Port 0 asks the system for a free port, and bind() reports which one it got.
  auto port = app_->bind();
  if (!port) throw std::runtime_error(port.error());
  port_ = *port;
  thread_ = std::thread([this] { app_->run(); });
}

// The order matters: run() has to return and the thread end before the app it uses is destroyed,
// and the database folder goes last.
TestServer::~TestServer() {
  app_->stop();
  thread_.join();
  app_.reset();
  std::filesystem::remove_all(dir_);
}

Answer TestServer::raw(const std::string& method, const std::string& path, const std::string& body,
                       const std::string& contentType, const std::string& token) {
  httplib::Client client("127.0.0.1", port_);
  httplib::Headers headers;
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  // A method not named here is sent as POST.
  httplib::Result r = method == "GET"       ? client.Get(path, headers)
                      : method == "DELETE"  ? client.Delete(path, headers, body, contentType)
                      : method == "PUT"     ? client.Put(path, headers, body, contentType)
                      : method == "PATCH"   ? client.Patch(path, headers, body, contentType)
                      : method == "OPTIONS" ? client.Options(path, headers)
                                            : client.Post(path, headers, body, contentType);
  if (!r) throw std::runtime_error("no answer from the test server");
  // With exceptions turned off, a body that is not JSON parses to a discarded value. It is swapped
  // for an empty object so that lookups still work, and the text stays in raw.
  Answer a{r->status, Json::parse(r->body, nullptr, false), r->body};
  if (a.body.is_discarded()) a.body = Json::object();
  return a;
}

Answer TestServer::call(const std::string& method, const std::string& path,
                        const std::optional<Json>& body, const std::string& token,
                        const httplib::Headers& extra) {
  // Calls with extra headers go out as OPTIONS or else as POST, and raw then holds the
  // Access-Control-Allow-Origin header in place of the body text.
  if (!extra.empty()) {
    httplib::Client client("127.0.0.1", port_);
    auto headers = extra;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    auto r = method == "OPTIONS"
                 ? client.Options(path, headers)
                 : client.Post(path, headers, body ? body->dump() : "", "application/json");
    Answer a{r->status, Json::parse(r->body, nullptr, false), r->body};
    if (a.body.is_discarded()) a.body = Json::object();
    a.raw = r->get_header_value("Access-Control-Allow-Origin");
    return a;
  }
  return raw(method, path, body ? body->dump() : "", "application/json", token);
}

// The token stays empty until createAccount fills it from the server's answer.
std::pair<TestAccount, Json> newAccountBody(const std::string& email) {
  TestAccount a;
  a.id = newUuid();
  a.email = email;
  a.x = randomBytes(32);
  a.salt = newSalt();
  a.vaultId = newUuid();
  a.publicKey = b64("public key of " + email);
  auto material = passwordMaterial(a.x, a.salt);
  Json body = {{"account",
                {{"accountId", a.id},
                 {"email", email},
                 {"kdf", material["kdf"]},
                 {"secretKeyVersion", "BR"},
                 {"encKeyset", material["encKeyset"]},
                 {"publicKey", a.publicKey}}},
               {"firstVault",
                {{"vaultId", a.vaultId},
                 {"encName", b64("Personal")},
                 {"encVaultKey", b64("vault key of " + email)}}},
               {"srp", material["srp"]},
               {"termsAccepted", true},
               {"termsVersion", "2026-10-07"},
               {"deviceName", "Linux · web"}};
  return {a, body};
}

TestAccount TestServer::createAccount(const std::string& email, int expectedStatus) {
  auto [a, body] = newAccountBody(email);
  auto r = call("POST", "/v1/account", body);
  EXPECT_EQ(r.status, expectedStatus) << r.raw;
  // A refused creation has no accessToken, so tests that expect a failure status get an account
  // with an empty token.
  a.token = r.body.value("accessToken", "");
  return a;
}

// Passing x replaces the account's own secret, for example to try a wrong password. Fields in
// extra travel with the finish request, but challengeId and M1 are written afterwards and win over
// them.
Answer TestServer::signIn(const TestAccount& a, const Json& extra, const std::optional<Bytes>& x) {
  auto session = srpClientStart();
  auto start =
      call("POST", "/v1/auth/srp/start", Json{{"email", a.email}, {"A", base64url(session.A)}});
  if (start.status != 200) return start;
  const auto B = *fromBase64url(start.body["B"].get<std::string>());
  // The salt comes from the server's answer and not from a.salt, so an account whose password was
  // reset can still sign in.
  const auto salt = *fromBase64url(start.body["srpSalt"].get<std::string>());
  auto proof = srpClientProof(session, x.value_or(a.x), B, start.body["accountId"], salt);
  Json body = extra;
  body["challengeId"] = start.body["challengeId"];
  body["M1"] = base64url(proof.M1);
  auto finish = call("POST", "/v1/auth/srp/finish", body);
  if (finish.status == 200) {
    EXPECT_EQ(finish.body.value("M2", ""), base64url(proof.M2)) << "server proof must match";
  }
  return finish;
}

// The account is const and keeps its old token, so callers have to use the returned one.
std::string TestServer::freshToken(const TestAccount& a) {
  auto r = signIn(a);
  EXPECT_EQ(r.status, 200) << r.raw;
  return r.body.value("accessToken", "");
}

}  // namespace obelin::server::testing
