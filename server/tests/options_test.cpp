/*
 * Checks how parseOptions turns an argument list into a Config, which lists it refuses, and that
 * helpText names the options. The parser returns either the parsed options or an error text, so
 * success is asserted before the config is read.
 */
#include "options.h"

#include <gtest/gtest.h>

namespace obelin::server {
namespace {

TEST(Options, DefaultsAndValues) {
  auto d = parseOptions({"--database", "x.db"});
  ASSERT_TRUE(d);
  EXPECT_EQ(d->config.host, "127.0.0.1");
  EXPECT_EQ(d->config.port, 8787);
  EXPECT_EQ(d->config.allowedOrigins, std::vector<std::string>{"obelin://app"});
  EXPECT_EQ(d->config.store, "sqlite");

  auto o = parseOptions({"--listen", "[::1]:9000", "--database", "x.db", "--allow-origin",
                         "http://localhost:5173", "--quota-bytes", "2048", "--no-signups",
                         "--store", "sqlite", "--max-connections-per-address", "16",
                         "--trusted-proxy", "127.0.0.1"});
  ASSERT_TRUE(o) << o.error();
  EXPECT_EQ(o->config.connectionsPerAddress, 16);
  EXPECT_EQ(o->config.trustedProxy, "127.0.0.1");
  // The brackets keep the colons of an IPv6 address apart from the one before the port, and are
  // dropped from the stored host.
  EXPECT_EQ(o->config.host, "::1");
  EXPECT_EQ(o->config.port, 9000);
  // --allow-origin adds to the built-in origin instead of replacing it, hence two.
  EXPECT_EQ(o->config.allowedOrigins.size(), 2u);
  EXPECT_EQ(o->config.quotaBytes, 2048);
  EXPECT_FALSE(o->config.signups);
}

TEST(Options, RefusesBadInput) {
  // The lists cover an address without a host, a port above 65535, a certificate without its key,
  // limits of zero, options lacking their value, and an unknown option.
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"--listen", "8787"},
                                             {"--listen", "host:99999"},
                                             {"--tls-cert", "a.pem"},
                                             {"--threads", "0"},
                                             {"--max-connections-per-address", "0"},
                                             {"--trusted-proxy"},
                                             {"--database"},
                                             {"--store"},
                                             {"--frobnicate"}}) {
    EXPECT_FALSE(parseOptions(args)) << args.front();
  }
}

TEST(Options, HelpNamesEveryOption) {
  const auto help = helpText();
  // This list is kept by hand, so a new option is checked only once it is added here too.
  for (const char* option :
       {"--listen", "--database", "--store", "--tls-cert", "--tls-key", "--allow-origin",
        "--max-json-bytes", "--max-rotation-bytes", "--max-file-bytes", "--quota-bytes",
        "--threads", "--page-size", "--no-signups", "--no-rate-limits", "--sms-test-file",
        "--quiet", "--help", "--max-connections-per-address", "--trusted-proxy"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace obelin::server
