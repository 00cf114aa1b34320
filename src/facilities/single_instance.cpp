/*
 * Keeps one running copy per user and configuration directory by means of an abstract Unix socket.
 * The first copy binds the name and serves it from the GLib main loop. A later copy finds the name
 * taken, sends its working directory and arguments as one escaped, '|'-separated message, and
 * exits. The receiver checks the sender's user, limits the size, parses the message with
 * parse_handoff and hands the result to the callback.
 */
#include "facilities/single_instance.hpp"

#include <glib-unix.h>
#include <glib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tessarind::facilities {

namespace {

// A message longer than this is dropped whole.
constexpr std::size_t kMaxMessage = 64 * 1024;

// Escaping only '%' and '|' is enough to keep '|' a separator: "a|b%" becomes "a%7Cb%25".
std::string escape_field(std::string_view s) {
  std::string r;
  for (char c : s) {
    if (c == '%')
      r += "%25";
    else if (c == '|')
      r += "%7C";
    else
      r += c;
  }
  return r;
}

std::string unescape_field(std::string_view s) {
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Reverses escape_field; any other '%' sequence is kept as written.
    if (s.substr(i, 3) == "%25") {
      r += '%';
      i += 2;
    } else if (s.substr(i, 3) == "%7C") {
      r += '|';
      i += 2;
    } else
      r += s[i];
  }
  return r;
}

sockaddr_un abstract_address(const std::string& name, socklen_t& len) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The name is cut to fit after the leading NUL byte.
  const std::size_t n = std::min(name.size(), sizeof(addr.sun_path) - 1);
  std::memcpy(addr.sun_path + 1, name.data(), n);  // leading NUL: abstract namespace
  // The length counts the leading NUL and the name but no terminator, because abstract names are
  // delimited by length.
  len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
  return addr;
}

bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; after a partial send, the
    // loop sends the rest.
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

struct Listener {
  int fd = -1;
  host::App* app = nullptr;
  InstanceCallback callback;
};

void receive_from(int client, Listener& l) {
  ucred cred{};
  socklen_t cred_len = sizeof cred;
  // Another user's process could reach an abstract socket; it gets no say here.
  if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &cred, &cred_len) != 0 || cred.uid != getuid()) return;
  // Reading happens inside the main-loop callback, so this two-second limit bounds how long a
  // silent client can stall it.
  timeval timeout{2, 0};
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string message;
  char buf[4096];
  // Reads until the sender shuts down its side (recv gives 0), an error or timeout occurs, or the
  // message grows past kMaxMessage.
  while (message.size() <= kMaxMessage) {
    const ssize_t n = ::recv(client, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    message.append(buf, static_cast<std::size_t>(n));
  }
  if (message.size() > kMaxMessage) return;
  if (auto handoff = parse_handoff(message)) l.callback(*l.app, *handoff);
}

}  // namespace

std::string encode_handoff(const std::string& cwd, const std::vector<std::string>& argv) {
  // cwd "/home/u" and argv {"app","x|y"} give "/home/u|app|x%7Cy".
  std::string m = escape_field(cwd);
  for (const auto& a : argv) m += "|" + escape_field(a);
  return m;
}

std::optional<Handoff> parse_handoff(std::string_view message) {
  const auto first = message.find('|');
  if (first == std::string_view::npos) return std::nullopt;  // no program path: not a hand-off
  Handoff h;
  h.cwd = unescape_field(message.substr(0, first));
  std::string_view rest = message.substr(first + 1);
  while (true) {
    const auto bar = rest.find('|');
    // Every field after the first bar becomes an argument, including empty ones, so "/d|" gives
    // argv {""}.
    h.argv.push_back(unescape_field(rest.substr(0, bar)));
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  return h;
}

std::string instance_socket_name(const std::string& identifier, uid_t uid, const std::string& config_dir) {
  // The first 16 hex characters of the SHA-256 digest of the config directory, so copies using
  // different config directories never meet.
  char* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, config_dir.c_str(), -1);
  const std::string profile = std::string(digest).substr(0, 16);
  g_free(digest);
  return identifier + ".instance." + std::to_string(uid) + "." + profile;
}

host::Facility single_instance(std::vector<std::string> argv, InstanceCallback callback) {
  auto listener = std::make_shared<Listener>();
  listener->callback = std::move(callback);
  host::Facility f;
  f.module = "single-instance";
  f.setup = [listener, argv = std::move(argv)](host::App& app) {
    listener->app = &app;
    socklen_t len = 0;
    const sockaddr_un addr =
        abstract_address(instance_socket_name(app.config().identifier, getuid(), g_get_user_config_dir()), len);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    // A successful bind means no other copy holds the name, so this copy becomes the listener.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0) {
      if (::listen(fd, 8) != 0) {
        ::close(fd);
        return;
      }
      listener->fd = fd;
      g_unix_fd_add(
          fd, G_IO_IN,
          [](int lfd, GIOCondition, gpointer data) -> gboolean {
            const int client = ::accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
              // Each readiness event accepts one client and handles it fully before the loop goes
              // on.
              receive_from(client, *static_cast<Listener*>(data));
              ::close(client);
            }
            return G_SOURCE_CONTINUE;
          },
          listener.get());
      return;
    }
    ::close(fd);
    // Any other bind failure starts this copy without single-instance handling.
    if (errno != EADDRINUSE) return;
    // Another copy holds the name: hand over and leave.
    const int out = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (out >= 0 && ::connect(out, reinterpret_cast<const sockaddr*>(&addr), len) == 0) {
      char* cwd = g_get_current_dir();
      const bool sent = send_all(out, encode_handoff(cwd, argv));
      g_free(cwd);
      ::shutdown(out, SHUT_WR);
      ::close(out);
      // The program exits only when the whole message was sent; otherwise startup continues.
      if (sent) std::exit(0);
    }
    if (out >= 0) ::close(out);
    // The running copy is starting or ending: go on starting normally.
  };
  return f;
}

}  // namespace tessarind::facilities
