// The only file that knows Beast and Asio: it turns connections into the
// service's own Request/Response values and WebSocket frames into hub calls.
#include "http/server.hpp"

#include <sys/resource.h>

#include <array>
#include <atomic>
#include <deque>
#include <filesystem>
#include <iostream>
#include <list>
#include <thread>

#include "core/ids.hpp"
#include "core/limits.hpp"
#include "http/server_pch.hpp"
#include "http/tcp_progress.hpp"
#include "realtime/outgoing.hpp"
#include "realtime/protocol.hpp"

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace ws = beast::websocket;
using tcp = net::ip::tcp;

namespace tsr::http {

namespace {

constexpr size_t kMaxBody = 1024 * 1024;
// An upload: the file and the rest of its form.
constexpr size_t kMaxUploadBody = tsr::limits::kUploadBytes + 64 * 1024;
constexpr auto kUploadTimeout = std::chrono::minutes(5);
constexpr size_t kMaxFrame = 64 * 1024;
// How long a keep-alive connection may wait for its next request.
constexpr auto kIdleTimeout = std::chrono::seconds(120);
// From a request's first byte to the end of its head, and then to the end of
// its body. A client that stops half-way is closed soon, not after minutes.
constexpr auto kHeadTimeout = std::chrono::seconds(10);
constexpr auto kBodyTimeout = std::chrono::seconds(30);
// A subscriber counts as stalled when it has not accepted a frame for the
// configured stall time (Settings::realtimeStallMs): its queue is dropped and it
// is asked to reconnect, and then catches up through /sync. Judging by time
// rather than size lets a healthy client that is merely behind (a burst of
// thousands of changes lands in the queue in one turn) keep its socket. The cap
// below only bounds the memory one subscriber can hold.
constexpr size_t kMaxQueuedBytes = 32 * 1024 * 1024;
// How much event data one frame joins. The writer gets one turn of the loop per
// frame, and while requests are answered a turn can take a second, so a frame
// should take in what a few requests wrote; a megabyte still parses in a few
// milliseconds on the client.
constexpr size_t kJoinBytes = 1024 * 1024;
// How long a closing WebSocket may take before its socket is simply closed: a
// peer that does not read would otherwise hold the close frame forever.
constexpr auto kCloseGrace = std::chrono::seconds(10);
// How long requests under way may take to finish once a stop was asked for.
// Past it, database work still running is interrupted and requests not yet
// started are refused.
constexpr auto kShutdownGrace = std::chrono::seconds(3);
// Pusher close codes 4200-4299 mean "reconnect now".
constexpr int kCloseReconnect = 4200;
constexpr int kCloseTooSlow = 4201;
// Descriptors kept free for the database, its journal, static files and logs.
constexpr long kReservedDescriptors = 32;

// Where an upload is written while it arrives; removed once it was answered,
// whatever the answer (the handler keeps its own copy of what it wants).
struct UploadFile {
  std::string path;
  void remove() {
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::remove(path, ec);
    path.clear();
  }
  ~UploadFile() { remove(); }
};

std::string uploadPath(const std::string& dataDir) {
  std::string dir = dataDir + "/imports";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir + "/" + newId("upload") + ".part";
}

Request toRequest(const bhttp::request<bhttp::string_body>& r, const tcp::endpoint& remote,
                  const std::string& bodyFile = {}) {
  Request req;
  req.bodyFile = bodyFile;
  req.method = std::string(r.method_string());
  std::string_view target = r.target();
  auto q = target.find('?');
  auto path = decodePath(target.substr(0, q));
  req.path = path ? *path : std::string("/\x01invalid");
  if (q != std::string_view::npos) req.query = parseQuery(target.substr(q + 1));
  for (auto& f : r) {
    std::string name(f.name_string());
    for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    req.headers.emplace_back(std::move(name), std::string(f.value()));
  }
  req.body = r.body();
  req.remoteAddress = remote.address().to_string();
  req.fromLoopback = remote.address().is_loopback();
  return req;
}

bhttp::response<bhttp::string_body> toBeast(Response&& res, unsigned version, bool keepAlive, bool head) {
  bhttp::response<bhttp::string_body> out{static_cast<bhttp::status>(res.status), version};
  for (auto& [k, v] : res.headers) out.insert(k, v);
  out.set(bhttp::field::server, "tessarind-service");
  out.keep_alive(keepAlive);
  out.body() = std::move(res.body);
  out.prepare_payload();
  if (head) out.body().clear();
  return out;
}

// One WebSocket connection as the hub sees it: frames are queued and written
// by one writer coroutine, so sends never overlap.
class WsConnection : public realtime::Connection, public std::enable_shared_from_this<WsConnection> {
 public:
  WsConnection(beast::tcp_stream&& stream, std::chrono::milliseconds stallAfter)
      : ws_(std::move(stream)),
        signal_(ws_.get_executor()),
        deadline_(ws_.get_executor()),
        stall_(ws_.get_executor()),
        stallAfter_(stallAfter) {
    signal_.expires_at(std::chrono::steady_clock::time_point::max());
  }
  ws::stream<beast::tcp_stream>& stream() { return ws_; }

