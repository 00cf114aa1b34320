// The updater's release feed: latest.json and the packages beside it, served
// from the folder of signed releases given on the command line.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "api/app.hpp"
#include "http/static_files.hpp"

namespace fs = std::filesystem;

namespace tsr::api {

static http::Response serveRelease(Call& c, const std::string& name) {
  if (c.app.settings.releasesDir.empty()) throw ApiError(404, "No releases are published");
  // One plain file name: no separators, no hidden files.
  if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
    throw ApiError(404, "Not found");
  fs::path file = fs::path(c.app.settings.releasesDir) / name;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) throw ApiError(404, "Not found");
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  http::Response res;
  res.body = ss.str();
  res.setHeader("Content-Type", name == "latest.json" ? "application/json" : "application/octet-stream");
  return res;
}

void addReleaseRoutes(Routes& r) {
  r.add("GET", "/latest.json", Access::Public, [](Call& c) { return serveRelease(c, "latest.json"); });
  r.add("GET", "/releases/:file", Access::Public, [](Call& c) { return serveRelease(c, c.param("file")); });
}

}  // namespace tsr::api
