#pragma once

// Tasks that must all have ended before what they use is freed. Each is started
// through the group; the owner cancels them together and waits for the last
// one, so no task resumes into freed memory at the end of a role.

#include <condition_variable>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>

#include "runtime.h"

namespace obelin::rt {

class TaskGroup {
 public:
  TaskGroup() : state_(std::make_shared<State>()) {}
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  // Starts `task` on `executor`, which must be a strand. An exception escaping
  // it is reported on stderr unless the group was cancelled.
  template <class T>
  void spawn(Executor executor, Task<T> task, const char* what = "task failed") {
    auto entry = state_->add(executor);
    // Started on the strand, so that no cancellation can touch the slot while
    // it is being connected.
    asio::dispatch(executor, [state = state_, entry, task = std::move(task), what]() mutable {
      asio::co_spawn(
          entry->executor, runToEnd(std::move(task), entry),
          asio::bind_cancellation_slot(entry->signal.slot(),
                                       [state, entry, what](std::exception_ptr e, auto&&...) {
                                         entry->finished = true;
                                         if (e && !state->isCancelled()) reportTaskFailure(what, e);
                                         state->remove(entry);
                                       }));
      if (state->isCancelled() && !entry->finished) {
        entry->signal.emit(asio::cancellation_type::terminal);
      }
    });
  }
  template <class T>
  void spawn(Task<T> task, const char* what = "task failed") {
    spawn(newStrand(), std::move(task), what);
  }

  // Asks every task to end at its next wait (and every later one at once).
  // Thread-safe.
  void cancel() { state_->cancel(); }

  // From a task: resumes once no task of the group runs.
  Task<void> ended();
  // From an ordinary thread (never a runtime worker): blocks until then.
  void waitEnded();

  std::size_t running() const { return state_->running(); }

 private:
  struct Entry {
    explicit Entry(Executor ex) : executor(std::move(ex)) {}
    Executor executor;
    asio::cancellation_signal signal;
    bool finished = false;  // read and written on the task's strand only
  };

  // Marks the entry finished from inside the coroutine, on its strand: between the task's
  // end and its completion handler, its cancellation state is already freed, and a
  // cancellation queued on the strand in that gap must not reach it.
  template <class T>
  static Task<void> runToEnd(Task<T> task, std::shared_ptr<Entry> entry) {
    struct MarkFinished {
      Entry& entry;
      ~MarkFinished() { entry.finished = true; }
    } mark{*entry};
    co_await std::move(task);
  }

  class State {
   public:
    std::shared_ptr<Entry> add(Executor executor);
    void remove(const std::shared_ptr<Entry>& entry);
    void cancel();
    bool isCancelled() const;
    std::size_t running() const;
    void waitEmpty();
    static void cancelEntry(const std::shared_ptr<Entry>& entry);

   private:
    mutable std::mutex mutex_;
    std::condition_variable empty_;
    std::list<std::shared_ptr<Entry>> entries_;
    bool cancelled_ = false;
  };

  std::shared_ptr<State> state_;
};

}  // namespace obelin::rt