  void send(std::string frame) override {
    if (closing_ || stopped_) return;
    queue_.push(std::move(frame));
    afterPush();
  }
  void sendEvent(std::shared_ptr<const realtime::Event> event) override {
    if (closing_ || stopped_) return;
    queue_.push(std::move(event));
    afterPush();
  }
  void close(int code, std::string reason) override { closeWithin(code, std::move(reason), kCloseGrace); }
  void stop() {
    stopped_ = true;
    signal_.cancel();
    deadline_.cancel();
    stall_.cancel();
  }
  // Ends the connection at once, without a closing handshake.
  void abort() {
    stop();
    beast::error_code ec;
    beast::get_lowest_layer(ws_).socket().close(ec);
  }

  net::awaitable<void> writer() {
    auto self = shared_from_this();
    beast::error_code ec;
    while (!stopped_) {
      if (queue_.empty()) {
        if (closing_) {
          co_await ws_.async_close(ws::close_reason(static_cast<ws::close_code>(closeCode_), closeReason_),
                                   net::redirect_error(net::use_awaitable, ec));
          co_return;
        }
        signal_.expires_at(std::chrono::steady_clock::time_point::max());
        co_await signal_.async_wait(net::redirect_error(net::use_awaitable, ec));
        continue;
      }
      std::string frame = queue_.next(kJoinBytes);
      writing_ = true;
      watchProgress();
      ws_.text(true);
      co_await ws_.async_write(net::buffer(frame), net::redirect_error(net::use_awaitable, ec));
      writing_ = false;
      ++written_;
      if (ec) co_return;
    }
  }

 private:
  void afterPush() {
    if (queue_.bytes() > kMaxQueuedBytes) {
      queue_.clear();
      close(kCloseTooSlow, "Too far behind; reconnect and catch up");
      return;
    }
    signal_.cancel();
  }
  // While frames wait, checks every stall time that the peer took some of them:
  // that the kernel saw more of the stream acknowledged, or, where it does not
  // tell, that a frame was written. A peer that stops reading lets its window
  // close and both stand still. Bytes rather than whole frames, so a slow reader
  // of large frames is not taken for a stalled one.
  void watchProgress() {
    if (watching_) return;
    watching_ = true;
    progressMark_ = progress();
    stall_.expires_after(stallAfter_);
    stall_.async_wait([weak = weak_from_this()](const beast::error_code& ec) {
      auto self = weak.lock();
      if (ec || !self) return;
      // Looked at after what is already queued on the loop: after a long
      // request, the write's own progress may be waiting there.
      net::post(self->stream().get_executor(), [weak] {
        if (auto self = weak.lock()) self->checkProgress();
      });
    });
  }
  void checkProgress() {
    watching_ = false;
    if (stopped_ || closing_ || !writing_) return;
    auto now = progress();
    if (now == progressMark_) return stalled();
    watchProgress();
  }
  std::pair<uint64_t, uint64_t> progress() {
    auto acked = bytesAcked(beast::get_lowest_layer(ws_).socket().native_handle());
    return {acked.value_or(0), written_};
  }
  void stalled() {
    if (closing_ || stopped_) return;
    std::cerr << "[realtime] a subscriber accepted nothing for " << stallAfter_.count() << " ms; its backlog is dropped"
              << std::endl;
    queue_.clear();
    // It reads nothing, so the close frame waits behind the write under way: if
    // that does not finish within another stall time either, the socket is closed.
    closeWithin(kCloseTooSlow, "Too far behind; reconnect and catch up", stallAfter_);
  }
  void closeWithin(int code, std::string reason, std::chrono::steady_clock::duration grace) {
    if (closing_ || stopped_) return;
    closing_ = true;
    closeCode_ = code;
    closeReason_ = std::move(reason);
    signal_.cancel();
    deadline_.expires_after(grace);
    deadline_.async_wait([weak = weak_from_this()](const beast::error_code& ec) {
      if (auto self = weak.lock(); self && !ec) self->abort();
    });
  }

