#include "http/server_app.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "http/api.h"
#include "store/open_store.h"

namespace obelin::server {
namespace {

void addCors(httplib::Server& s, const Config& config) {
  s.set_pre_routing_handler(
      [origins = config.allowedOrigins](const httplib::Request& req, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Referrer-Policy", "no-referrer");
        const auto origin = req.get_header_value("Origin");
        const bool allowed =
            !origin.empty() && std::find(origins.begin(), origins.end(), origin) != origins.end();
        if (allowed) {
          res.set_header("Access-Control-Allow-Origin", origin);
          res.set_header("Vary", "Origin");
        }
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
    std::fprintf(stderr, "obelin-server: %s %s %d\n", req.method.c_str(), req.path.c_str(),
                 res.status);
  });
}

void addErrorAnswers(httplib::Server& s) {
  // Statuses httplib produces itself (unknown path, body too large) still carry `error`.
  s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    const char* text = res.status == 404   ? "Not found"
                       : res.status == 413 ? "The request body is too large"
                       : res.status == 400 ? "Bad request"
                                           : "The request failed";
    sendError(res, ApiError{res.status, text, Json::object()});
  });
  s.set_exception_handler(
      [](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown";
        try {
          std::rethrow_exception(ep);
        } catch (const std::exception& e) {
          what = e.what();
        } catch (...) {
        }
        std::fprintf(stderr, "obelin-server: %s %s failed: %s\n", req.method.c_str(),
                     req.path.c_str(), what.c_str());
        sendError(res, ApiError{500, "The server ran into a problem", Json::object()});
      });
}

// httplib listens with a backlog of 5, so a burst of new connections waits out SYN
// retries (a full second). Linux lets a listening socket be given a deeper queue.
void deepenListenQueue(int port) {
  DIR* fds = ::opendir("/proc/self/fd");
  if (!fds) return;
  while (auto* entry = ::readdir(fds)) {
    const int fd = std::atoi(entry->d_name);
    if (fd <= 2) continue;
    int listening = 0;
    socklen_t len = sizeof listening;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || !listening) continue;
    sockaddr_storage addr{};
    socklen_t alen = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &alen) != 0) continue;
    const int bound = addr.ss_family == AF_INET
                          ? ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port)
                          : ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
    if (bound == port) ::listen(fd, SOMAXCONN);
  }
  ::closedir(fds);
}

}  // namespace

std::expected<std::unique_ptr<ServerApp>, std::string> ServerApp::create(
    Config config, std::shared_ptr<SmsSender> sms) {
  auto store = openStore(config.store, config.databasePath);
  if (!store) return std::unexpected(store.error());
  if (!sms) {
    sms = config.smsTestFile.empty() ? std::shared_ptr<SmsSender>(std::make_shared<NoSmsSender>())
                                     : std::make_shared<RecordingSmsSender>(config.smsTestFile);
  }
  std::unique_ptr<ServerApp> app(new ServerApp());
  app->ctx_ = std::make_unique<Context>(std::move(config), std::move(*store), std::move(sms));
  const auto& c = app->ctx_->config;
  if (!c.tlsCert.empty()) {
    auto tls = std::make_unique<httplib::SSLServer>(c.tlsCert.c_str(), c.tlsKey.c_str());
    if (!tls->is_valid()) {
      return std::unexpected("couldn't load the TLS certificate " + c.tlsCert + " and key " +
                             c.tlsKey);
    }
    app->http_ = std::move(tls);
  } else {
    app->http_ = std::make_unique<httplib::Server>();
  }
  auto& s = *app->http_;
  const int threads = c.threads;
  s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  s.set_payload_max_length(std::max({c.maxJsonBytes, c.maxRotationBytes, c.maxFileBytes}));
  s.set_tcp_nodelay(true);
  s.set_keep_alive_max_count(10000);
  s.set_keep_alive_timeout(10);
  s.set_read_timeout(30);
  s.set_write_timeout(60);
  addCors(s, c);
  addLogging(s, c.logRequests);
  addErrorAnswers(s);

  app->api_ = std::make_unique<Api>(*app->ctx_);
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

ServerApp::~ServerApp() = default;

std::expected<int, std::string> ServerApp::bind() {
  const auto& c = ctx_->config;
  if (c.port == 0) {
    const int port = http_->bind_to_any_port(c.host);
    if (port <= 0) return std::unexpected("couldn't listen on " + c.host);
    deepenListenQueue(port);
    return port;
  }
  if (!http_->bind_to_port(c.host, c.port)) {
    return std::unexpected("couldn't listen on " + c.host + ":" + std::to_string(c.port));
  }
  deepenListenQueue(c.port);
  return c.port;
}

void ServerApp::run() {
  http_->listen_after_bind();
}

void ServerApp::stop() {
  http_->stop();
}

}  // namespace obelin::server
