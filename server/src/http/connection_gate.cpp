/*
 * Accepts connections and gathers request heads on one event thread, so that a worker is taken up
 * only once a whole head is there. A connection moves by ownership: from watched_ through dispatch
 * into work_, to a worker that calls serve_, then through back_ and the eventfd to the event
 * thread again. mutex_ guards work_, back_, idle_ and busyFds_; watched_, open_, busy_ and
 * deferred_ belong to the event thread while it runs. Call bind before run; run returns after
 * stop, once its workers are joined.
 */
#include "http/connection_gate.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace obelin::server {
namespace {

// Set just around serve_, so current() gives code running under it the connection it answers, and
// null at other times.
thread_local ClientConnection* currentConnection = nullptr;

constexpr std::size_t kReadChunk = 16 * 1024;
// Bounds what one progress call drops. The count restarts at each wake-up, so it is kDrainTime,
// enforced by sweep, that limits the drain as a whole.
constexpr std::size_t kDrainBudget = 1 << 20;
constexpr auto kDrainTime = std::chrono::milliseconds(1000);

// Range headers are dropped before httplib sees them: it would build a list of ranges in
// memory, one copy of the answer per range, and label a single range 200.
std::string withoutRanges(std::string_view head) {
  std::string out;
  out.reserve(head.size());
  for (std::size_t at = 0; at < head.size();) {
    auto end = head.find("\r\n", at);
    end = end == std::string_view::npos ? head.size() : end + 2;
    const auto line = head.substr(at, end - at);
    constexpr std::string_view name = "range:";
    // The request line, at offset 0, is exempt. The match starts at the line's beginning, so
    // If-Range is kept.
    const bool range = at > 0 && line.size() >= name.size() &&
                       std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
                         return a == std::tolower(static_cast<unsigned char>(b));
                       });
    if (!range) out += line;
    at = end;
  }
  return out;
}

enum class Head { Incomplete, Complete, TooLarge, Malformed };

// Whether the buffer starts with a whole request head; a whole one loses its Range headers.
Head findHead(ClientConnection& c, std::size_t maxHeadBytes) {
  // Blank lines between requests are allowed before a request line.
  while (c.buffer.size() - c.used >= 2 && c.buffer.compare(c.used, 2, "\r\n") == 0) c.used += 2;
  const std::string_view pending(c.buffer.data() + c.used, c.buffer.size() - c.used);
  const auto end = pending.find("\r\n\r\n");
  if (end == std::string_view::npos) {
    // Exactly maxHeadBytes without an end still counts as incomplete; one byte more is too large.
    return pending.size() > maxHeadBytes ? Head::TooLarge : Head::Incomplete;
  }
  const auto head = pending.substr(0, end + 4);
  if (head.size() > maxHeadBytes) return Head::TooLarge;
  if (head.find('\0') != std::string_view::npos) return Head::Malformed;
  auto kept = withoutRanges(head);
  // Replaces just the head; body bytes or a further request behind it stay. The views into the
  // buffer may dangle after this.
  if (kept.size() != head.size()) c.buffer.replace(c.used, head.size(), kept);
  return Head::Complete;
}

