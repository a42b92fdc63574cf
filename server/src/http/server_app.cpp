/*
 * Builds the server and ties its parts together. create() opens the store, fills a Context, sets
 * up a plain or TLS httplib server and registers the routes on it; bind() and then run() put it to
 * work. httplib never listens by itself: ConnectionGate owns the connections and passes requests
 * to it through a callback. A request meets the pre-routing handler first, then its route, and the
 * error handler fills in failures that have no body.
 */
#include "http/server_app.h"

#include <cstdio>
#include <mutex>

#include "http/api.h"
#include "http/connection_gate.h"
#include "http/request_checks.h"
#include "store/open_store.h"

namespace obelin::server {
namespace {

void addHeadChecksAndCors(httplib::Server& s, const Config& config) {
  // config is held by reference and must outlive the server; create() passes the one inside ctx_.
  // The list of origins is copied.
  s.set_pre_routing_handler([&config, origins = config.allowedOrigins](const httplib::Request& req,
                                                                       httplib::Response& res) {
    // Set ahead of refuseFromHead so that refused requests carry it too, and only when this
    // process serves TLS itself.
    if (!config.tlsCert.empty()) {
      res.set_header("Strict-Transport-Security", "max-age=31536000");
    }
    if (refuseFromHead(req, res, config)) return httplib::Server::HandlerResponse::Handled;
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    const auto origin = req.get_header_value("Origin");
    const bool allowed =
        !origin.empty() && std::find(origins.begin(), origins.end(), origin) != origins.end();
    if (allowed) {
      res.set_header("Access-Control-Allow-Origin", origin);
      // The answer differs by origin, so a cache must not reuse it for another one.
      res.set_header("Vary", "Origin");
    }
    // Unhandled lets routing go on, even for an origin that isn't allowed; without the CORS
    // headers the browser keeps the answer from the page. OPTIONS requests end in this handler.
    if (req.method != "OPTIONS") return httplib::Server::HandlerResponse::Unhandled;
    if (!allowed) {
      sendError(res, ApiError{403, "This origin may not use this server", Json::object()});
    } else {
      res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
      res.set_header("Access-Control-Allow-Headers", "authorization, content-type");
      res.set_header("Access-Control-Max-Age", "600");
      res.status = 204;
    }
    return httplib::Server::HandlerResponse::Handled;
  });
}

// Names the request and its status only: paths carry ids, never secrets.
void addLogging(httplib::Server& s, bool enabled) {
  if (!enabled) return;
  s.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fprintf(stderr, "obelin-server: %s %s %d\n", logSafe(req.method).c_str(),
                 logSafe(req.path).c_str(), res.status);
  });
}

void addErrorAnswers(httplib::Server& s) {
  // Statuses httplib produces itself (unknown path, body too large) still carry `error`.
  s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // httplib also calls this for errors set by routes, and their text must not be overwritten.
    if (!res.body.empty()) return;
    const char* text = res.status == 404   ? "Not found"
                       : res.status == 413 ? "The request body is too large"
                       : res.status == 400 ? "Bad request"
                                           : "The request failed";
    sendError(res, ApiError{res.status, text, Json::object()});
  });
  s.set_exception_handler(
      [](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        // The exception's text goes to stderr only; the client gets a general message.
        std::string what = "unknown";
        try {
          std::rethrow_exception(ep);
        } catch (const std::exception& e) {
          what = e.what();
        } catch (...) {
        }
        std::fprintf(stderr, "obelin-server: %s %s failed: %s\n", logSafe(req.method).c_str(),
                     logSafe(req.path).c_str(), logSafe(what).c_str());
        sendError(res, ApiError{500, "The server ran into a problem", Json::object()});
      });
}

// httplib's routes and request handling, fed one buffered request at a time by the gate.
template <class Base>
class GatedServer final : public Base {
 public:
  using Base::Base;
  // process_request isn't public in httplib, hence the derived class. closed reports back to the
  // gate whether the connection is finished.
  bool answerOne(httplib::Stream& stream, bool& closed) {
    return this->process_request(stream, false, closed, nullptr);
  }
};