  ws::stream<beast::tcp_stream> ws_;
  net::steady_timer signal_;
  net::steady_timer deadline_;
  net::steady_timer stall_;
  std::chrono::milliseconds stallAfter_;
  uint64_t written_ = 0;  // frames written
  std::pair<uint64_t, uint64_t> progressMark_;
  bool writing_ = false, watching_ = false;
  realtime::Outgoing queue_;
  bool closing_ = false, stopped_ = false;
  int closeCode_ = 1000;
  std::string closeReason_;
};

using Handler = std::function<Response(const Request&)>;
struct Server;

// An open connection of either port, registered for as long as it lives so
// the server can count connections, make room by ending idle ones, and end
// them all when it stops.
struct Slot {
  // Idle: waiting for a request. Reading: a request has begun but not all of it
  // has come. Busy: being answered. Idle and Reading ones may be ended to make room.
  enum class State { Busy, Idle, Reading, WebSocket };
  Slot(Server& server, std::string peer);
  ~Slot();
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
  void end() {
    if (ended) return;
    ended = true;
    if (ender) ender();
  }

  Server& server;
  std::string peer;  // the remote address
  State state = State::Busy;
  bool ended = false;
  std::function<void()> ender;  // closes the connection's socket
};

struct Server {
  Server(api::App& app, const StaticSite& site) : app(app), site(site) {}
  api::App& app;
  const StaticSite& site;
  size_t maxConnections = 1;
  size_t maxPerAddress = 1;
  bool stopping = false;
  // Set by the stop watcher's thread the moment a stop is asked for, so that it
  // is seen even while a long request holds this loop: the end of the grace, in
  // steady-clock ticks (0: no stop asked).
  std::atomic<std::chrono::steady_clock::rep> stopDeadline{0};
  std::list<Slot*> slots;  // oldest first
  // Last, so it goes first: destroying it ends the connections still open,
  // which unregister from `slots`.
  net::io_context ioc{1};

  bool pastGrace() const {
    auto d = stopDeadline.load();
    return d != 0 && std::chrono::steady_clock::now().time_since_epoch().count() >= d;
  }

  // Ends the oldest connection that `pick` allows and nobody is being answered
  // on: an idle keep-alive one first, else one whose request never finished.
  template <class Pick>
  bool makeRoom(Pick pick) {
    for (auto state : {Slot::State::Idle, Slot::State::Reading})
      for (Slot* s : slots)
        if (!s->ended && s->state == state && pick(*s)) {
          s->end();
          return true;
        }
    return false;
  }