// Appends what has arrived to the unused part of the buffer; readSome's answer.
ssize_t readMore(ClientConnection& c, bool* wantsWrite = nullptr) {
  // Dropping used bytes keeps the buffer from growing over a long keep-alive connection. Views
  // into it become invalid.
  if (c.used > 0) {
    c.buffer.erase(0, c.used);
    c.used = 0;
  }
  const auto old = c.buffer.size();
  c.buffer.resize(old + kReadChunk);
  const auto n = readSome(c, c.buffer.data() + old, kReadChunk, wantsWrite);
  // Cuts the buffer back to what arrived; on 0, -1 or -2 it is as long as before the call.
  c.buffer.resize(old + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
  return n;
}

std::string plainAnswer(int status, const char* reason, const char* text) {
  // The text isn't escaped, so it must hold no quotes, backslashes or control characters.
  const std::string body = std::string("{\"error\":\"") + text + "\"}";
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: application/json\r\nCache-Control: no-store\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

ConnectionGate::ConnectionGate(GateLimits limits, SSL_CTX* tls, Serve serve)
    : limits_(std::move(limits)), tls_(tls), serve_(std::move(serve)) {
  epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

ConnectionGate::~ConnectionGate() {
  // stop only signals. run joins the workers, so it must have returned before the gate is
  // destroyed.
  stop();
  watched_.clear();
  deferred_.clear();
  if (listenFd_ >= 0) ::close(listenFd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
  if (epollFd_ >= 0) ::close(epollFd_);
}

ClientConnection* ConnectionGate::current() {
  return currentConnection;
}

std::expected<int, std::string> ConnectionGate::bind(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const auto service = std::to_string(port);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
    return std::unexpected("couldn't resolve " + host);
  }
  int fd = -1;
  // Takes the first resolved address that both binds and listens; a failed one is closed and the
  // next is tried.
  for (auto* ai = found; ai && fd < 0; ai = ai->ai_next) {
    fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) continue;
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) return std::unexpected("couldn't listen on " + host + ":" + service);
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  // Reading the port back matters for port 0, where the system picks one; the caller gets the real
  // number.
  int bound = 0;
  addressText(addr, bound);
  listenFd_ = fd;
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = listenFd_;
  ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &ev);
  ev.data.fd = wakeFd_;
  ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev);
  return bound;
}

void ConnectionGate::stop() {
  stopping_ = true;
  // The write to the eventfd ends the event thread's epoll_wait early.
  const std::uint64_t one = 1;
  if (wakeFd_ >= 0) [[maybe_unused]]
    auto n = ::write(wakeFd_, &one, sizeof one);
  // A worker tests stopping_ and joins idle_ under this same lock, so it either sees the flag or
  // is found in idle_ and woken.
  std::lock_guard lock(mutex_);
  wakeAllWorkers();
}

void ConnectionGate::wakeOneWorker() {
  // The caller must hold mutex_. With nobody idle nothing is lost, because a worker checks work_
  // before it goes to sleep.
  if (idle_.empty()) return;
  IdleWorker* worker = idle_.back();
  // Removing the worker here means that two jobs queued in a row wake two different workers. The
  // woken flag sets a real wake-up apart from a spurious one.
  idle_.pop_back();
  worker->woken = true;
  worker->wake.notify_one();
}

void ConnectionGate::wakeAllWorkers() {
  while (!idle_.empty()) wakeOneWorker();
}

void ConnectionGate::run() {
  for (int i = 0; i < limits_.workers; ++i) workers_.emplace_back([this] { work(); });
  auto nextSweep = SteadyClock::now();
  epoll_event events[128];
  while (!stopping_) {
    // Wakes after 100 ms even without events, so that sweep can enforce deadlines on silent
    // connections.
    const int n = ::epoll_wait(epollFd_, events, 128, 100);
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      if (fd == listenFd_) {
        accept();
      } else if (fd == wakeFd_) {
        // Reading resets the counter. Several returns may have merged into one event, so the whole
        // of back_ is taken.
        std::uint64_t count = 0;
        [[maybe_unused]] auto r = ::read(wakeFd_, &count, sizeof count);
        std::vector<Owned> back;
        {
          std::lock_guard lock(mutex_);
          // Swapped out because returned() locks mutex_ itself and must not be called with it
          // held.
          back.swap(back_);
        }
        for (auto& c : back) returned(std::move(c));
      } else if (auto c = take(fd)) {
        // An event for a descriptor no longer in watched_ is ignored.
        progress(std::move(c));
      }
    }
    if (SteadyClock::now() >= nextSweep) {
      sweep();
      nextSweep = SteadyClock::now() + std::chrono::milliseconds(100);
    }
  }
  {
    // Workers waiting for a body give up at once.
    std::lock_guard lock(mutex_);
    // Shut down, not closed: the workers still own these descriptors, and a shutdown makes their
    // polls return.
    for (const auto& [fd, n] : busyFds_) ::shutdown(fd, SHUT_RDWR);
    wakeAllWorkers();
  }
  for (auto& t : workers_) t.join();
  workers_.clear();
}

