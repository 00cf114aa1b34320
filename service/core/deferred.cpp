/*
 * Keeps a list of named tasks with due times. runDue takes out the ones whose time has come and
 * runs them in time order, logging any failure. Entries due at the same instant keep the order in
 * which they were added.
 */
#include "core/deferred.hpp"

#include <algorithm>
#include <iostream>

namespace tsr {

void DeferredWork::after(std::chrono::milliseconds delay, std::string name, Task task) {
  // The insertion counter breaks ties in runDue's sort, so equal delays run in the order given.
  tasks_.push_back({Clock::now() + delay, counter_++, std::move(name), std::move(task)});
}

size_t DeferredWork::runDue(Clock::time_point now) {
  std::vector<Entry> due;
  // Due tasks are moved out before any runs, so a task queued by a running task lands in tasks_
  // and waits for a later call, even with zero delay.
  auto split = std::stable_partition(tasks_.begin(), tasks_.end(), [&](const Entry& e) { return e.due > now; });
  std::move(split, tasks_.end(), std::back_inserter(due));
  tasks_.erase(split, tasks_.end());
  std::sort(due.begin(), due.end(),
            [](const Entry& a, const Entry& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
  for (auto& e : due) {
    try {
      e.task();
    } catch (const std::exception& ex) {
      std::cerr << "[deferred] " << e.name << " failed: " << ex.what() << std::endl;
    }
  }
  return due.size();
}

// Scans all entries, since tasks_ is kept in insertion order, not sorted.
std::optional<DeferredWork::Clock::time_point> DeferredWork::nextDue() const {
  if (tasks_.empty()) return std::nullopt;
  return std::min_element(tasks_.begin(), tasks_.end(), [](const Entry& a, const Entry& b) { return a.due < b.due; })
      ->due;
}

}  // namespace tsr
