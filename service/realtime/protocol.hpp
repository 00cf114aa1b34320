#pragma once
// Pusher Channels protocol 7: message framing and the private-channel
// signature, as pure functions.
#include <optional>
#include <string>
#include <string_view>

namespace tsr::realtime {

inline constexpr int kProtocolVersion = 7;
inline constexpr int kActivityTimeoutSeconds = 120;

// The hex HMAC-SHA256 of "socketId:channel" under the app secret.
std::string signChannel(std::string_view secret, std::string_view socketId, std::string_view channel);
// The `auth` value a client presents: "key:signature".
std::string channelAuth(std::string_view key, std::string_view secret, std::string_view socketId,
                        std::string_view channel);
bool verifyChannelAuth(std::string_view key, std::string_view secret, std::string_view socketId,
                       std::string_view channel, std::string_view auth);
bool validSocketId(std::string_view socketId);  // "digits.digits"
bool validChannelName(std::string_view channel);
// "private-workspace-<id>" → id
std::optional<std::string> workspaceOfChannel(std::string_view channel);

struct ClientMessage {
  std::string event;
  std::string channel;  // from data.channel (subscribe/unsubscribe) or the top level
  std::string auth;     // data.auth
};
// nullopt when the text is not a JSON object with a text "event".
std::optional<ClientMessage> parseClientMessage(std::string_view text);

// Server → client frames. `data` of most events is itself JSON text.
std::string connectionEstablished(std::string_view socketId, int activityTimeout);
std::string pong();
std::string subscriptionSucceeded(std::string_view channel);
std::string subscriptionError(std::string_view channel, std::string_view error, int status);
std::string errorFrame(std::optional<int> code, std::string_view message);
std::string eventFrame(std::string_view channel, std::string_view event, std::string_view dataJson);

// Checks the query of "/app/<key>?protocol=7…": nullopt when acceptable, else
// an (error code, message) pair to send before closing.
std::optional<std::pair<int, std::string>> checkConnectTarget(std::string_view target, std::string_view appKey);

}  // namespace tsr::realtime
