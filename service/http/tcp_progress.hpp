#pragma once
// What the kernel knows of a TCP connection's progress, apart from Asio and
// Beast (the system's TCP header clashes with the one they use).
#include <cstdint>
#include <optional>

namespace tsr::http {

// The bytes of the stream the peer has acknowledged so far, or nullopt where
// the system does not tell.
std::optional<uint64_t> bytesAcked(int socket);

}  // namespace tsr::http
