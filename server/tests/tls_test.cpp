// HTTPS with a certificate made for the test: the server speaks TLS 1.2 and newer only,
// and tells browsers to stay on HTTPS.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <filesystem>

#include "raw_connection.h"
#include "test_server.h"

namespace obelin::server::testing {
namespace {

// A self-signed certificate for 127.0.0.1 with its key, as PEM files in `dir`.
void makeCertificate(const std::string& dir) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Offsets are seconds from now: valid from a minute ago, so a handshake right after creation
  // falls inside the period, until an hour ahead.
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer equal to subject makes it self-signed. The name is copied, so it must be filled in
  // first, and signing comes last because the signature covers every field set above.
  X509_set_issuer_name(cert, name);
  X509_sign(cert, key, EVP_sha256());
  FILE* c = std::fopen((dir + "/cert.pem").c_str(), "w");
  PEM_write_X509(c, cert);
  std::fclose(c);
  FILE* k = std::fopen((dir + "/key.pem").c_str(), "w");
  // No cipher and no passphrase: the key is written unencrypted, so loading it needs no prompt.
  PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(k);
  X509_free(cert);
  EVP_PKEY_free(key);
}

class Tls : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array, not a pointer
    // to a literal.
    char tmpl[] = "/tmp/obelin-tls-test-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    makeCertificate(dir_);
    Config config;
    config.tlsCert = dir_ + "/cert.pem";
    config.tlsKey = dir_ + "/key.pem";
    server_ = std::make_unique<TestServer>(config);
  }
  void TearDown() override {
    // The server goes before the directory that its certificate and key paths point into.
    server_.reset();
    std::filesystem::remove_all(dir_);
  }
  std::unique_ptr<httplib::SSLClient> client() {
    auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", server_->port());
    // No authority vouches for the self-signed certificate, so verification would fail the
    // handshake.
    c->enable_server_certificate_verification(false);
    return c;
  }
  std::string dir_;
  std::unique_ptr<TestServer> server_;
};

TEST_F(Tls, AnswersOverHttpsWithStrictTransportSecurity) {
  auto c = client();
  auto r = c->Get("/v1/auth/google/config");
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Strict-Transport-Security"), "max-age=31536000");
  // Keep-alive requests over the same TLS session go on working.
  auto again =
      c->Post("/v1/auth/srp/start", R"({"email":"x@example.com","A":"AA"})", "application/json");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 400);
}

TEST_F(Tls, RefusesOldProtocolsAndPlainHttp) {
  auto old = client();
  SSL_CTX_set_min_proto_version(old->ssl_context(), TLS1_VERSION);
  SSL_CTX_set_max_proto_version(old->ssl_context(), TLS1_1_VERSION);
  // OpenSSL 3 rules out TLS 1.0 and 1.1 above security level 0; without this the client itself
  // would give up and the test would pass whatever the server did.
  SSL_CTX_set_security_level(old->ssl_context(), 0);
  // The result is false only when no response came at all; an HTTP error status would still make
  // it true.
  EXPECT_FALSE(old->Get("/v1/auth/google/config"));

  RawConnection plain(server_->port());
  plain.send("GET /v1/auth/google/config HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(plain.status(std::chrono::seconds(3)), 0);
}

}  // namespace
}  // namespace obelin::server::testing
