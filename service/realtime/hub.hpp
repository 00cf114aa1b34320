#pragma once
// Connections and channel subscriptions of the real-time server. The network
// layer hands frames in through receive() and gets frames out through each
// connection's send(); this class never touches a socket.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "realtime/outgoing.hpp"

namespace tsr::realtime {

class Connection {
 public:
  virtual ~Connection() = default;
  virtual void send(std::string frame) = 0;
  // A published event; a connection that queues may join it with its neighbours.
  virtual void sendEvent(std::shared_ptr<const Event> event);
  virtual void close(int code, std::string reason) = 0;
};

class Hub {
 public:
  Hub(std::string appKey, std::string appSecret);
  // Registers a new connection and sends it the handshake; returns its socket id.
  std::string open(std::shared_ptr<Connection> conn);
  void receive(const std::string& socketId, std::string_view text);
  void closed(const std::string& socketId);
  // Sends an event to every subscriber of the channel; returns how many got it.
  // `batchable`: the subscribers also read an array of this event's data, so
  // events that wait together for a subscriber may leave in one frame.
  size_t publish(const std::string& channel, std::string_view event, std::string_view dataJson, bool batchable = false);
  // Ends a connection's subscription to a channel whose access was withdrawn
  // (member removed, session ended): the client is told and disconnected.
  void revoke(const std::string& socketId, const std::string& channel);
  // Asks every connection to close with this code and forgets them all.
  void closeAll(int code, const std::string& reason);
  bool isOpen(const std::string& socketId) const { return conns_.count(socketId) > 0; }
  size_t connectionCount() const { return conns_.size(); }
  size_t subscriberCount(const std::string& channel) const {
    auto it = channels_.find(channel);
    return it == channels_.end() ? 0 : it->second.size();
  }
  const std::string& appKey() const { return key_; }
  const std::string& appSecret() const { return secret_; }

 private:
  struct Entry {
    std::shared_ptr<Connection> conn;
    std::set<std::string> channels;
  };
  std::string key_, secret_;
  std::map<std::string, Entry> conns_;
  std::map<std::string, std::set<std::string>> channels_;  // channel → socket ids
  uint64_t counter_ = 0;
};

}  // namespace tsr::realtime
