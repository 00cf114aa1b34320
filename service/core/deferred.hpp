#pragma once
// Work a request hands over to be done a little later (a contact's summary
// being written, say), so the request can answer at once. The server's loop
// runs it on its own thread, like every request, so it needs no locks.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tsr {

class DeferredWork {
 public:
  using Clock = std::chrono::steady_clock;
  using Task = std::function<void()>;

  // `name` appears in the log line when the task fails.
  void after(std::chrono::milliseconds delay, std::string name, Task task);
  // Runs every task whose time has come, earliest first (tasks queued while
  // running wait for the next call). A task that throws is logged and dropped.
  // Answers how many ran.
  size_t runDue(Clock::time_point now = Clock::now());
  std::optional<Clock::time_point> nextDue() const;
  size_t pending() const { return tasks_.size(); }

 private:
  struct Entry {
    Clock::time_point due;
    uint64_t order;  // keeps tasks due at the same moment in the order given
    std::string name;
    Task task;
  };
  std::vector<Entry> tasks_;
  uint64_t counter_ = 0;
};

}  // namespace tsr
