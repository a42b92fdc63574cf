// Holds the parser to the web-platform-tests URL cases whose input or base
// uses http or https.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "url/url.h"

namespace obelin::url {
namespace {

const std::filesystem::path kDataFile =
    std::filesystem::path(OBELIN_SHARED_DIR) / "testdata" / "url" / "urltestdata.json";

// Cases this parser does not get right, by input, with the reason.
const std::map<std::string, std::string>& knownFailures() {
  static const std::map<std::string, std::string> cases{};
  return cases;
}

// The scheme as the parser would find it: after trimming C0 controls and
// spaces and dropping tabs and newlines, letters, digits, "+", "-", "." up to
// a colon. Empty when there is none.
std::string schemeOf(const nlohmann::json& value) {
  if (!value.is_string()) return "";
  std::string text;
  for (char c : value.get<std::string>()) {
    if (c != '\t' && c != '\n' && c != '\r') text += c;
  }
  std::size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= 0x20) ++i;
  std::string scheme;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == ':') return scheme;
    bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!alpha && (scheme.empty() || !other)) return "";
    scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return "";
}

bool usesHttp(const nlohmann::json& testCase) {
  for (const auto* key : {"input", "base"}) {
    auto scheme = schemeOf(testCase[key]);
    if (scheme == "http" || scheme == "https") return true;
  }
  return false;
}

// Empty when the case passes, else what differed.
std::string check(const nlohmann::json& testCase) {
  const auto input = testCase["input"].get<std::string>();
  std::optional<Url> base;
  if (testCase["base"].is_string()) {
    auto parsedBase = parse(testCase["base"].get<std::string>());
    if (!parsedBase) return "base did not parse";
    base = std::move(*parsedBase);
  }
  auto result = parse(input, base ? &*base : nullptr);
  if (testCase.value("failure", false)) {
    return result ? "parsed as " + result->href() + ", expected failure" : "";
  }
  if (!result) return "failed: " + result.error();

  std::ostringstream diff;
  auto expect = [&](const char* key, const std::string& actual) {
    if (!testCase.contains(key)) return;
    auto wanted = testCase[key].get<std::string>();
    if (actual != wanted) diff << key << " = \"" << actual << "\", expected \"" << wanted << "\"; ";
  };
  expect("href", result->href());
  expect("origin", result->origin());
  expect("protocol", result->protocol());
  expect("username", result->username());
  expect("password", result->password());
  expect("host", result->host());
  expect("hostname", result->hostname());
  expect("port", result->port());
  expect("pathname", result->pathname());
  expect("search", result->search());
  expect("hash", result->hash());
  return diff.str();
}

struct Tally {
  int passed = 0;
  int known = 0;
  int skipped = 0;
};

// Runs the cases `inScope` picks and reports every unexpected result.
Tally runCases(bool (*inScope)(const nlohmann::json&)) {
  std::ifstream file(kDataFile);
  auto cases = nlohmann::json::parse(file);
  Tally tally;
  for (const auto& testCase : cases) {
    if (!testCase.is_object()) continue;
    if (!inScope(testCase)) {
      ++tally.skipped;
      continue;
    }
    const auto input = testCase["input"].get<std::string>();
    auto label = "\"" + input + "\" against " + testCase["base"].dump();
    auto problem = check(testCase);
    bool isKnown = knownFailures().contains(input);
    if (problem.empty() && isKnown) {
      ADD_FAILURE() << label << ": listed as a known failure but passes";
    } else if (problem.empty()) {
      ++tally.passed;
    } else if (isKnown) {
      ++tally.known;
    } else {
      ADD_FAILURE() << label << ": " << problem;
    }
  }
  return tally;
}

TEST(UrlTestData, HttpAndHttpsCasesMatch) {
  if (!std::filesystem::exists(kDataFile)) {
    GTEST_SKIP() << "URL test data not found at " << kDataFile;
  }
  auto tally = runCases(usesHttp);
  std::cout << "http/https cases: " << tally.passed << " passed, " << tally.known
            << " known failures, " << tally.skipped << " skipped (not http/https)\n";
}

// The parser handles every scheme, so the remaining cases guard file: and
// non-special URLs too.
TEST(UrlTestData, OtherSchemeCasesMatch) {
  if (!std::filesystem::exists(kDataFile)) {
    GTEST_SKIP() << "URL test data not found at " << kDataFile;
  }
  auto tally = runCases([](const nlohmann::json& testCase) { return !usesHttp(testCase); });
  std::cout << "other cases: " << tally.passed << " passed, " << tally.known << " known failures\n";
}

}  // namespace
}  // namespace obelin::url
