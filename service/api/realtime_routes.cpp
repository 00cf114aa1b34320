// Signing private-channel subscriptions of the real-time channel.
#include "api/app.hpp"
#include "realtime/protocol.hpp"

namespace tsr::api {

void addRealtimeRoutes(Routes& r) {
  r.add("POST", "/realtime/channel-auth", Access::SignedIn, [](Call& c) {
    auto f = c.body();
    std::string channel = f.requireString("channelName", 200);
    std::string socketId = f.requireString("socketId", 64);
    f.finish();
    // The socket id format is checked before the channel, and a channel name that yields no
    // workspace is refused with 403.
    if (!realtime::validSocketId(socketId)) throw ApiError(400, "Invalid socketId");
    auto ws = realtime::workspaceOfChannel(channel);
    if (!ws) throw ApiError(403, "Unknown channel");
    if (!c.app.accounts.membership(*ws, c.user().id))
      throw ApiError(403, "You are not a member of this workspace", "NOT_A_MEMBER");
    // The grant is recorded with the caller's session before the signature, built from the hub's
    // key and secret, is returned.
    c.app.recordGrant({socketId, channel, c.user().id, c.session().id});
    auto auth = realtime::channelAuth(c.app.hub.appKey(), c.app.hub.appSecret(), socketId, channel);
    return http::Response::json(200, boost::json::object{{"auth", auth}});
  });
}

}  // namespace tsr::api
