#pragma once
// What one real-time connection has yet to write, kept apart from the socket so
// that the order and the joining of events can be tested without one.
#include <cstddef>
#include <deque>
#include <memory>
#include <string>

namespace tsr::realtime {

// An event as it was published, shared by the queues of all its subscribers.
struct Event {
  std::string channel;
  std::string name;
  std::string data;  // JSON text
  // Its subscribers read an array of such data as well as one: events waiting
  // together may then leave in one frame.
  bool batchable = false;
};

// Frames leave in the order they were queued. A run of batchable events of one
// channel and name leaves as one frame whose data is the array of theirs, so a
// subscriber that fell behind catches up in a few large frames instead of one
// small frame, and one turn of the service's loop, per change.
class Outgoing {
 public:
  void push(std::string frame);
  void push(std::shared_ptr<const Event> event);
  bool empty() const { return items_.empty(); }
  // The bytes of data waiting, frames and events alike.
  size_t bytes() const { return bytes_; }
  // Takes the next frame to write. Events are joined while their data stays
  // within `joinBytes`; a lone event keeps its data as it was published.
  std::string next(size_t joinBytes);
  void clear();

 private:
  struct Item {
    std::string frame;
    std::shared_ptr<const Event> event;
    size_t size() const { return event ? event->data.size() : frame.size(); }
  };
  std::deque<Item> items_;
  size_t bytes_ = 0;
};

}  // namespace tsr::realtime
