#include "core/limits.hpp"

#include <boost/json.hpp>

#include "core/json_util.hpp"

namespace tsr::limits {

size_t characters(std::string_view text) {
  size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

void checkText(std::string_view text, size_t maxCharacters, std::string_view what) {
  // Bytes bound characters from above, so most texts need no count at all.
  if (text.size() > maxCharacters && characters(text) > maxCharacters)
    throw ApiError(400, std::string(what) + " is too long (at most " + std::to_string(maxCharacters) + " characters).");
}

void checkDocument(const boost::json::value& v, size_t maxBytes, std::string_view what) {
  if (boost::json::serialize(v).size() > maxBytes)
    throw ApiError(400, std::string(what) + " is too large (at most " + std::to_string(maxBytes / 1024) + " KB).");
}

}  // namespace tsr::limits