ConnectionGate::Owned ConnectionGate::take(int fd) {
  auto it = watched_.find(fd);
  if (it == watched_.end()) return nullptr;
  // Ownership leaves the map first; whoever handles the connection must put it back, pass it on or
  // close it.
  auto c = std::move(it->second);
  watched_.erase(it);
  return c;
}

void ConnectionGate::watch(ClientConnection& c, bool wantsWrite) {
  epoll_event ev{};
  // EPOLLOUT is asked for only when TLS has to write. A socket is writable nearly all the time and
  // would otherwise wake the loop without pause.
  ev.events = EPOLLIN | EPOLLRDHUP | (wantsWrite ? EPOLLOUT : 0u);
  ev.data.fd = c.fd;
  // A new connection, or one that dispatch took out of epoll, isn't registered, so the change
  // fails and it is added.
  if (::epoll_ctl(epollFd_, EPOLL_CTL_MOD, c.fd, &ev) != 0) {
    ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, c.fd, &ev);
  }
}

void ConnectionGate::accept() {
  for (;;) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    auto c = std::make_unique<ClientConnection>();
    c->fd = fd;
    c->address = addressText(addr, c->port);
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // The trusted proxy's address is exempt from this cap and from the one in dispatch, but not
    // from the descriptor limit.
    const bool capped = c->address != limits_.trustedProxy;
    // httplib's request handling waits with select(), which cannot watch higher numbers.
    if (fd >= FD_SETSIZE || (capped && open_[c->address] >= limits_.connectionsPerAddress)) {
      const auto text = plainAnswer(503, "Service Unavailable",
                                    "Too many connections from your address. Try again later.");
      // Skipped for TLS: before a handshake the client couldn't read plain text.
      if (!tls_) writeSome(*c, text.data(), text.size());
      // The connection isn't in open_ yet, so it is simply destroyed; close() would lower a count
      // it never raised.
      continue;  // closes it
    }
    ++open_[c->address];
    if (tls_) {
      c->ssl = SSL_new(tls_);
      if (!c->ssl || SSL_set_fd(c->ssl, fd) != 1) {
        // Already counted by now, so this has to go through close().
        close(std::move(c));
        continue;
      }
      // The handshake runs inside the first SSL_read calls and so falls under the head timeout.
      SSL_set_accept_state(c->ssl);
    }
    c->deadline = SteadyClock::now() + limits_.headTimeout;
    c->waitingForBytes = false;  // a new connection owes its first request within the head time
    progress(std::move(c));
  }
}

