/*
 * Counts UTF-8 code points and measures JSON documents for the shared size limits. checkText and
 * checkDocument throw ApiError 400 with the wording the header fixes, and depth walks a document
 * without recursion.
 */
#include "core/limits.hpp"

#include <algorithm>
#include <boost/json.hpp>
#include <vector>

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
  // Depth is checked before size, so a document too deep is reported as such even if also too
  // large.
  if (depth(v) > kJsonDepth)
    throw ApiError(400,
                   std::string(what) + " is nested too deeply (at most " + std::to_string(kJsonDepth) + " levels).");
  if (boost::json::serialize(v).size() > maxBytes)
    throw ApiError(400, std::string(what) + " is too large (at most " + std::to_string(maxBytes / 1024) + " KB).");
}

size_t depth(const boost::json::value& v) {
  // Iterative, so no document can exhaust the stack on its way to being measured.
  size_t deepest = 0;
  std::vector<std::pair<const boost::json::value*, size_t>> pending{{&v, 0}};
  while (!pending.empty()) {
    auto [value, above] = pending.back();
    pending.pop_back();
    if (value->is_array()) {
      // Only arrays and objects add a level: {"a": [1]} measures 2, and a scalar stays 0.
      deepest = std::max(deepest, above + 1);
      for (auto& item : value->as_array()) pending.emplace_back(&item, above + 1);
    } else if (value->is_object()) {
      deepest = std::max(deepest, above + 1);
      for (auto& kv : value->as_object()) pending.emplace_back(&kv.value(), above + 1);
    }
  }
  return deepest;
}

}  // namespace tsr::limits
