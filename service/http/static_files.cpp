/*
 * Answers GET and HEAD requests for the hosted user interface from a directory. A request path is
 * mapped segment by segment onto a file under the root, and readFile loads the whole file into the
 * body. contentTypeFor picks its Content-Type from the extension. Any path that names no readable
 * regular file, or that has a rejected segment, gets index.html instead, so client-side routes
 * still load the entry page.
 */
#include "http/static_files.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "http/router.hpp"

namespace fs = std::filesystem;

namespace tsr::http {

// Looks only at the text after the last dot, so "app.min.js" gives "js". A path with no dot, or
// with an extension not listed here, falls back to a generic binary type.
std::string contentTypeFor(std::string_view path) {
  auto dot = path.rfind('.');
  std::string_view ext = dot == std::string_view::npos ? "" : path.substr(dot + 1);
  if (ext == "html") return "text/html; charset=utf-8";
  if (ext == "js" || ext == "mjs") return "text/javascript; charset=utf-8";
  if (ext == "css") return "text/css; charset=utf-8";
  if (ext == "json" || ext == "map") return "application/json";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "gif") return "image/gif";
  if (ext == "webp") return "image/webp";
  if (ext == "ico") return "image/x-icon";
  if (ext == "woff2") return "font/woff2";
  if (ext == "woff") return "font/woff";
  if (ext == "ttf") return "font/ttf";
  if (ext == "wasm") return "application/wasm";
  if (ext == "mp3") return "audio/mpeg";
  if (ext == "wav") return "audio/wav";
  if (ext == "txt") return "text/plain; charset=utf-8";
  if (ext == "webmanifest") return "application/manifest+json";
  if (ext == "data" || ext == "tar" || ext == "gz" || ext == "zip") return "application/octet-stream";
  return "application/octet-stream";
}

// Returns nullopt when the file cannot be opened. Binary mode passes the bytes to the body
// unchanged.
static std::optional<std::string> readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

Response StaticSite::serve(const Request& req) const {
  // Any other method gets 405 with an Allow header naming the two accepted ones.
  if (req.method != "GET" && req.method != "HEAD") {
    Response r = Response::error(405, "Method not allowed");
    r.setHeader("Allow", "GET, HEAD");
    return r;
  }
  // Build the file path from plain segments only: no "..", no hidden files.
  fs::path file = root_;
  bool clean = true;
  auto segments = splitPath(req.path);
  for (auto seg : segments) {
    if (seg == "." || seg == ".." || seg.front() == '.' || seg.find('\\') != std::string_view::npos) {
      clean = false;
      break;
    }
    file /= std::string(seg);
  }
  std::error_code ec;
  // A rejected segment, or an empty segment list for the site root, skips this branch. So "/" and
  // "/../x" both get the entry page below.
  if (clean && !segments.empty() && fs::is_regular_file(file, ec)) {
    if (auto body = readFile(file)) {
      Response r;
      r.body = std::move(*body);
      r.setHeader("Content-Type", contentTypeFor(file.string()));
      // Vite puts content hashes in the names under assets/.
      bool hashed = segments.size() > 1 && segments.front() == "assets";
      // A hashed name changes whenever its content does, so it may be cached for a year. Other
      // files must be revalidated on every use.
      r.setHeader("Cache-Control", hashed ? "public, max-age=31536000, immutable" : "no-cache");
      return r;
    }
  }
  // Also reached when the named file exists but cannot be read.
  auto index = readFile(fs::path(root_) / "index.html");
  if (!index) return Response::error(404, "The user interface is not built (no index.html in " + root_ + ")");
  Response r;
  r.body = std::move(*index);
  r.setHeader("Content-Type", "text/html; charset=utf-8");
  r.setHeader("Cache-Control", "no-cache");
  return r;
}

}  // namespace tsr::http
