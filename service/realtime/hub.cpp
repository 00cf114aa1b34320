/*
 * Routes real-time traffic between connections and channels using two maps kept in step: conns_
 * maps a socket id to its connection and subscribed channels, and channels_ maps a channel to its
 * socket ids. open registers a connection, receive acts on its frames, and publish fans one shared
 * Event out to a channel. closed, revoke and closeAll each remove a socket from both maps and drop
 * any channel set left empty.
 */
#include "realtime/hub.hpp"

#include "core/crypto.hpp"
#include "realtime/protocol.hpp"

namespace tsr::realtime {

// The default renders a frame at once. A connection that overrides this can queue the shared Event
// instead, so batchable events can be joined.
void Connection::sendEvent(std::shared_ptr<const Event> event) {
  send(eventFrame(event->channel, event->name, event->data));
}

Hub::Hub(std::string appKey, std::string appSecret) : key_(std::move(appKey)), secret_(std::move(appSecret)) {}

std::string Hub::open(std::shared_ptr<Connection> conn) {
  // Socket ids look like "123.456"; the second half is random so ids are not guessable.
  std::string random = crypto::randomString(9, "0123456789");
  // For example, counter_ going to 1 with random "000000042" gives "1.43". The handshake is sent
  // before the connection is registered.
  std::string id = std::to_string(++counter_) + "." + std::to_string(std::stoull(random) + 1);
  conn->send(connectionEstablished(id, kActivityTimeoutSeconds));
  conns_[id] = Entry{std::move(conn), {}};
  return id;
}

void Hub::receive(const std::string& socketId, std::string_view text) {
  auto it = conns_.find(socketId);
  if (it == conns_.end()) return;
  auto& entry = it->second;
  auto msg = parseClientMessage(text);
  // A malformed frame gets an error with a null code and the connection stays open.
  if (!msg) {
    entry.conn->send(errorFrame(std::nullopt, "Malformed message"));
    return;
  }
  if (msg->event == "pusher:ping") {
    entry.conn->send(pong());
  } else if (msg->event == "pusher:pong") {
    // keep-alive answer; nothing to do
  } else if (msg->event == "pusher:subscribe") {
    const std::string& ch = msg->channel;
    // The checks run in order, each with its own status: name validity 400, "private-" prefix 403,
    // signature 401.
    if (!validChannelName(ch)) {
      entry.conn->send(subscriptionError(ch, "Invalid channel name", 400));
      return;
    }
    // Every channel of this service is private: a subscription needs a valid signature.
    if (ch.rfind("private-", 0) != 0) {
      entry.conn->send(subscriptionError(ch, "Only private channels are available", 403));
      return;
    }
    if (!verifyChannelAuth(key_, secret_, socketId, ch, msg->auth)) {
      entry.conn->send(subscriptionError(ch, "Invalid signature", 401));
      return;
    }
    // Both containers are sets, so subscribing twice to one channel leaves one entry and sends a
    // second success.
    entry.channels.insert(ch);
    channels_[ch].insert(socketId);
    entry.conn->send(subscriptionSucceeded(ch));
  } else if (msg->event == "pusher:unsubscribe") {
    // No reply is sent, and a channel never subscribed is a no-op.
    entry.channels.erase(msg->channel);
    auto c = channels_.find(msg->channel);
    if (c != channels_.end()) {
      c->second.erase(socketId);
      if (c->second.empty()) channels_.erase(c);
    }
  } else if (msg->event.rfind("client-", 0) == 0) {
    entry.conn->send(errorFrame(4301, "Client events are not enabled"));
  } else {
    entry.conn->send(errorFrame(std::nullopt, "Unknown event " + msg->event));
  }
}

void Hub::closed(const std::string& socketId) {
  auto it = conns_.find(socketId);
  if (it == conns_.end()) return;
  for (auto& ch : it->second.channels) {
    auto c = channels_.find(ch);
    if (c == channels_.end()) continue;
    c->second.erase(socketId);
    if (c->second.empty()) channels_.erase(c);
  }
  conns_.erase(it);
}

void Hub::revoke(const std::string& socketId, const std::string& channel) {
  auto it = conns_.find(socketId);
  if (it == conns_.end()) return;
  it->second.channels.erase(channel);
  auto c = channels_.find(channel);
  if (c != channels_.end()) {
    c->second.erase(socketId);
    if (c->second.empty()) channels_.erase(c);
  }
  // The channel is removed first, so no later publish reaches the socket. The socket itself stays
  // in conns_ until closed() is called.
  it->second.conn->send(errorFrame(4009, "Access to " + channel + " was withdrawn"));
  it->second.conn->close(4009, "Access withdrawn");
}

void Hub::closeAll(int code, const std::string& reason) {
  // The maps are moved out and cleared before any close(), so a close() that re-enters closed()
  // finds nothing and returns.
  auto conns = std::move(conns_);
  conns_.clear();
  channels_.clear();
  for (auto& [id, entry] : conns) entry.conn->close(code, reason);
}

// One Event is built and shared by every subscriber. Ids with no connection entry are skipped, and
// the count is of connections handed the event, not of frames written.
size_t Hub::publish(const std::string& channel, std::string_view event, std::string_view dataJson, bool batchable) {
  auto c = channels_.find(channel);
  if (c == channels_.end()) return 0;
  auto shared = std::make_shared<const Event>(Event{channel, std::string(event), std::string(dataJson), batchable});
  size_t n = 0;
  for (auto& id : c->second) {
    auto it = conns_.find(id);
    if (it == conns_.end()) continue;
    it->second.conn->sendEvent(shared);
    ++n;
  }
  return n;
}

}  // namespace tsr::realtime
