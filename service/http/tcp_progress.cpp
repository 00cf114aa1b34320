/*
 * Asks the kernel, through getsockopt with TCP_INFO, how many bytes of a socket's stream the peer
 * has acknowledged.
 */
#include "http/tcp_progress.hpp"

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace tsr::http {

std::optional<uint64_t> bytesAcked(int socket) {
  tcp_info info{};
  socklen_t len = sizeof info;
  if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &len) != 0) return std::nullopt;
  // Older kernels fill less of the structure.
  if (len < offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked) return std::nullopt;
  return info.tcpi_bytes_acked;
}

}  // namespace tsr::http
