// The only file that knows Beast and Asio: it turns connections into the
// service's own Request/Response values and WebSocket frames into hub calls.
#include "http/server.hpp"

#include <array>
#include <deque>
#include <iostream>

#include "http/server_pch.hpp"
#include "realtime/protocol.hpp"

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace ws = beast::websocket;
using tcp = net::ip::tcp;

namespace tsr::http {

namespace {

constexpr size_t kMaxBody = 1024 * 1024;
constexpr size_t kMaxFrame = 64 * 1024;

Request toRequest(const bhttp::request<bhttp::string_body>& r, const tcp::endpoint& remote) {
  Request req;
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
  explicit WsConnection(beast::tcp_stream&& stream)
      : ws_(std::move(stream)), signal_(ws_.get_executor()) {
    signal_.expires_at(std::chrono::steady_clock::time_point::max());
  }
  ws::stream<beast::tcp_stream>& stream() { return ws_; }

  void send(std::string frame) override {
    if (closing_) return;
    queue_.push_back(std::move(frame));
    signal_.cancel();
  }
  void close(int code, std::string reason) override {
    if (closing_) return;
    closing_ = true;
    closeCode_ = code;
    closeReason_ = std::move(reason);
    signal_.cancel();
  }
  void stop() {
    stopped_ = true;
    signal_.cancel();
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
      std::string frame = std::move(queue_.front());
      queue_.pop_front();
      ws_.text(true);
      co_await ws_.async_write(net::buffer(frame), net::redirect_error(net::use_awaitable, ec));
      if (ec) co_return;
    }
  }

