/*
 * Tests the realtime layer from the wire inward. It checks channel signatures and their
 * verification, socket-id and workspace-channel names, the connect URL, and how client frames are
 * parsed and server frames built. It then checks the Hub, which combines these over a fake
 * connection, and the Outgoing queue, which merges runs of events. Hub tests drive it only through
 * open, receive, publish, revoke and closed, and they read results back from the frames the fake
 * connection recorded. A subscription can only be signed after open has returned the socket id it
 * is bound to.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "realtime/hub.hpp"
#include "realtime/outgoing.hpp"
#include "realtime/protocol.hpp"

namespace json = boost::json;
using namespace tsr::realtime;

namespace {

TEST(Signature, MatchesTheHmacOfSocketAndChannel) {
  // HMAC-SHA256("secret", "1234.1234:private-foobar"), as computed by any HMAC tool.
  EXPECT_EQ(signChannel("7ada5a610fc98c20e325", "1234.1234", "private-foobar"),
            "58df8b0c36d6982b82c3ecf6b4662e34fe8c25bba48f5369f135bf843651c3a4");
  // channelAuth returns the app key, a colon and the same signature, as the next line expects.
  auto auth = channelAuth("271c8979086df088d0c2", "7ada5a610fc98c20e325", "1234.1234", "private-foobar");
  EXPECT_EQ(auth, "271c8979086df088d0c2:58df8b0c36d6982b82c3ecf6b4662e34fe8c25bba48f5369f135bf843651c3a4");
  EXPECT_TRUE(verifyChannelAuth("271c8979086df088d0c2", "7ada5a610fc98c20e325", "1234.1234", "private-foobar", auth));
  struct Case {
    const char* socket;
    const char* channel;
    const char* secret;
  };
  // Each case changes exactly one of socket id, channel or secret from the signed values, so any
  // single change must make verification fail.
  const Case others[] = {{"1234.1235", "private-foobar", "7ada5a610fc98c20e325"},
                         {"1234.1234", "private-foobaz", "7ada5a610fc98c20e325"},
                         {"1234.1234", "private-foobar", "another-secret"}};
  for (auto& c : others) EXPECT_FALSE(verifyChannelAuth("271c8979086df088d0c2", c.secret, c.socket, c.channel, auth));
}

// A socket id passes only as two runs of digits joined by one dot. The rejected list covers an
// empty id, a missing side, letters, a second dot and trailing space.
TEST(Names, SocketIdsAndWorkspaceChannels) {
  for (auto s : {"1.2", "123.456789"}) EXPECT_TRUE(validSocketId(s)) << s;
  for (auto s : {"", "1", ".2", "1.", "a.b", "1.2.3", "1.2 "}) EXPECT_FALSE(validSocketId(s)) << s;
  // The workspace id is whatever follows "private-workspace-". An empty suffix, no "private-"
  // prefix, a "presence-" prefix or a space in the id all yield no value.
  EXPECT_EQ(workspaceOfChannel("private-workspace-ws_1"), "ws_1");
  for (auto c : {"private-workspace-", "workspace-ws_1", "presence-workspace-ws_1", "private-workspace-a b"})
    EXPECT_FALSE(workspaceOfChannel(c)) << c;
}

// checkConnectTarget returns nothing when the target passes, and otherwise a pair whose first
// member is the close code. Query parameters may come in any order. A wrong app key gives 4001,
// and a missing or other protocol version gives 4007.
TEST(Connect, RequiresTheAppKeyAndProtocol7) {
  struct Case {
    const char* target;
    std::optional<int> code;
  };
  const Case cases[] = {{"/app/KEY?protocol=7&client=js&version=8.4.0", std::nullopt},
                        {"/app/KEY?client=js&protocol=7", std::nullopt},
                        {"/app/OTHER?protocol=7", 4001},
                        {"/app/KEY?protocol=6", 4007},
                        {"/app/KEY", 4007}};
  for (auto& c : cases) {
    auto r = checkConnectTarget(c.target, "KEY");
    // Reduces the result to its code alone, so a pass and a refusal compare in one expression.
    EXPECT_EQ(r ? std::optional<int>(r->first) : std::nullopt, c.code) << c.target;
  }
}

// data may be a nested object or a string holding JSON, and both yield the same fields. Input that
// is not a JSON object, or whose event is missing or not a string, returns nothing.
TEST(Framing, ParsesClientMessagesWithObjectOrTextData) {
  auto m = parseClientMessage(R"({"event":"pusher:subscribe","data":{"channel":"private-a","auth":"k:s"}})");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->event, "pusher:subscribe");
  EXPECT_EQ(m->channel, "private-a");
  EXPECT_EQ(m->auth, "k:s");
  auto t = parseClientMessage(R"({"event":"pusher:subscribe","data":"{\"channel\":\"private-b\"}"})");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->channel, "private-b");
  for (auto bad : {"", "[]", "{\"data\":{}}", "{\"event\":3}", "not json"})
    EXPECT_FALSE(parseClientMessage(bad)) << bad;
}

// Server frames carry data as a JSON string, so it is parsed a second time. eventFrame passes the
// given data text through unchanged.
TEST(Framing, ServerFramesCarryDataAsJsonText) {
  auto hello = json::parse(connectionEstablished("1.2", 120)).as_object();
  EXPECT_EQ(hello["event"].as_string(), "pusher:connection_established");
  auto data = json::parse(hello["data"].as_string()).as_object();
  EXPECT_EQ(data["socket_id"].as_string(), "1.2");
  EXPECT_EQ(data["activity_timeout"].as_int64(), 120);
  auto ev = json::parse(eventFrame("private-workspace-w", "sync-event", R"({"logId":3})")).as_object();
  EXPECT_EQ(ev["channel"].as_string(), "private-workspace-w");
  EXPECT_EQ(ev["data"].as_string(), R"({"logId":3})");
}

// Records every frame sent and the last close code, where 0 means close was never called.
// lastEvent parses the newest frame's event name and returns empty when nothing was sent.
struct FakeConnection : Connection {
  std::vector<std::string> frames;
  int closedWith = 0;
  void send(std::string f) override { frames.push_back(std::move(f)); }
  void close(int code, std::string) override { closedWith = code; }
  std::string lastEvent() const {
    return frames.empty() ? "" : std::string(json::parse(frames.back()).at("event").as_string());
  }
};

// Builds a subscribe frame with data as a nested object, one of the shapes parseClientMessage
// accepts.
std::string subscribe(const std::string& channel, const std::string& auth) {
  return json::serialize(json::object{{"event", "pusher:subscribe"}, {"data", {{"channel", channel}, {"auth", auth}}}});
}

TEST(Hub, DeliversEventsOnlyToSignedSubscribers) {
  Hub hub("KEY", "SECRET");
  auto a = std::make_shared<FakeConnection>();
  auto b = std::make_shared<FakeConnection>();
  std::string ida = hub.open(a), idb = hub.open(b);
  EXPECT_NE(ida, idb);
  EXPECT_EQ(a->lastEvent(), "pusher:connection_established");
  const std::string ch = "private-workspace-w1";

  // The signature uses the hub's own key and secret and the id that open returned for a.
  hub.receive(ida, subscribe(ch, channelAuth("KEY", "SECRET", ida, ch)));
  EXPECT_EQ(a->lastEvent(), "pusher_internal:subscription_succeeded");
  // b replays a's signature: it was made for another socket.
  hub.receive(idb, subscribe(ch, channelAuth("KEY", "SECRET", ida, ch)));
  EXPECT_EQ(b->lastEvent(), "pusher:subscription_error");
  // A subscription with no signature, to a channel outside the private form, is refused as well.
  hub.receive(idb, subscribe("public-news", ""));
  EXPECT_EQ(b->lastEvent(), "pusher:subscription_error");

  // publish returns how many connections the event reached; only a is subscribed.
  EXPECT_EQ(hub.publish(ch, "sync-event", "{}"), 1u);
  EXPECT_EQ(a->lastEvent(), "sync-event");

  hub.receive(ida, R"({"event":"pusher:ping","data":{}})");
  EXPECT_EQ(a->lastEvent(), "pusher:pong");
  // A client event is answered with an error frame and is not relayed.
  hub.receive(ida, R"({"event":"client-hello","channel":"private-workspace-w1","data":{}})");
  EXPECT_EQ(a->lastEvent(), "pusher:error");
  hub.receive(ida, "garbage");
  EXPECT_EQ(a->lastEvent(), "pusher:error");

  hub.receive(ida, json::serialize(json::object{{"event", "pusher:unsubscribe"}, {"data", {{"channel", ch}}}}));
  EXPECT_EQ(hub.publish(ch, "sync-event", "{}"), 0u);

  // a subscribes again and then closes. closed must drop both the subscription and the connection,
  // so only b is still counted.
  hub.receive(ida, subscribe(ch, channelAuth("KEY", "SECRET", ida, ch)));
  hub.closed(ida);
  EXPECT_EQ(hub.publish(ch, "sync-event", "{}"), 0u) << "a closed connection gets nothing";
  EXPECT_EQ(hub.connectionCount(), 1u);
}

// A queue's frames as (event, data) pairs, with joined data parsed back.
std::vector<std::pair<std::string, json::value>> drain(Outgoing& q, size_t joinBytes) {
  std::vector<std::pair<std::string, json::value>> out;
  while (!q.empty()) {
    auto f = json::parse(q.next(joinBytes)).as_object();
    json::value data = f.at("data").is_string() ? json::parse(f.at("data").as_string()) : f.at("data");
    out.emplace_back(std::string(f.at("event").as_string()), std::move(data));
  }
  return out;
}

// Each event's data is {"logId":N}, batchable by default, under the name "sync-event" unless
// another is given.
std::shared_ptr<const Event> change(const std::string& channel, int logId, bool batchable = true,
                                    const std::string& name = "sync-event") {
  return std::make_shared<const Event>(Event{channel, name, R"({"logId":)" + std::to_string(logId) + "}", batchable});
}

// Events join only while they are consecutive and share channel and event name, and each is
// batchable. Trace: 1–3 join; the pong breaks the run; 4 is alone because 5 is on channel b; 5 is
// alone because 6 is not batchable; 6 is alone; 7 and 8 join. That gives six frames.
TEST(Outgoing, JoinsARunOfEventsOfOneChannelIntoArraysInOrder) {
  Outgoing q;
  q.push(change("private-workspace-a", 1));
  q.push(change("private-workspace-a", 2));
  q.push(change("private-workspace-a", 3));
  q.push(pong());  // a frame of its own keeps its place
  q.push(change("private-workspace-a", 4));
  q.push(change("private-workspace-b", 5));         // another channel
  q.push(change("private-workspace-b", 6, false));  // not batchable
  q.push(change("private-workspace-b", 7, true, "other-event"));
  q.push(change("private-workspace-b", 8, true, "other-event"));
  EXPECT_GT(q.bytes(), 0u);
  auto frames = drain(q, 64 * 1024);
  EXPECT_EQ(q.bytes(), 0u);
  ASSERT_EQ(frames.size(), 6u);
  EXPECT_EQ(frames[0].second, json::parse(R"([{"logId":1},{"logId":2},{"logId":3}])"));
  EXPECT_EQ(frames[1].first, "pusher:pong");
  // A lone event keeps the shape it was published in.
  EXPECT_EQ(frames[2].second, json::parse(R"({"logId":4})"));
  EXPECT_EQ(frames[3].second, json::parse(R"({"logId":5})"));
  EXPECT_EQ(frames[4].second, json::parse(R"({"logId":6})"));
  EXPECT_EQ(frames[5].first, "other-event");
  EXPECT_EQ(frames[5].second, json::parse(R"([{"logId":7},{"logId":8}])"));
}

// A joined array must serialize within joinBytes, and the 1000 logIds must come out 1..1000 in
// order. Each item is roughly 12–15 bytes, so about 300 fit in 4 KiB and a few frames carry the
// burst.
TEST(Outgoing, AJoinedFrameStaysWithinItsSizeAndNothingIsLost) {
  Outgoing q;
  const int n = 1000;
  for (int i = 1; i <= n; ++i) q.push(change("private-workspace-a", i));
  const size_t joinBytes = 4 * 1024;
  int expected = 1;
  size_t frames = 0;
  while (!q.empty()) {
    std::string frame = q.next(joinBytes);
    auto data = json::parse(json::parse(frame).at("data").as_string());
    EXPECT_LE(json::serialize(data).size(), joinBytes);
    for (auto& ev : data.as_array()) EXPECT_EQ(ev.at("logId").as_int64(), expected++);
    ++frames;
  }
  EXPECT_EQ(expected, n + 1);
  EXPECT_LT(frames, 10u) << "a burst leaves in a few frames";
  EXPECT_EQ(q.bytes(), 0u);
}

// revoke sends a an error frame and closes it with 4009. b keeps both its connection and its
// subscription, so publish still reaches one.
TEST(Hub, WithdrawnAccessEndsTheSubscriptionAndTheConnection) {
  Hub hub("KEY", "SECRET");
  auto a = std::make_shared<FakeConnection>();
  auto b = std::make_shared<FakeConnection>();
  std::string ida = hub.open(a), idb = hub.open(b);
  const std::string ch = "private-workspace-w1";
  hub.receive(ida, subscribe(ch, channelAuth("KEY", "SECRET", ida, ch)));
  hub.receive(idb, subscribe(ch, channelAuth("KEY", "SECRET", idb, ch)));
  hub.revoke(ida, ch);
  EXPECT_EQ(a->lastEvent(), "pusher:error");
  EXPECT_EQ(a->closedWith, 4009);
  EXPECT_EQ(b->closedWith, 0);
  EXPECT_EQ(hub.publish(ch, "sync-event", "{}"), 1u) << "only the other subscriber is left";
}

}  // namespace
