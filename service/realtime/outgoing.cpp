/*
 * Queues one connection's outgoing frames and shared events in order, with bytes_ tracking their
 * data sizes. next pops the front and joins following batchable events of the same channel and
 * name into one JSON array within joinBytes.
 */
#include "realtime/outgoing.hpp"

#include "realtime/protocol.hpp"

namespace tsr::realtime {

void Outgoing::push(std::string frame) {
  bytes_ += frame.size();
  items_.push_back(Item{std::move(frame), nullptr});
}

void Outgoing::push(std::shared_ptr<const Event> event) {
  bytes_ += event->data.size();
  items_.push_back(Item{{}, std::move(event)});
}

std::string Outgoing::next(size_t joinBytes) {
  if (items_.empty()) return {};
  Item first = std::move(items_.front());
  items_.pop_front();
  bytes_ -= first.size();
  if (!first.event) return std::move(first.frame);
  const Event& ev = *first.event;
  // `open`: the array so far, "[" included; each joined event adds a comma, the end a "]".
  auto joins = [&](const Item& it, size_t open) {
    // For example, with joinBytes 20 and first data "{}", open is 3. A following 10-byte data
    // needs 3+1+10+1 = 15 and joins. A second one needs 14+1+10+1 = 26 and stops the run.
    return it.event && ev.batchable && it.event->batchable && it.event->channel == ev.channel &&
           it.event->name == ev.name && open + 1 + it.event->data.size() + 1 <= joinBytes;
  };
  // When nothing joins, the lone event keeps its data unwrapped.
  if (items_.empty() || !joins(items_.front(), 1 + ev.data.size())) return eventFrame(ev.channel, ev.name, ev.data);
  std::string data;
  data.reserve(std::min(joinBytes, bytes_ + ev.data.size()) + 2);
  data += '[';
  data += ev.data;
  while (!items_.empty() && joins(items_.front(), data.size())) {
    data += ',';
    data += items_.front().event->data;
    bytes_ -= items_.front().size();
    items_.pop_front();
  }
  data += ']';
  return eventFrame(ev.channel, ev.name, data);
}

void Outgoing::clear() {
  items_.clear();
  bytes_ = 0;
}

}  // namespace tsr::realtime
