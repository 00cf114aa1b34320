/*
 * Builds a prefixed version-7 UUID from the wall-clock milliseconds and random bytes; it reads the
 * system clock directly, so a StoryTime or test offset never changes ids.
 */
#include "core/ids.hpp"

#include <chrono>

#include "core/crypto.hpp"

namespace tsr {

std::string newId(std::string_view prefix) {
  auto ms = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
  std::string b = crypto::randomBytes(16);
  // The first 6 bytes hold the 48-bit millisecond time, most significant byte first, so the hex
  // text sorts by time.
  for (int i = 0; i < 6; ++i) b[i] = static_cast<char>((ms >> (40 - 8 * i)) & 0xff);
  // The high nibble of byte 6 is set to the version 7, and the top two bits of byte 8 to the
  // variant 10.
  b[6] = static_cast<char>((b[6] & 0x0f) | 0x70);
  b[8] = static_cast<char>((b[8] & 0x3f) | 0x80);
  std::string h = crypto::hex(b);
  std::string out(prefix);
  out += '_';
  out += h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
  return out;
}

}  // namespace tsr
