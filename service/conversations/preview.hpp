// The short text a conversation message shows in lists and notices.
#pragma once

#include <algorithm>
#include <string>

#include "core/json_util.hpp"

namespace tsr::conversations {

inline constexpr size_t kPreviewCharacters = 120;

// One line of at most kPreviewCharacters characters, cut between UTF-8 sequences.
inline std::string previewOf(const std::string& message) {
  std::string flat;
  for (char ch : message) flat += (ch == '\n' || ch == '\r' || ch == '\t') ? ' ' : ch;
  flat = trim(flat);
  size_t count = 0, cut = 0;
  while (cut < flat.size() && count < kPreviewCharacters) {
    unsigned char lead = static_cast<unsigned char>(flat[cut]);
    cut += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    ++count;
  }
  return flat.substr(0, std::min(cut, flat.size()));
}

}  // namespace tsr::conversations
