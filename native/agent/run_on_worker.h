#pragma once

#include <type_traits>

#include "runtime.h"

namespace obelin::agent {

// Runs blocking work on the blocking pool. The work (and what it owns) lives
// in this task's frame; the pool only gets a reference to it, because the
// pool's task must not own anything with a destructor. Call it from a plain
// function, never inside a co_await expression with a temporary work.
template <class F>
rt::Task<std::invoke_result_t<F&>> runOnWorker(F work) {
  co_return co_await rt::onBlockingPool([&work] { return work(); });
}

}  // namespace obelin::agent