  // Whether one more connection from `peer` may open. At its address's cap or
  // at the overall cap room is made as above; with none to end, no. One address
  // can thus never take every connection, and connections that send nothing,
  // or half a request, never lock anyone out.
  bool admit(const std::string& peer) {
    size_t live = 0, fromPeer = 0;
    for (Slot* s : slots) {
      if (s->ended) continue;
      ++live;
      if (s->peer == peer) ++fromPeer;
    }
    if (fromPeer >= maxPerAddress) {
      if (!makeRoom([&](const Slot& s) { return s.peer == peer; })) return false;
      --live;
    }
    return live < maxConnections || makeRoom([](const Slot&) { return true; });
  }
};

Slot::Slot(Server& server, std::string peer) : server(server), peer(std::move(peer)) { server.slots.push_back(this); }
Slot::~Slot() { server.slots.remove(this); }

net::awaitable<void> runWebSocket(Server& server, Slot& slot, beast::tcp_stream stream,
                                  bhttp::request<bhttp::string_body> req) {
  api::App& app = server.app;
  auto conn =
      std::make_shared<WsConnection>(std::move(stream), std::chrono::milliseconds(app.settings.realtimeStallMs));
  slot.state = Slot::State::WebSocket;
  slot.ender = [weak = std::weak_ptr<WsConnection>(conn)] {
    if (auto c = weak.lock()) c->abort();
  };
  auto& wss = conn->stream();
  beast::get_lowest_layer(wss).expires_never();
  wss.set_option(ws::stream_base::timeout::suggested(beast::role_type::server));
  wss.read_message_max(kMaxFrame);
  // A message goes out as one frame. Fragments would each need a turn of the loop,
  // and with requests being answered in between, a large frame of a burst would
  // then take seconds to leave.
  wss.auto_fragment(false);
  beast::error_code ec;
  co_await wss.async_accept(req, net::redirect_error(net::use_awaitable, ec));
  if (ec) co_return;
  net::co_spawn(wss.get_executor(), conn->writer(), net::detached);
  if (auto refusal = realtime::checkConnectTarget(req.target(), app.hub.appKey())) {
    conn->send(realtime::errorFrame(refusal->first, refusal->second));
    conn->close(refusal->first, refusal->second);
    co_return;
  }
  if (server.stopping) {
    conn->close(kCloseReconnect, "The service is shutting down");
    co_return;
  }
  std::string socketId = app.hub.open(conn);
  beast::flat_buffer buffer;
  for (;;) {
    co_await wss.async_read(buffer, net::redirect_error(net::use_awaitable, ec));
    if (ec) break;
    std::string text = beast::buffers_to_string(buffer.data());
    buffer.consume(buffer.size());
    try {
      app.hub.receive(socketId, text);
    } catch (const std::exception& e) {
      std::cerr << "[realtime] message failed: " << e.what() << std::endl;
    }
  }
  app.hub.closed(socketId);
  conn->stop();
}

net::awaitable<void> serveConnection(Server& server, tcp::socket socket, tcp::endpoint remote, Handler handler,
                                     bool realtime) {
  beast::tcp_stream stream(std::move(socket));
  Slot slot(server, remote.address().to_string());
  slot.ender = [&stream] {
    beast::error_code ignored;
    stream.socket().close(ignored);
  };
  beast::error_code ec;
  beast::flat_buffer buffer;
  size_t drainLimit = 4 * kMaxBody;
  for (;;) {
    if (buffer.size() == 0) {
      // Waiting for the first byte of the next request: the connection is idle
      // and may be ended to make room for another, or because the service stops.
      slot.state = Slot::State::Idle;
      if (server.stopping) break;
      stream.expires_after(kIdleTimeout);
      size_t n =
          co_await stream.async_read_some(buffer.prepare(16 * 1024), net::redirect_error(net::use_awaitable, ec));
      if (ec || slot.ended) break;
      buffer.commit(n);
    }
    slot.state = Slot::State::Reading;
    bhttp::request_parser<bhttp::string_body> parser;
    // The largest body any route takes; the head says which route it is, and
    // every other route is then held to kMaxBody.
    parser.body_limit(kMaxUploadBody);
    parser.header_limit(32 * 1024);
    stream.expires_after(kHeadTimeout);
    co_await bhttp::async_read_header(stream, buffer, parser, net::redirect_error(net::use_awaitable, ec));
    bool upload = false;
    UploadFile uploadFile;
    bhttp::request<bhttp::string_body> uploadHead;
    std::optional<Response> refused;
    if (!ec && !slot.ended) {
      upload = realtime && api::takesUpload(std::string(parser.get().method_string()),
                                            parser.get().target().substr(0, parser.get().target().find('?')));
      // Who sends an upload is known from its head: a refused one is answered before any of it is written.
      if (upload) refused = api::refuseUpload(server.app, toRequest(parser.get(), remote));
      if (refused) {
        // Its body is read and dropped after the answer, so the client hears it.
        drainLimit = kMaxUploadBody * 2;
      } else if (upload) {
        // An upload goes to a file as it arrives: a 50 MB file is never in memory.
        stream.expires_after(kUploadTimeout);
        bhttp::request_parser<bhttp::file_body> fileParser(std::move(parser));
        fileParser.body_limit(kMaxUploadBody);
        uploadFile.path = uploadPath(server.app.settings.dataDir);
        fileParser.get().body().open(uploadFile.path.c_str(), beast::file_mode::write_new, ec);
        if (!ec) co_await bhttp::async_read(stream, buffer, fileParser, net::redirect_error(net::use_awaitable, ec));
        auto message = fileParser.release();
        message.body().close();
        uploadHead = bhttp::request<bhttp::string_body>(std::move(message.base()));
      } else if (parser.content_length() && *parser.content_length() > kMaxBody) {
        ec = bhttp::error::body_limit;
      } else {
        parser.body_limit(kMaxBody);
        stream.expires_after(kBodyTimeout);
        co_await bhttp::async_read(stream, buffer, parser, net::redirect_error(net::use_awaitable, ec));
      }
    }
    slot.state = Slot::State::Busy;
    if (slot.ended) break;
    if (refused) {
      auto res = toBeast(std::move(*refused), parser.get().version(), false, false);
      co_await bhttp::async_write(stream, res, net::redirect_error(net::use_awaitable, ec));
      break;
    }
    if (ec == bhttp::error::end_of_stream) break;
    if (ec) {
      uploadFile.remove();  // nothing of a refused upload is kept
      if (ec == bhttp::error::body_limit) {
        std::string_view target = upload ? std::string_view() : std::string_view(parser.get().target());
        bool toUpload =
            upload || api::takesUpload(std::string(parser.get().method_string()), target.substr(0, target.find('?')));
        auto res =
            toBeast(Response::error(413, toUpload ? "The file is larger than 50 MB." : "Request body is too large",
                                    toUpload ? "FILE_TOO_LARGE" : ""),
                    11, false, false);
        co_await bhttp::async_write(stream, res, net::redirect_error(net::use_awaitable, ec));
        // The rest of a large upload is read and dropped, so the client hears the answer.
        if (toUpload) drainLimit = kMaxUploadBody * 2;
      } else if (ec != net::error::operation_aborted && ec != beast::error::timeout &&
                 ec != net::error::connection_reset && ec != net::error::eof) {
        auto res = toBeast(Response::error(400, "Malformed request"), 11, false, false);
        co_await bhttp::async_write(stream, res, net::redirect_error(net::use_awaitable, ec));
      }
      break;
    }
    auto req = upload ? std::move(uploadHead) : parser.release();
    if (realtime && ws::is_upgrade(req) && req.target().starts_with("/app/") && !server.stopping) {
      co_await runWebSocket(server, slot, std::move(stream), std::move(req));
      co_return;
    }
    Response res;
    try {
      // Past the grace a request not yet begun would only keep the stop waiting.
      res = (server.stopping && ws::is_upgrade(req)) || server.pastGrace()
                ? Response::error(503, "The service is shutting down")
                : handler(toRequest(req, remote, uploadFile.path));
    } catch (const std::exception& e) {
      std::cerr << "[http] " << req.target() << " failed: " << e.what() << std::endl;
      res = Response::error(500, "Internal error");
    }
    // Once a stop was asked for, the answer under way is the last one.
    bool keepAlive = req.keep_alive() && !server.stopping && !server.pastGrace();
    auto out = toBeast(std::move(res), req.version(), keepAlive, req.method() == bhttp::verb::head);
    co_await bhttp::async_write(stream, out, net::redirect_error(net::use_awaitable, ec));
    if (ec || !keepAlive || slot.ended) break;
  }
  if (slot.ended) co_return;
  stream.socket().shutdown(tcp::socket::shutdown_send, ec);
  // Drain what the peer still sends (the rest of a refused body, say) before closing:
  // closing with unread bytes makes the kernel reset the connection, and the peer then
  // loses the answer it was just sent.
  stream.expires_after(std::chrono::seconds(5));
  std::array<char, 16 * 1024> sink;
  for (std::size_t drained = 0; drained < drainLimit;) {
    drained += co_await stream.async_read_some(net::buffer(sink), net::redirect_error(net::use_awaitable, ec));
    if (ec || slot.ended) break;
  }
}

// Beyond the connection cap with nothing idle to end: a short answer, then close.
net::awaitable<void> refuse(tcp::socket socket) {
  beast::tcp_stream stream(std::move(socket));
  stream.expires_after(std::chrono::seconds(1));
  auto res = toBeast(Response::error(503, "Too many connections; try again shortly"), 11, false, false);
  beast::error_code ec;
  co_await bhttp::async_write(stream, res, net::redirect_error(net::use_awaitable, ec));
  stream.socket().shutdown(tcp::socket::shutdown_both, ec);
}

net::awaitable<void> listen(Server& server, tcp::acceptor& acceptor, Handler handler, bool realtime) {
  net::steady_timer pause(acceptor.get_executor());
  std::chrono::milliseconds backoff{0};
  while (!server.stopping) {
    beast::error_code ec;
    tcp::socket socket = co_await acceptor.async_accept(net::redirect_error(net::use_awaitable, ec));
    if (ec == net::error::operation_aborted || server.stopping) co_return;
    if (ec) {
      // Out of descriptors, most likely: the connection stays queued, so trying
      // again at once would only spin. Wait, longer each time, up to a second.
      backoff = std::clamp(backoff * 2, std::chrono::milliseconds(10), std::chrono::milliseconds(1000));
      pause.expires_after(backoff);
      co_await pause.async_wait(net::redirect_error(net::use_awaitable, ec));
      continue;
    }
    backoff = std::chrono::milliseconds(0);
    tcp::endpoint remote = socket.remote_endpoint(ec);
    if (ec) continue;  // the peer left before we looked
    socket.set_option(tcp::no_delay(true), ec);
    if (!server.admit(remote.address().to_string())) {
      net::co_spawn(acceptor.get_executor(), refuse(std::move(socket)), net::detached);
      continue;
    }
    net::co_spawn(acceptor.get_executor(), serveConnection(server, std::move(socket), remote, handler, realtime),
                  net::detached);
  }
}

// Runs the work requests handed over for later, on this loop like every
// request. It looks at least every quarter second, so it ends soon after a stop
// was asked for; work still waiting then is the caller's to resume at start.
net::awaitable<void> runDeferred(Server& server) {
  net::steady_timer wait(server.ioc);
  beast::error_code ec;
  while (!server.stopping) {
    auto latest = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
    auto next = server.app.deferred.nextDue();
    wait.expires_at(next ? std::min(*next, latest) : latest);
    co_await wait.async_wait(net::redirect_error(net::use_awaitable, ec));
    if (!server.stopping) server.app.deferred.runDue();
  }
}

// Stops accepting, tells every real-time client to reconnect later, lets the
// requests under way finish (idle connections are closed at once), and after a
// grace period closes whatever is left. The loop then runs out of work.
net::awaitable<void> shutDown(Server& server, std::vector<tcp::acceptor*> acceptors) {
  server.stopping = true;
  beast::error_code ec;
  for (auto* a : acceptors) a->close(ec);
  server.app.hub.closeAll(kCloseReconnect, "The service is shutting down");
  for (Slot* s : std::vector<Slot*>(server.slots.begin(), server.slots.end()))
    if (s->state == Slot::State::Idle) s->end();
  net::steady_timer tick(server.ioc);
  while (!server.slots.empty() && !server.pastGrace()) {
    tick.expires_after(std::chrono::milliseconds(20));
    co_await tick.async_wait(net::redirect_error(net::use_awaitable, ec));
  }
  for (Slot* s : std::vector<Slot*>(server.slots.begin(), server.slots.end())) s->end();
  // Ended connections unwind within a turn or two; anything still here is stuck.
  for (int i = 0; i < 50 && !server.slots.empty(); ++i) {
    tick.expires_after(std::chrono::milliseconds(20));
    co_await tick.async_wait(net::redirect_error(net::use_awaitable, ec));
  }
  if (!server.slots.empty()) server.ioc.stop();
}

// Watches for SIGTERM and SIGINT on a thread of its own. Handlers run on the
// server's one loop, so a long request (a large list, say) would otherwise keep
// the stop from even being noticed, and every request queued behind it would
// run in turn. The watcher marks the end of the grace at once, hands the stop
// to the loop, and once the grace is over interrupts the database work still
// running until the loop has ended.
class StopWatcher {
 public:
  StopWatcher(Server& server, std::function<void()> beginStop)
      : server_(server), beginStop_(std::move(beginStop)), signals_(watch_, SIGTERM, SIGINT), interrupter_(watch_) {
    signals_.async_wait([this](const beast::error_code& ec, int) {
      if (!ec) stopAsked();
    });
    thread_ = std::thread([this] { watch_.run(); });
  }
  // Once the server's loop has ended, and before the database closes.
  ~StopWatcher() {
    watch_.stop();
    thread_.join();
  }
  StopWatcher(const StopWatcher&) = delete;
  StopWatcher& operator=(const StopWatcher&) = delete;

