#include "task_group.h"

#include <algorithm>
#include <chrono>

namespace obelin::rt {

std::shared_ptr<TaskGroup::Entry> TaskGroup::State::add(Executor executor) {
  auto entry = std::make_shared<Entry>(std::move(executor));
  std::lock_guard lock(mutex_);
  entries_.push_back(entry);
  return entry;
}

void TaskGroup::State::remove(const std::shared_ptr<Entry>& entry) {
  std::lock_guard lock(mutex_);
  std::erase(entries_, entry);
  if (entries_.empty()) empty_.notify_all();
}

void TaskGroup::State::cancelEntry(const std::shared_ptr<Entry>& entry) {
  // A cancellation signal belongs to its task's strand, and must not fire
  // once the task has completed.
  asio::post(entry->executor, [entry] {
    if (!entry->finished) entry->signal.emit(asio::cancellation_type::terminal);
  });
}

void TaskGroup::State::cancel() {
  std::lock_guard lock(mutex_);
  cancelled_ = true;
  for (const auto& entry : entries_) cancelEntry(entry);
}

bool TaskGroup::State::isCancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

std::size_t TaskGroup::State::running() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void TaskGroup::State::waitEmpty() {
  std::unique_lock lock(mutex_);
  empty_.wait(lock, [this] { return entries_.empty(); });
}

Task<void> TaskGroup::ended() {
  // Polled: this runs once per role's end, and a task cannot wait on a condition variable.
  while (state_->running() > 0) co_await sleep(std::chrono::milliseconds(2));
}

void TaskGroup::waitEnded() {
  state_->waitEmpty();
}

}  // namespace obelin::rt
