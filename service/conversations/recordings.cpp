/*
 * Reads a folder's recordings manifest once and keeps the result for the life of the process.
 * Lookups by name work against that cache, and Range headers are parsed against a file's size when
 * the files are served.
 */
#include "conversations/recordings.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "core/json_util.hpp"

namespace json = boost::json;
namespace fs = std::filesystem;

namespace tsr::conversations {

namespace {

// Answers empty when the manifest cannot be opened. A parse error or an entry missing a field
// drops every entry, not only the bad one, while an entry whose file is not a regular file is
// skipped on its own.
std::vector<Recording> load(const std::string& folder) {
  std::vector<Recording> out;
  std::ifstream in(fs::path(folder) / "manifest.json");
  if (!in) return out;
  std::stringstream text;
  text << in.rdbuf();
  try {
    auto manifest = json::parse(text.str()).as_object();
    for (auto& v : manifest.at("recordings").as_array()) {
      auto& r = v.as_object();
      std::string file(r.at("file").as_string());
      // Only plain file names of the folder itself.
      if (file.empty() || file.find('/') != std::string::npos || file.starts_with(".")) continue;
      Recording rec{std::string(r.at("name").as_string()), (fs::path(folder) / file).string(),
                    r.at("durationSeconds").to_number<double>(), r.at("transcript").as_array()};
      if (fs::is_regular_file(rec.path)) out.push_back(std::move(rec));
    }
  } catch (const std::exception& e) {
    std::cerr << "[recordings] ignoring " << folder << "/manifest.json: " << e.what() << std::endl;
    out.clear();
  }
  return out;
}

}  // namespace

const std::vector<Recording>& recordingsIn(const std::string& folder) {
  // Empty results are cached too, so a manifest added later is not read until restart. Map nodes
  // do not move, so returned references stay valid.
  static std::map<std::string, std::vector<Recording>> loaded;
  auto it = loaded.find(folder);
  if (it == loaded.end()) it = loaded.emplace(folder, load(folder)).first;
  return it->second;
}

const Recording* findRecording(const std::string& folder, const std::string& name) {
  // When names repeat, the first match wins; the pointer refers into the cache.
  for (auto& r : recordingsIn(folder))
    if (r.name == name) return &r;
  return nullptr;
}

ByteRange parseByteRange(std::string_view h, uint64_t size) {
  // Only "bytes=first-last", "bytes=first-" and "bytes=-suffix", written exactly:
  // anything else (spaces, signs, several ranges) is not a range this server
  // honours, and the whole file is the safe answer.
  constexpr std::string_view unit = "bytes=";
  auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  if (h.size() < unit.size() ||
      !std::equal(unit.begin(), unit.end(), h.begin(), [&](char a, char b) { return a == lower(b); }))
    return {};
  h.remove_prefix(unit.size());
  auto dash = h.find('-');
  if (dash == std::string_view::npos) return {};
  // At most 18 digits, so the value fits in uint64_t without overflow.
  auto number = [](std::string_view s) -> std::optional<uint64_t> {
    if (s.empty() || s.size() > 18) return std::nullopt;
    uint64_t n = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    return n;
  };
  std::string_view firstText = h.substr(0, dash), lastText = h.substr(dash + 1);
  auto first = number(firstText);
  auto last = number(lastText);
  // Rejects "bytes=-" and any side that is present but not all digits.
  if ((!firstText.empty() && !first) || (!lastText.empty() && !last) || (!first && !last)) return {};
  ByteRange unsatisfiable{ByteRange::Kind::Unsatisfiable};
  if (!first) {  // the last N bytes
    if (*last == 0 || size == 0) return unsatisfiable;
    // With a size of 1000, "bytes=-200" gives 800..999; a suffix larger than the file gives the
    // whole file as a part.
    return {ByteRange::Kind::Part, size - std::min(*last, size), size - 1};
  }
  if (*first >= size || (last && *last < *first)) return unsatisfiable;
  // On 1000 bytes, "bytes=900-5000" gives 900..999 and "bytes=500-" gives 500..999. A first byte
  // at or past the end, as in any range on an empty file, is unsatisfiable.
  return {ByteRange::Kind::Part, *first, last ? std::min(*last, size - 1) : size - 1};
}

}  // namespace tsr::conversations
