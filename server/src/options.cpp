/*
 * Turns the argument list into a Config, or into a message for the first problem found.
 * parseOptions walks the arguments once from left to right; its small lambdas fetch an option's
 * value by moving the loop's own index, and number and listenAddress check what they fetched.
 * Checks that involve more than one option, and the default database path, wait until the loop is
 * done, so the order of options doesn't matter to them. Nothing is opened or created here, and
 * failures come back as text instead of exceptions.
 */
#include "options.h"

#include <charconv>
#include <cstdlib>

namespace obelin::server {
namespace {

// Accepts the text only if from_chars uses all of it and the value lies within min and max, both
// included. "80x" stops at the x and is refused, as are an empty text, a leading space or plus
// sign, and a number too big for T.
template <class T>
std::expected<T, std::string> number(const std::string& option, const std::string& text, T min,
                                     T max) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    return std::unexpected(option + " needs a number from " + std::to_string(min) + " to " +
                           std::to_string(max));
  }
  return value;
}

// Writes to c only after the port has parsed, so a bad address leaves the config as it was. Port 0
// is allowed.
std::expected<void, std::string> listenAddress(const std::string& text, Config& c) {
  // The last colon separates the port, because an IPv6 host has colons of its own: "[::1]:8787"
  // splits into "[::1]" and "8787".
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) {
    return std::unexpected("--listen needs HOST:PORT, such as 127.0.0.1:8787");
  }
  auto port = number<int>("--listen", text.substr(colon + 1), 0, 65535);
  if (!port) return std::unexpected(port.error());
  c.host = text.substr(0, colon);
  // The brackets only serve to set an IPv6 host apart from the port, so "[::1]" is stored as
  // "::1". The size test leaves a bare "[]" alone instead of turning it into an empty host.
  if (c.host.size() > 2 && c.host.front() == '[' && c.host.back() == ']') {
    c.host = c.host.substr(1, c.host.size() - 2);
  }
  c.port = *port;
  return {};
}

}  // namespace

std::expected<std::string, std::string> defaultDatabasePath() {
  std::string base;
  // A relative XDG_DATA_HOME is ignored and HOME is tried next, as the XDG base directory rules
  // ask. The null test has to come before the first character is read.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.local/share";
  } else {
    return std::unexpected("no data folder: set XDG_DATA_HOME or HOME, or pass --database");
  }
  return base + "/obelin-server/obelin.db";
}

// Option names, limits and defaults are plain text here, and nothing ties them to parseOptions or
// Config. A change there needs the same change here.
std::string helpText() {
  return R"(Usage: obelin-server [options]

The Obelin sync server: accounts, SRP sign-in, sealed vaults and items, attachments,
sharing and recovery, as JSON over HTTP(S) under /v1/.

Options:
  --listen HOST:PORT        address to listen on (default 127.0.0.1:8787; port 0 picks one)
  --database PATH           SQLite database file (default: $XDG_DATA_HOME/obelin-server/obelin.db,
                            else ~/.local/share/obelin-server/obelin.db); created when missing
  --store NAME              storage backend (default sqlite: the embedded store in --database;
                            no other backend is built in yet)
  --tls-cert PATH           PEM certificate chain; with --tls-key the server speaks HTTPS
  --tls-key PATH            PEM private key for --tls-cert
  --allow-origin ORIGIN     a web origin allowed to call the API from a browser (CORS);
                            repeatable; obelin://app is always allowed
  --max-json-bytes N        largest JSON request body (default 1048576)
  --max-rotation-bytes N    largest key-rotation upload (default 67108864)
  --max-file-bytes N        largest attachment upload (default 26218496)
  --quota-bytes N           attachment storage per account (default 1073741824); a full
                            store answers 507
  --threads N               request worker threads (default 64); one client address
                            holds at most half of them
  --max-connections-per-address N
                            open connections one client address may hold (default 64)
  --trusted-proxy ADDR      the address of a reverse proxy in front of this server: for
                            its requests the last X-Forwarded-For entry counts as the
                            client's address in the per-address limits
  --page-size N             items per change-feed page (default 1000)
  --no-signups              refuse new accounts (403)
  --no-rate-limits          turn the sign-in, code and send limits off (benchmarks only)
  --sms-test-file PATH      development only: "send" text messages by appending them to
                            PATH (mode 0600); without it text messages are unavailable
  --quiet                   don't log requests
  --help                    show this text

Logs name each request's method, path and status on standard error; they never hold
tokens, codes, verifiers or request bodies.
)";
}

