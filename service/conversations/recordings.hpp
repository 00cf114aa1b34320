#pragma once
// The call recordings made at build time (tools/make-recordings.mjs): audio
// files with a manifest that gives each one's duration and timed transcript.
// Calls keep only a recording's name; its file is looked up here when served.
#include <boost/json.hpp>
#include <optional>
#include <string>
#include <string_view>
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

// What a Range header value asks of a file of `size` bytes.
struct ByteRange {
  enum class Kind {
    Whole,          // no header, or one this server does not honour (several ranges, other units, bad syntax)
    Part,           // first..last, inclusive
    Unsatisfiable,  // the range lies outside the file: 416 with "bytes */<size>"
  };
  Kind kind = Kind::Whole;
  uint64_t first = 0, last = 0;
};
ByteRange parseByteRange(std::string_view header, uint64_t size);

}  // namespace tsr::conversations