// Reads what has arrived; hands the connection on once its head is complete.
void ConnectionGate::progress(Owned c) {
  if (c->draining) {
    char sink[kReadChunk];
    for (std::size_t total = 0; total < kDrainBudget;) {
      const auto n = readSome(*c, sink, sizeof sink);
      // Nothing more for now: back to epoll until more arrives or sweep ends the drain.
      if (n == -2) {
        watch(*c, false);
        const int fd = c->fd;
        watched_[fd] = std::move(c);
        return;
      }
      if (n <= 0) break;
      total += static_cast<std::size_t>(n);
    }
    return close(std::move(c));
  }
  bool wantsWrite = false;
  for (;;) {
    const auto head = findHead(*c, limits_.maxHeadBytes);
    // The first byte of a request swaps the idle timeout for the head timeout. Later bytes don't
    // renew it, so a head sent in tiny pieces still runs into the 408 in sweep. Blank lines,
    // skipped by findHead, don't count as a start.
    if (c->used < c->buffer.size() && c->waitingForBytes) {
      c->waitingForBytes = false;
      c->deadline = SteadyClock::now() + limits_.headTimeout;
    }
    if (head == Head::Complete) return dispatch(std::move(c));
    if (head == Head::Malformed) {
      return answerAndClose(std::move(c), 400, "Bad Request", "Bad request");
    }
    if (head == Head::TooLarge) break;
    // Reads only after the buffer has been examined: a pipelined request may lie there complete,
    // with no further bytes to come.
    const auto n = readMore(*c, &wantsWrite);
    if (n == -2) {
      watch(*c, wantsWrite);
      const int fd = c->fd;
      watched_[fd] = std::move(c);
      return;
    }
    if (n <= 0) return close(std::move(c));
  }
  answerAndClose(std::move(c), 431, "Request Header Fields Too Large",
                 "The request's headers are too large");
}

void ConnectionGate::dispatch(Owned c) {
  ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, c->fd, nullptr);
  // Out of epoll from here on, as the worker reads the body and the event thread must not react to
  // those bytes.
  const bool capped = c->address != limits_.trustedProxy;
  auto& busy = busy_[c->address];
  // With busyPerAddress at 2, a third complete head from one address waits in deferred_ until
  // returned() gets one of the two back. Meanwhile it isn't in watched_, so sweep doesn't touch
  // it.
  if (capped && busy >= limits_.busyPerAddress) {
    deferred_[c->address].push_back(std::move(c));
    ++waitingForWorker_;
    return;
  }
  ++busy;
  {
    std::lock_guard lock(mutex_);
    // Recorded under the same lock as the queue entry, so run can find the descriptor at shutdown.
    ++busyFds_[c->fd];
    work_.push_back(std::move(c));
    wakeOneWorker();
  }
}

