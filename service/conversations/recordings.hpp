#pragma once
// The call recordings made at build time (tools/make-recordings.mjs): audio
// files with a manifest that gives each one's duration and timed transcript.
// Calls keep only a recording's name; its file is looked up here when served.
#include <boost/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tsr::conversations {

struct Recording {
  std::string name;
  std::string path;  // the audio file
  double durationSeconds = 0;
  boost::json::array transcript;  // [{speaker, text, timestamp}]
};

// The recordings of the folder's manifest, read once per folder; empty when the
// folder or its manifest is missing (the service then keeps calls without audio).
const std::vector<Recording>& recordingsIn(const std::string& folder);
const Recording* findRecording(const std::string& folder, const std::string& name);

// A byte range of a file of `size` bytes asked for by a Range header value.
struct ByteRange {
  uint64_t first = 0, last = 0;  // inclusive
};
// nullopt for no header or one this server does not honour (several ranges, other
// units): the whole file is sent. Throws ApiError(416) when the range lies outside.
std::optional<ByteRange> parseByteRange(const std::string& header, uint64_t size);

}  // namespace tsr::conversations
