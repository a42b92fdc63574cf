/*
 * Owns the process-wide io_context, its worker threads and the blocking pool, all built together
 * on the first call of context() or blockingPool(). Strands sit on that context, while the timers
 * use the executor of the coroutine that awaits them.
 */
#include "runtime.h"

#include <cstdio>
#include <thread>
#include <vector>

namespace obelin::rt {

namespace {

class Runtime {
 public:
  Runtime() : work_(asio::make_work_guard(io_)), pool_(poolSize()) {
    // hardware_concurrency() may return 0 when the count is unknown, and without the floor no
    // thread would run the context.
    const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    threads_.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { io_.run(); });
  }

  ~Runtime() {
    work_.reset();
    // Makes run() return without waiting for queued handlers. The joins that follow must finish
    // before io_ is destroyed, as the workers use it.
    io_.stop();
    for (auto& t : threads_) t.join();
    pool_.stop();
    pool_.join();
  }

  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  asio::thread_pool pool_;

 private:
  static std::size_t poolSize() { return std::max(2u, std::thread::hardware_concurrency()); }

  std::vector<std::thread> threads_;
};

Runtime& runtime() {
  static Runtime instance;
  return instance;
}

}  // namespace

asio::io_context& context() {
  return runtime().io_;
}
asio::thread_pool& blockingPool() {
  return runtime().pool_;
}
Strand newStrand() {
  return asio::make_strand(context());
}

void reportTaskFailure(const char* what, std::exception_ptr error) noexcept {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "obelin: %s: %s\n", what, e.what());
  } catch (...) {
    std::fprintf(stderr, "obelin: %s\n", what);
  }
}

Task<void> sleep(Clock::duration delay) {
  asio::steady_timer timer(co_await asio::this_coro::executor, delay);
  co_await timer.async_wait(asio::use_awaitable);
}

Task<bool> withTimeout(Task<void> op, Clock::duration limit) {
  using namespace asio::experimental::awaitable_operators;
  asio::steady_timer timer(co_await asio::this_coro::executor, limit);
  auto result = co_await (std::move(op) || timer.async_wait(asio::use_awaitable));
  // Neither side yields a value, so only the index tells them apart: 0 is the task, 1 the timer.
  co_return result.index() == 0;
}

}  // namespace obelin::rt
