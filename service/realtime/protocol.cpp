/*
 * Builds and checks the real-time wire format. It signs socket:channel pairs with HMAC-SHA256,
 * validates socket ids and channel names, parses client frames into a ClientMessage, builds the
 * server frames, and checks the connect path and protocol version.
 */
#include "realtime/protocol.hpp"

#include <boost/json.hpp>

#include "core/crypto.hpp"
#include "http/message.hpp"

namespace json = boost::json;

namespace tsr::realtime {

// Signs "socketId:channel" and returns the digest as hex. For example, socket "1.43" and channel
// "private-workspace-w1" sign "1.43:private-workspace-w1".
std::string signChannel(std::string_view secret, std::string_view socketId, std::string_view channel) {
  std::string msg(socketId);
  msg += ':';
  msg += channel;
  return crypto::hex(crypto::hmacSha256(secret, msg));
}

std::string channelAuth(std::string_view key, std::string_view secret, std::string_view socketId,
                        std::string_view channel) {
  return std::string(key) + ":" + signChannel(secret, socketId, channel);
}

bool verifyChannelAuth(std::string_view key, std::string_view secret, std::string_view socketId,
                       std::string_view channel, std::string_view auth) {
  // The whole "key:signature" string is compared in constant time, so a wrong key fails the same
  // way a wrong signature does.
  return crypto::constantTimeEqual(channelAuth(key, secret, socketId, channel), auth);
}

// Accepts digits around exactly one dot that is neither first nor last, at most 40 characters
// long. "1.43" passes; ".5", "5." and "1.2.3" fail.
bool validSocketId(std::string_view s) {
  auto dot = s.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 >= s.size() || s.size() > 40) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (i != dot && (s[i] < '0' || s[i] > '9')) return false;
  return true;
}

bool validChannelName(std::string_view c) {
  // Accepts 1 to 164 characters from the allowed set.
  if (c.empty() || c.size() > 164) return false;
  for (char ch : c) {
    bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
              ch == '-' || ch == '=' || ch == '@' || ch == ',' || ch == '.' || ch == ';';
    if (!ok) return false;
  }
  return true;
}

std::optional<std::string> workspaceOfChannel(std::string_view channel) {
  constexpr std::string_view prefix = "private-workspace-";
  // "private-workspace-w1" gives "w1". The bare prefix, or an invalid name, gives nullopt.
  if (!validChannelName(channel) || channel.substr(0, prefix.size()) != prefix || channel.size() == prefix.size())
    return std::nullopt;
  return std::string(channel.substr(prefix.size()));
}

// Returns nullopt only when the text is not a JSON object or has no string "event". data may be an
// object or a string holding JSON; a string that does not parse is ignored. A channel inside data
// overrides the top-level one.
std::optional<ClientMessage> parseClientMessage(std::string_view text) {
  json::error_code ec;
  auto v = json::parse(text, ec);
  if (ec || !v.is_object()) return std::nullopt;
  auto& o = v.as_object();
  auto ev = o.if_contains("event");
  if (!ev || !ev->is_string()) return std::nullopt;
  ClientMessage m;
  m.event = std::string(ev->as_string());
  if (auto ch = o.if_contains("channel"); ch && ch->is_string()) m.channel = std::string(ch->as_string());
  const json::value* data = o.if_contains("data");
  json::value parsed;
  if (data && data->is_string()) {
    parsed = json::parse(data->as_string(), ec);
    if (!ec) data = &parsed;
  }
  if (data && data->is_object()) {
    auto& d = data->as_object();
    if (auto ch = d.if_contains("channel"); ch && ch->is_string()) m.channel = std::string(ch->as_string());
    if (auto a = d.if_contains("auth"); a && a->is_string()) m.auth = std::string(a->as_string());
  }
  return m;
}

static std::string frame(std::string_view event, std::optional<std::string_view> channel, const json::value& data) {
  json::object o;
  o["event"] = event;
  if (channel) o["channel"] = *channel;
  o["data"] = data;
  return json::serialize(o);
}

std::string connectionEstablished(std::string_view socketId, int activityTimeout) {
  json::object d{{"socket_id", socketId}, {"activity_timeout", activityTimeout}};
  // The handshake, pong and subscription-success frames carry their data as a JSON string holding
  // serialized JSON, while subscriptionError and errorFrame embed an object.
  return frame("pusher:connection_established", std::nullopt, json::string(json::serialize(d)));
}

std::string pong() { return frame("pusher:pong", std::nullopt, json::string("{}")); }

std::string subscriptionSucceeded(std::string_view channel) {
  return frame("pusher_internal:subscription_succeeded", channel, json::string("{}"));
}

std::string subscriptionError(std::string_view channel, std::string_view error, int status) {
  json::object d{{"type", "AuthError"}, {"error", error}, {"status", status}};
  return frame("pusher:subscription_error", channel, d);
}

std::string errorFrame(std::optional<int> code, std::string_view message) {
  json::object d{{"code", code ? json::value(*code) : json::value(nullptr)}, {"message", message}};
  return frame("pusher:error", std::nullopt, d);
}

std::string eventFrame(std::string_view channel, std::string_view event, std::string_view dataJson) {
  // The published data text is wrapped as a JSON string, so the client receives it string-encoded.
  return frame(event, channel, json::string(dataJson));
}

// Returns nullopt when the target is acceptable, else a close code and reason. The path must be
// exactly "/app/<appKey>". The first "protocol" parameter decides: it must equal kProtocolVersion
// in decimal, otherwise 4007. A target with no protocol parameter also gets 4007.
std::optional<std::pair<int, std::string>> checkConnectTarget(std::string_view target, std::string_view appKey) {
  auto q = target.find('?');
  std::string_view path = target.substr(0, q);
  constexpr std::string_view prefix = "/app/";
  if (path.substr(0, prefix.size()) != prefix) return std::pair{4001, std::string("Unknown path")};
  if (path.substr(prefix.size()) != appKey)
    return std::pair{4001, "App key " + std::string(path.substr(prefix.size())) + " does not exist"};
  auto params = http::parseQuery(q == std::string_view::npos ? "" : target.substr(q + 1));
  for (auto& [k, v] : params) {
    if (k == "protocol") {
      if (v == std::to_string(kProtocolVersion)) return std::nullopt;
      return std::pair{4007, "Unsupported protocol version " + v};
    }
  }
  return std::pair{4007, std::string("No protocol version given")};
}

}  // namespace tsr::realtime