// Expects the arguments without the program name, since the first element is already read as an
// option.
std::expected<ParsedOptions, std::string> parseOptions(const std::vector<std::string>& args) {
  ParsedOptions out;
  auto& c = out.config;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // This refers to the element, not to the index, so arg still names the option after value()
    // has moved i on.
    const auto& arg = args[i];
    // Steps i onto the value, and the loop's own increment then moves past it to the next option.
    auto value = [&]() -> std::expected<std::string, std::string> {
      if (i + 1 >= args.size()) return std::unexpected(arg + " needs a value");
      return args[++i];
    };
    // Reads a byte count from 1024 to 2^34 (17179869184, or 16 GiB) and writes target only when
    // the text is valid.
    auto size = [&](std::size_t& target) -> std::expected<void, std::string> {
      auto v = value();
      if (!v) return std::unexpected(v.error());
      auto n = number<std::size_t>(arg, *v, 1024, std::size_t{1} << 34);
      if (!n) return std::unexpected(n.error());
      target = *n;
      return {};
    };
    // Starts out as success, so branches that can't fail needn't set it.
    std::expected<void, std::string> step;
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on after this, so an unknown option later in the list still gives an error
      // instead of the help flag.
      out.help = true;
    } else if (arg == "--listen") {
      auto v = value();
      step = v ? listenAddress(*v, c) : std::unexpected(v.error());
    } else if (arg == "--database" || arg == "--store" || arg == "--tls-cert" ||
               arg == "--tls-key" || arg == "--allow-origin" || arg == "--sms-test-file" ||
               arg == "--trusted-proxy") {
      auto v = value();
      if (!v) return std::unexpected(v.error());
      // An empty path must not get through: the checks after the loop read an empty databasePath,
      // tlsCert or tlsKey as "not given".
      if (v->empty()) return std::unexpected(arg + " needs a value");
      if (arg == "--database") c.databasePath = *v;
      if (arg == "--store") c.store = *v;
      if (arg == "--tls-cert") c.tlsCert = *v;
      if (arg == "--tls-key") c.tlsKey = *v;
      // Each repeat adds another origin, while repeating one of the other options in this branch
      // replaces the earlier value.
      if (arg == "--allow-origin") c.allowedOrigins.push_back(*v);
      if (arg == "--sms-test-file") c.smsTestFile = *v;
      if (arg == "--trusted-proxy") c.trustedProxy = *v;
    } else if (arg == "--max-json-bytes") {
      step = size(c.maxJsonBytes);
    } else if (arg == "--max-rotation-bytes") {
      step = size(c.maxRotationBytes);
    } else if (arg == "--max-file-bytes") {
      step = size(c.maxFileBytes);
    } else if (arg == "--quota-bytes") {
      // quotaBytes is a signed 64-bit field, so the value is parsed into a size_t first; the upper
      // limit of 2^34 fits both types. On bad input 0 is assigned, but the error in step ends the
      // parse before anyone sees it.
      std::size_t q = 0;
      step = size(q);
      c.quotaBytes = static_cast<std::int64_t>(q);
    } else if (arg == "--threads" || arg == "--page-size" ||
               arg == "--max-connections-per-address") {
      auto v = value();
      if (!v) return std::unexpected(v.error());
      // Pages may hold up to 10000 items; threads and connections stop at 1024. The assignment
      // below chooses its target field with a conditional, which works only while the three fields
      // have the same type.
      auto n =
          arg == "--page-size" ? number<int>(arg, *v, 1, 10000) : number<int>(arg, *v, 1, 1024);
      if (!n) return std::unexpected(n.error());
      (arg == "--threads"     ? c.threads
       : arg == "--page-size" ? c.feedPageSize
                              : c.connectionsPerAddress) = *n;
    } else if (arg == "--no-signups") {
      c.signups = false;
    } else if (arg == "--no-rate-limits") {
      c.rateLimits = false;
    } else if (arg == "--quiet") {
      c.logRequests = false;
    } else {
      return std::unexpected("unknown option " + arg + " (see --help)");
    }
    if (!step) return std::unexpected(step.error());
  }
  // Either both are set or neither is. Testing after the loop lets them come in either order.
  if (c.tlsCert.empty() != c.tlsKey.empty()) {
    return std::unexpected("--tls-cert and --tls-key go together");
  }
  // The environment is consulted only when the path is needed, so --help and an explicit
  // --database work even without HOME.
  if (c.databasePath.empty() && !out.help) {
    auto path = defaultDatabasePath();
    if (!path) return std::unexpected(path.error());
    c.databasePath = *path;
  }
  return out;
}

}  // namespace obelin::server