void ConnectionGate::work() {
  IdleWorker me;
  for (;;) {
    Owned c;
    {
      std::unique_lock lock(mutex_);
      // Tested again after each wake-up: another worker may have taken the job before this one got
      // the lock back.
      while (!stopping_ && work_.empty()) {
        // Waking removed this worker from idle_, so it signs up anew for each sleep.
        idle_.push_back(&me);
        me.wake.wait(lock, [&] { return me.woken; });
        me.woken = false;
      }
      if (stopping_) return;
      c = std::move(work_.front());
      work_.pop_front();
    }
    do {
      // A fresh stream for each request restarts the body deadline.
      ConnectionStream stream(*c, limits_.readTimeout, limits_.writeTimeout,
                              SteadyClock::now() + limits_.bodyTimeout);
      bool closed = false;
      currentConnection = c.get();
      const bool ok = serve_(stream, closed);
      currentConnection = nullptr;
      if (!ok || closed) c->closeAfterAnswer = true;
    } while (!c->closeAfterAnswer && nextHeadArrives(*c));
    {
      std::lock_guard lock(mutex_);
      // Queued before the eventfd is written, so the event thread finds the connection when it
      // wakes.
      back_.push_back(std::move(c));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
  }
}

// A keep-alive client usually sends its next request at once; answering it on this worker
// saves two hand-offs between threads. Only while nobody waits for a worker: a connection
// held back by its address's cap would otherwise wait behind one that keeps going. Anything
// short of a whole head goes back to the event thread, which owns every wait for a client.
bool ConnectionGate::nextHeadArrives(ClientConnection& c) {
  // Fixed once, so bytes trickling in can't prolong the linger.
  const auto until = SteadyClock::now() + limits_.linger;
  for (;;) {
    // A head too large or malformed is answered by the event thread.
    if (const auto head = findHead(c, limits_.maxHeadBytes); head != Head::Incomplete) {
      return head == Head::Complete;
    }
    {
      std::lock_guard lock(mutex_);
      // Checked on each pass, as work may arrive while this worker waits. If no other worker is
      // idle, lingering would hold up the next job.
      if (stopping_ || idle_.empty() || !work_.empty() || waitingForWorker_ > 0) return false;
    }
    // Skips poll when OpenSSL holds decrypted bytes that poll can't see.
    if (!c.ssl || SSL_pending(c.ssl) == 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(until - SteadyClock::now());
      if (left.count() <= 0) return false;
      pollfd p{c.fd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    }
    // Nothing is lost by giving up: what was read stays in the buffer, and the event thread
    // carries on from there.
    if (readMore(c) <= 0) return false;
  }
}

void ConnectionGate::returned(Owned c) {
  {
    std::lock_guard lock(mutex_);
    // Forgotten before the descriptor can be closed, so the shutdown loop in run can't hit a
    // number that has been reused.
    if (auto it = busyFds_.find(c->fd); it != busyFds_.end() && --it->second <= 0) {
      busyFds_.erase(it);
    }
  }
  const auto address = c->address;
  // The slot must be released before a deferred connection is dispatched. With a cap of 2, busy
  // drops to 1, dispatch sees room and raises it to 2 again; the other way round it would be
  // deferred once more.
  if (auto it = busy_.find(address); it != busy_.end() && --it->second <= 0) busy_.erase(it);
  if (auto it = deferred_.find(address); it != deferred_.end()) {
    auto next = std::move(it->second.front());
    it->second.pop_front();
    // Empty queues are erased, which is why front() above always has an element.
    if (it->second.empty()) deferred_.erase(it);
    --waitingForWorker_;
    dispatch(std::move(next));
  }
  if (c->closeAfterAnswer) return drain(std::move(c));
  c->waitingForBytes = true;
  c->deadline = SteadyClock::now() + limits_.idleTimeout;
  // Run at once rather than after an event, since the next request may already be in the buffer.
  progress(std::move(c));
}

void ConnectionGate::answerAndClose(Owned c, int status, const char* reason, const char* text) {
  const auto answer = plainAnswer(status, reason, text);
  // A single attempt without waiting; blocking here would stall the other connections on the event
  // thread.
  writeSome(*c, answer.data(), answer.size());
  drain(std::move(c));
}

// Closing with unread bytes would reset the connection and could lose the answer on its
// way, so the rest of the request is read and dropped for a moment first.
void ConnectionGate::drain(Owned c) {
  // The TLS closing alert must go out before the write side is shut, after which nothing more can
  // be sent.
  if (c->ssl) SSL_shutdown(c->ssl);
  ::shutdown(c->fd, SHUT_WR);
  c->draining = true;
  c->buffer.clear();
  c->used = 0;
  c->deadline = SteadyClock::now() + kDrainTime;
  progress(std::move(c));
}

void ConnectionGate::close(Owned c) {
  ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, c->fd, nullptr);
  // Undoes the count made in accept, and drops addresses at zero so that the map doesn't keep past
  // clients. The descriptor itself closes when c is destroyed on return.
  if (auto it = open_.find(c->address); it != open_.end() && --it->second <= 0) open_.erase(it);
}

void ConnectionGate::sweep() {
  const auto now = SteadyClock::now();
  // Collected first, because take and answerAndClose change watched_ and would upset the loop over
  // it.
  std::vector<int> late;
  for (const auto& [fd, c] : watched_) {
    if (c->deadline <= now) late.push_back(fd);
  }
  for (const int fd : late) {
    auto c = take(fd);
    // An idle keep-alive connection has no request to answer and closes silently. A new connection
    // that sent nothing has waitingForBytes false and gets the 408.
    if (c->draining || c->waitingForBytes) {
      close(std::move(c));
    } else {
      answerAndClose(std::move(c), 408, "Request Timeout", "The request took too long to arrive");
    }
  }
}

}  // namespace obelin::server
