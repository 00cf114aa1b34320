#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tsr {

// Milliseconds since the Unix epoch. Tests move time by setting an offset.
int64_t nowMs();
void setClockOffsetMs(int64_t offset);

// Records written after the fact (the demo's past) carry the moment they tell
// of: while a StoryTime lives, nowMs() on its thread answers that moment, so
// every stamp the write path and its activities take is the story's, not the
// writing's. Nested ones restore the outer moment when they end.
class StoryTime {
 public:
  explicit StoryTime(int64_t ms);
  ~StoryTime();
  StoryTime(const StoryTime&) = delete;
  StoryTime& operator=(const StoryTime&) = delete;
  void moveTo(int64_t ms);

 private:
  std::optional<int64_t> outer_;
};
// ISO 8601 in UTC with milliseconds and a "Z" designator.
std::string isoFromMs(int64_t ms);
std::string isoNow();
// Accepts ISO 8601 date-time text with a zone designator (Z or ±hh:mm); nullopt otherwise.
std::optional<int64_t> msFromIso(std::string_view text);

}  // namespace tsr