 private:
  void stopAsked() {
    auto deadline = std::chrono::steady_clock::now() + kShutdownGrace;
    server_.stopDeadline.store(deadline.time_since_epoch().count());
    net::post(server_.ioc, beginStop_);
    interrupter_.expires_at(deadline);
    interrupter_.async_wait([this](const beast::error_code& ec) {
      if (!ec) interruptLongWork();
    });
  }
  // sqlite3_interrupt may be called from any thread; it ends the statement
  // under way (its transaction rolls back, so nothing half-written stays), and
  // the request answers 500. Repeated, as the loop may start another.
  void interruptLongWork() {
    if (server_.ioc.stopped()) return;
    sqlite3_interrupt(server_.app.db.handle());
    interrupter_.expires_after(std::chrono::milliseconds(20));
    interrupter_.async_wait([this](const beast::error_code& ec) {
      if (!ec) interruptLongWork();
    });
  }

  Server& server_;
  std::function<void()> beginStop_;
  net::io_context watch_{1};
  net::signal_set signals_;
  net::steady_timer interrupter_;
  std::thread thread_;
};

tcp::acceptor openAcceptor(net::io_context& ioc, int port) {
  tcp::endpoint ep(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
  tcp::acceptor a(ioc);
  a.open(ep.protocol());
  a.set_option(net::socket_base::reuse_address(true));
  a.bind(ep);
  a.listen(net::socket_base::max_listen_connections);
  return a;
}

// The configured cap, lowered so that connections can never use up the
// process's descriptors.
size_t connectionCap(int configured) {
  size_t cap = static_cast<size_t>(std::max(configured, 1));
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) {
    long usable = static_cast<long>(lim.rlim_cur) - kReservedDescriptors;
    cap = std::min(cap, static_cast<size_t>(std::max(usable, 1L)));
  }
  return cap;
}

}  // namespace

void runServer(api::App& app, const StaticSite& site) {
  Server server(app, site);
  server.maxConnections = connectionCap(app.settings.maxConnections);
  server.maxPerAddress =
      std::min(server.maxConnections, static_cast<size_t>(std::max(app.settings.maxConnectionsPerAddress, 1)));
  tcp::acceptor appAcceptor = openAcceptor(server.ioc, app.settings.appPort);
  tcp::acceptor apiAcceptor = openAcceptor(server.ioc, app.settings.apiPort);
  Handler appHandler = [&site](const Request& r) { return site.serve(r); };
  Handler apiHandler = [&app](const Request& r) {
    Response res = api::handleApi(app, r);
    if (app.settings.logRequests) {
      // Path and query only: bodies and headers may carry codes and credentials.
      std::string line = "[http] " + r.method + " " + r.path;
      for (size_t i = 0; i < r.query.size(); ++i) line += (i ? "&" : "?") + r.query[i].first + "=" + r.query[i].second;
      std::cout << line << " " << res.status << std::endl;
    }
    return res;
  };
  net::co_spawn(server.ioc, listen(server, appAcceptor, appHandler, false), net::detached);
  net::co_spawn(server.ioc, listen(server, apiAcceptor, apiHandler, true), net::detached);
  net::co_spawn(server.ioc, runDeferred(server), net::detached);
  std::cout << "[service] hosted copy on http://127.0.0.1:" << app.settings.appPort
            << ", API on http://127.0.0.1:" << app.settings.apiPort << " (at most " << server.maxConnections
            << " connections, " << server.maxPerAddress << " from one address)" << std::endl;
  {
    StopWatcher watcher(server, [&] {
      net::co_spawn(server.ioc, shutDown(server, {&appAcceptor, &apiAcceptor}), net::detached);
    });
    server.ioc.run();
  }
  // An interrupt can land after the last statement and would then cut short the
  // journal's write-back when the database closes; the next statement clears it.
  app.db.exec("SELECT 1");
  // The hub must not outlive the loop holding connections whose sockets belong to it.
  app.hub.closeAll(kCloseReconnect, "The service is shutting down");
}

}  // namespace tsr::http
