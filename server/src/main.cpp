/*
 * Starts the server from the command line and runs it until SIGINT or SIGTERM. The order is
 * options, database folder, signal mask, then create, bind and run. Bad options exit with 2, a
 * failed start with 1.
 */
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <thread>

#include "http/server_app.h"
#include "options.h"

namespace {

// The database folder is private to the user running the server.
bool prepareDatabaseFolder(const std::string& path) {
  const auto folder = std::filesystem::path(path).parent_path();
  // A bare file name such as "data.db" has no parent and uses the current folder, so there is
  // nothing to create.
  if (folder.empty()) return true;
  std::error_code ec;
  if (!std::filesystem::exists(folder, ec)) {
    std::filesystem::create_directories(folder, ec);
    if (ec) return false;
    ::chmod(folder.c_str(), 0700);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace obelin::server;
  auto parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed) {
    std::cerr << "obelin-server: " << parsed.error() << "\n";
    return 2;
  }
  if (parsed->help) {
    std::cout << helpText();
    return 0;
  }
  auto& config = parsed->config;
  if (!prepareDatabaseFolder(config.databasePath)) {
    std::cerr << "obelin-server: couldn't create the folder for " << config.databasePath << "\n";
    return 1;
  }
  // Signals are taken by one waiting thread, so the handlers run outside signal context.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Threads inherit this mask, so it must be set before any start; otherwise a signal could end
  // the process instead of reaching sigwait.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  ::umask(077);

  auto app = ServerApp::create(config);
  if (!app) {
    std::cerr << "obelin-server: " << app.error() << "\n";
    return 1;
  }
  auto port = (*app)->bind();
  if (!port) {
    std::cerr << "obelin-server: " << port.error() << "\n";
    return 1;
  }
  // Prints the port bind() returned, since the configured one may be 0.
  std::cerr << "obelin-server: listening on " << (config.tlsCert.empty() ? "http" : "https")
            << "://" << config.host << ":" << *port << " with " << config.databasePath << "\n";
  std::thread waiter([&] {
    int sig = 0;
    sigwait(&signals, &sig);
    std::cerr << "obelin-server: stopping\n";
    (*app)->stop();
  });
  (*app)->run();
  if (waiter.joinable()) {
    // If run() returned without a signal, the waiter is still in sigwait; this wakes it so that
    // join() can finish.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
  }
  return 0;
}
