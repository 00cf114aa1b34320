/*
 * Serves embedded assets for the app protocol. resolve turns a request path into an index entry,
 * decompress restores that entry's Brotli bytes to their recorded size, and content_type labels
 * the result from its leading bytes or its extension. serve runs these three steps in that order
 * and gives the same 404 reply for a missing entry and for a failed decode. The unnamed-namespace
 * helpers only support percent decoding and typing, and no state is kept between calls.
 */
#include "assets/app_protocol.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace tessarind::assets {

namespace {

// Returns 0 to 15 for a hex digit of either case, or -1 so percent_decode can keep a malformed
// escape as written.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool starts_with_bytes(std::span<const unsigned char> content, std::string_view magic, std::size_t at = 0) {
  if (content.size() < at + magic.size()) return false;
  return std::memcmp(content.data() + at, magic.data(), magic.size()) == 0;
}

std::string lower(std::string_view s) {
  std::string r(s);
  std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return r;
}

// Only a dot after the last slash counts, so "/a.b/c" has no extension and "/x/y.JS" yields "JS";
// callers lower-case the result.
std::string_view extension_of(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

// The checks run in order and the first match wins; empty means no known signature, which sends
// content_type on to the extension table.
std::string_view sniff(std::span<const unsigned char> c) {
  using namespace std::string_view_literals;
  if (starts_with_bytes(c, "\0asm"sv)) return "application/wasm";
  if (starts_with_bytes(c, "wOF2"sv) || starts_with_bytes(c, "wOFF"sv)) return "application/font-woff";
  if (starts_with_bytes(c, "\x89PNG\r\n\x1a\n"sv)) return "image/png";
  if (starts_with_bytes(c, "\xff\xd8\xff"sv)) return "image/jpeg";
  if (starts_with_bytes(c, "GIF87a"sv) || starts_with_bytes(c, "GIF89a"sv)) return "image/gif";
  if (starts_with_bytes(c, "RIFF"sv) && starts_with_bytes(c, "WEBP"sv, 8)) return "image/webp";
  if (starts_with_bytes(c, "RIFF"sv) && starts_with_bytes(c, "WAVE"sv, 8)) return "audio/x-wav";
  if (starts_with_bytes(c, "ID3"sv)) return "audio/mpeg";
  // MPEG audio frame sync (11 set bits) with layer III.
  if (c.size() >= 2 && c[0] == 0xff && (c[1] & 0xe0) == 0xe0 && (c[1] & 0x06) == 0x02) return "audio/mpeg";
  if (starts_with_bytes(c, "OggS"sv)) return "audio/ogg";
  if (starts_with_bytes(c, "%PDF-"sv)) return "application/pdf";
  if (starts_with_bytes(c, "\x00\x00\x01\x00"sv)) return "image/vnd.microsoft.icon";
  return {};
}

// The lower-cased extension must equal a table key exactly; a path without an extension gives "",
// which matches nothing.
std::string_view by_extension(std::string_view path) {
  const std::string ext = lower(extension_of(path));
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kTypes{{
      {"html", "text/html"},
      {"htm", "text/html"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"svg", "image/svg+xml"},
      {"wasm", "application/wasm"},
      {"mp3", "audio/mpeg"},
      {"woff2", "application/font-woff"},
      {"woff", "application/font-woff"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"ico", "image/vnd.microsoft.icon"},
      {"txt", "text/plain"},
      {"webmanifest", "application/manifest+json"},
  }};
  for (const auto& [e, type] : kTypes)
    if (e == ext) return type;
  return {};
}

}  // namespace

std::string percent_decode(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    // An escape needs two more characters after the '%'. A "%4" at the end, or "%zz", fails this
    // test and is copied one character at a time.
    if (path[i] == '%' && i + 2 < path.size()) {
      const int hi = hex_value(path[i + 1]), lo = hex_value(path[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // For example, "%20" gives hi 2 and lo 0, so 32 is appended, and i skips both digits.
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += path[i];
  }
  return out;
}

const Entry* resolve(const AssetIndex& index, std::string_view request_path) {
  std::string_view p = request_path;
  // One trailing slash is dropped before decoding, so "/docs/" tries the same candidates as
  // "/docs", and "/" becomes empty and falls to the entry page.
  if (!p.empty() && p.back() == '/') p.remove_suffix(1);
  std::string path = percent_decode(p);
  // Index keys begin with '/', so a request for "app.js" is looked up as "/app.js".
  if (!path.empty() && path.front() != '/') path.insert(path.begin(), '/');
  if (path.empty()) path = "/index.html";
  // "/docs" tries "/docs", then "/docs.html", then "/docs/index.html", then "/index.html". The
  // last candidate makes unknown paths serve the entry page, so nullptr comes back only when that
  // page is missing too.
  for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("/index.html")})
    if (const Entry* e = index.find(candidate)) return e;
  return nullptr;
}

// "/logo.png" with PNG bytes is answered by sniffing. "/app.js" matches no signature, so the table
// gives "text/javascript". An unlisted extension ends at the octet-stream default.
std::string_view content_type(std::string_view asset_path, std::span<const unsigned char> content) {
  // SVG is text that no magic number identifies reliably; its extension decides.
  if (lower(extension_of(asset_path)) != "svg") {
    if (auto sniffed = sniff(content); !sniffed.empty()) return sniffed;
  }
  if (auto typed = by_extension(asset_path); !typed.empty()) return typed;
  return "application/octet-stream";
}

std::optional<std::vector<unsigned char>> decompress(const Entry& entry) {
  // One spare byte so an empty asset still has a buffer and an oversized one fails.
  std::vector<unsigned char> out(entry.original_size + 1);
  // size goes in as the buffer's capacity and comes back as the number of bytes written, which
  // must equal original_size exactly.
  std::size_t size = out.size();
  if (BrotliDecoderDecompress(entry.brotli.size(), entry.brotli.data(), &size, out.data()) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      size != entry.original_size)
    return std::nullopt;
  // Drops the spare byte, leaving exactly original_size bytes.
  out.resize(size);
  return out;
}

Response serve(const AssetIndex& index, std::string_view request_path) {
  Response r;
  const Entry* entry = resolve(index, request_path);
  std::optional<std::vector<unsigned char>> body;
  // A decode failure and a missing entry both leave body empty, so both take the 404 branch.
  if (entry) body = decompress(*entry);
  if (!body) {
    r.status = 404;
    r.content_type = "text/plain";
    const std::string_view msg = "asset not found";
    r.body.assign(msg.begin(), msg.end());
    return r;
  }
  // This is the entry's index key, which differs from the request after a fallback, e.g.
  // "/docs/index.html" for "/docs/".
  r.resolved_path = std::string(entry->path);
  // The entry path is typed, not the request path, so an extensionless request that fell back to
  // the entry page is typed by that page's ".html".
  r.content_type = std::string(content_type(entry->path, *body));
  r.body = std::move(*body);
  return r;
}

}  // namespace tessarind::assets
