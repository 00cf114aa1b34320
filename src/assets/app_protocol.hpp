#pragma once
// Answers requests of the app protocol from the asset index: path resolution with
// the single-page-application fallback, Brotli decoding and content typing.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_index.hpp"

namespace tessarind::assets {

// Percent-decodes a path; malformed escapes are kept as written.
std::string percent_decode(std::string_view path);

// The entry that serves a request path, after the fallbacks (".html", "/index.html",
// the entry page), or nothing when even the entry page is missing.
const Entry* resolve(const AssetIndex& index, std::string_view request_path);

// Content type from the leading bytes when they identify a known format, otherwise
// from the extension of the asset path, otherwise "application/octet-stream".
std::string_view content_type(std::string_view asset_path, std::span<const unsigned char> content);

std::optional<std::vector<unsigned char>> decompress(const Entry& entry);

struct Response {
  int status = 200;
  std::string content_type;
  std::vector<unsigned char> body;
  std::string resolved_path;  // empty when not found
};

// Resolve, decode and type in one step; a missing entry page or a stored asset
// that does not decode is answered with 404.
Response serve(const AssetIndex& index, std::string_view request_path);

}  // namespace tessarind::assets