GateLimits gateLimits(const Config& c) {
  GateLimits limits;
  limits.workers = c.threads;
  limits.connectionsPerAddress = c.connectionsPerAddress;
  limits.headTimeout = std::chrono::milliseconds(c.headTimeoutMs);
  // Half the workers, rounded down but at least 1: 8 threads give 4, and 1 thread gives 1, not 0.
  limits.busyPerAddress = std::max(1, c.threads / 2);
  limits.trustedProxy = c.trustedProxy;
  return limits;
}

}  // namespace

std::expected<std::unique_ptr<ServerApp>, std::string> ServerApp::create(
    Config config, std::shared_ptr<SmsSender> sms, std::shared_ptr<const Clock> clock) {
  if (!clock) clock = std::make_shared<SystemClock>();
  // The store needs values from config, so it is opened before config is moved into the Context.
  auto store = openStore(config.store, config.databasePath, clock);
  if (!store) return std::unexpected(store.error());
  if (!sms) {
    // A sender passed in wins over the configuration. The cast gives both branches of the
    // conditional a common type.
    sms = config.smsTestFile.empty() ? std::shared_ptr<SmsSender>(std::make_shared<NoSmsSender>())
                                     : std::make_shared<RecordingSmsSender>(config.smsTestFile);
  }
  std::unique_ptr<ServerApp> app(new ServerApp());
  app->ctx_ = std::make_unique<Context>(std::move(config), std::move(clock), std::move(*store),
                                        std::move(sms));
  // The config parameter has been moved from, so everything below reads the copy held by ctx_.
  const auto& c = app->ctx_->config;
  SSL_CTX* tls = nullptr;
  std::function<bool(httplib::Stream&, bool&)> answerOne;
  if (!c.tlsCert.empty()) {
    auto server =
        std::make_unique<GatedServer<httplib::SSLServer>>(c.tlsCert.c_str(), c.tlsKey.c_str());
    if (!server->is_valid()) {
      return std::unexpected("couldn't load the TLS certificate " + c.tlsCert + " and key " +
                             c.tlsKey);
    }
    tls = server->ssl_context();
    SSL_CTX_set_min_proto_version(tls, TLS1_2_VERSION);
    // The raw pointer stays valid when the unique_ptr moves into http_. gate_, which keeps this
    // callback, is declared after http_ and so is destroyed before it.
    answerOne = [s = server.get()](httplib::Stream& st, bool& closed) {
      return s->answerOne(st, closed);
    };
    app->http_ = std::move(server);
  } else {
    auto server = std::make_unique<GatedServer<httplib::Server>>();
    answerOne = [s = server.get()](httplib::Stream& st, bool& closed) {
      return s->answerOne(st, closed);
    };
    app->http_ = std::move(server);
  }
  app->gate_ = std::make_unique<ConnectionGate>(gateLimits(c), tls, std::move(answerOne));
  auto& s = *app->http_;
  // Each route's own limit is checked from Content-Length before reading; this is the ceiling.
  s.set_payload_max_length(std::max({c.maxJsonBytes, c.maxRotationBytes, c.maxFileBytes}));
  s.set_keep_alive_timeout(10);
  addHeadChecksAndCors(s, c);
  addLogging(s, c.logRequests);
  addErrorAnswers(s);

  app->api_ = std::make_unique<Api>(*app->ctx_);
  // The route handlers keep a reference to this object, so api_ must outlive http_; the member
  // order in the class sees to that.
  auto& api = *app->api_;
  addAuthRoutes(s, api);
  addAccountRoutes(s, api);
  addMfaRoutes(s, api);
  addVaultRoutes(s, api);
  addMemberRoutes(s, api);
  addItemRoutes(s, api);
  addFileRoutes(s, api);
  addShareRoutes(s, api);
  return app;
}

// Defined here because the header only forward-declares Api, ConnectionGate and httplib::Server,
// and unique_ptr needs the complete types to delete them.
ServerApp::~ServerApp() = default;

std::expected<int, std::string> ServerApp::bind() {
  const auto& c = ctx_->config;
  return gate_->bind(c.host, c.port);
}

void ServerApp::run() {
  gate_->run();
}

void ServerApp::stop() {
  gate_->stop();
}

}  // namespace obelin::server