 private:
  ws::stream<beast::tcp_stream> ws_;
  net::steady_timer signal_;
  std::deque<std::string> queue_;
  bool closing_ = false, stopped_ = false;
  int closeCode_ = 1000;
  std::string closeReason_;
};

net::awaitable<void> runWebSocket(beast::tcp_stream stream, bhttp::request<bhttp::string_body> req, api::App& app) {
  auto conn = std::make_shared<WsConnection>(std::move(stream));
  auto& wss = conn->stream();
  beast::get_lowest_layer(wss).expires_never();
  wss.set_option(ws::stream_base::timeout::suggested(beast::role_type::server));
  wss.read_message_max(kMaxFrame);
  beast::error_code ec;
  co_await wss.async_accept(req, net::redirect_error(net::use_awaitable, ec));
  if (ec) co_return;
  net::co_spawn(wss.get_executor(), conn->writer(), net::detached);
  if (auto refusal = realtime::checkConnectTarget(req.target(), app.hub.appKey())) {
    conn->send(realtime::errorFrame(refusal->first, refusal->second));
    conn->close(refusal->first, refusal->second);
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

using Handler = std::function<Response(const Request&)>;

net::awaitable<void> serveConnection(tcp::socket socket, Handler handler, api::App* realtimeApp) {
  beast::tcp_stream stream(std::move(socket));
  beast::error_code ec;
  tcp::endpoint remote = stream.socket().remote_endpoint(ec);
  if (ec) co_return;  // the peer left before we looked
  beast::flat_buffer buffer;
  for (;;) {
    stream.expires_after(std::chrono::seconds(120));
    bhttp::request_parser<bhttp::string_body> parser;
    parser.body_limit(kMaxBody);
    parser.header_limit(32 * 1024);
    co_await bhttp::async_read(stream, buffer, parser, net::redirect_error(net::use_awaitable, ec));
    if (ec == bhttp::error::end_of_stream) break;
    if (ec) {
      if (ec == bhttp::error::body_limit) {
        auto res = toBeast(Response::error(413, "Request body is too large"), 11, false, false);
        co_await bhttp::async_write(stream, res, net::redirect_error(net::use_awaitable, ec));
      } else if (ec != net::error::operation_aborted && ec != beast::error::timeout &&
                 ec != net::error::connection_reset && ec != net::error::eof) {
        auto res = toBeast(Response::error(400, "Malformed request"), 11, false, false);
        co_await bhttp::async_write(stream, res, net::redirect_error(net::use_awaitable, ec));
      }
      break;
    }
    auto req = parser.release();
    if (realtimeApp && ws::is_upgrade(req) && req.target().starts_with("/app/")) {
      co_await runWebSocket(std::move(stream), std::move(req), *realtimeApp);
      co_return;
    }
    Response res;
    try {
      res = handler(toRequest(req, remote));
    } catch (const std::exception& e) {
      std::cerr << "[http] " << req.target() << " failed: " << e.what() << std::endl;
      res = Response::error(500, "Internal error");
    }
    bool keepAlive = req.keep_alive();
    auto out = toBeast(std::move(res), req.version(), keepAlive, req.method() == bhttp::verb::head);
    co_await bhttp::async_write(stream, out, net::redirect_error(net::use_awaitable, ec));
    if (ec || !keepAlive) break;
  }
  stream.socket().shutdown(tcp::socket::shutdown_send, ec);
  // Drain what the peer still sends (the rest of a refused body, say) before closing:
  // closing with unread bytes makes the kernel reset the connection, and the peer then
  // loses the answer it was just sent.
  stream.expires_after(std::chrono::seconds(5));
  std::array<char, 16 * 1024> sink;
  for (std::size_t drained = 0; drained < 4 * kMaxBody;) {
    drained += co_await stream.async_read_some(net::buffer(sink), net::redirect_error(net::use_awaitable, ec));
    if (ec) break;
  }
}

net::awaitable<void> listen(tcp::acceptor& acceptor, Handler handler, api::App* realtimeApp) {
  for (;;) {
    beast::error_code ec;
    tcp::socket socket = co_await acceptor.async_accept(net::redirect_error(net::use_awaitable, ec));
    if (ec) {
      if (ec == net::error::operation_aborted) co_return;
      continue;
    }
    socket.set_option(tcp::no_delay(true), ec);
    net::co_spawn(acceptor.get_executor(), serveConnection(std::move(socket), handler, realtimeApp), net::detached);
  }
}

tcp::acceptor openAcceptor(net::io_context& ioc, int port) {
  tcp::endpoint ep(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
  tcp::acceptor a(ioc);
  a.open(ep.protocol());
  a.set_option(net::socket_base::reuse_address(true));
  a.bind(ep);
  a.listen(net::socket_base::max_listen_connections);
  return a;
}

}  // namespace

void runServer(api::App& app, const StaticSite& site) {
  net::io_context ioc(1);
  tcp::acceptor appAcceptor = openAcceptor(ioc, app.settings.appPort);
  tcp::acceptor apiAcceptor = openAcceptor(ioc, app.settings.apiPort);
  Handler appHandler = [&site](const Request& r) { return site.serve(r); };
  Handler apiHandler = [&app](const Request& r) {
    Response res = api::handleApi(app, r);
    if (app.settings.logRequests) {
      // Path and query only: bodies and headers may carry codes and credentials.
      std::string line = "[http] " + r.method + " " + r.path;
      for (size_t i = 0; i < r.query.size(); ++i)
        line += (i ? "&" : "?") + r.query[i].first + "=" + r.query[i].second;
      std::cout << line << " " << res.status << std::endl;
    }
    return res;
  };
  net::co_spawn(ioc, listen(appAcceptor, appHandler, nullptr), net::detached);
  net::co_spawn(ioc, listen(apiAcceptor, apiHandler, &app), net::detached);
  net::signal_set signals(ioc, SIGTERM, SIGINT);
  signals.async_wait([&](const beast::error_code&, int) { ioc.stop(); });
  std::cout << "[service] hosted copy on http://127.0.0.1:" << app.settings.appPort << ", API on http://127.0.0.1:"
            << app.settings.apiPort << std::endl;
  ioc.run();
}

}  // namespace tsr::http
