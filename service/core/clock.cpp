/*
 * Supplies the service's clock and its ISO 8601 conversions. nowMs answers the thread's story
 * moment while a StoryTime lives; otherwise it answers the system clock plus a process-wide
 * offset. StoryTime objects nest through a per-thread slot that each one saves on construction and
 * restores on destruction. isoFromMs and msFromIso convert between epoch milliseconds and UTC
 * text.
 */
#include "core/clock.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace tsr {

// The offset is shared by all threads; a story moment is per thread and overrides it entirely.
static std::atomic<int64_t> g_offset{0};
static thread_local std::optional<int64_t> t_story;

int64_t nowMs() {
  // Under a StoryTime the offset is ignored, so a test offset never shifts a story's stamps.
  if (t_story) return *t_story;
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
             .count() +
         g_offset.load();
}

void setClockOffsetMs(int64_t offset) { g_offset = offset; }

// The outer moment (possibly none) is saved first, so destruction returns the thread to exactly
// what it had before.
StoryTime::StoryTime(int64_t ms) : outer_(t_story) { t_story = ms; }
StoryTime::~StoryTime() { t_story = outer_; }
// Changes the current moment only; the value restored on destruction stays the outer one.
void StoryTime::moveTo(int64_t ms) { t_story = ms; }

std::string isoFromMs(int64_t ms) {
  // Seconds are floored, not truncated, so milli is always 0 to 999. Example: -1 ms gives secs =
  // -1 and milli = 999, that is 1969-12-31T23:59:59.999Z.
  std::time_t secs = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  int milli = static_cast<int>(ms - static_cast<int64_t>(secs) * 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, milli);
  return buf;
}

std::string isoNow() { return isoFromMs(nowMs()); }

// Reads exactly n ASCII digits at pos; it fails on too short a string or any non-digit.
static bool digits(std::string_view s, size_t pos, size_t n, int& out) {
  if (pos + n > s.size()) return false;
  out = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

std::optional<int64_t> msFromIso(std::string_view s) {
  int y, mo, d, h, mi, sec = 0;
  // The date, hours and minutes are required; seconds and a fraction are optional, and a zone
  // designator must follow.
  if (!digits(s, 0, 4, y) || s.size() < 17 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
      !digits(s, 8, 2, d) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') || !digits(s, 11, 2, h) || s[13] != ':' ||
      !digits(s, 14, 2, mi))
    return std::nullopt;
  size_t p = 16;
  int frac = 0;
  if (p < s.size() && s[p] == ':') {
    if (!digits(s, p + 1, 2, sec)) return std::nullopt;
    p += 3;
    if (p < s.size() && s[p] == '.') {
      ++p;
      int n = 0;
      while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
        // Digits past the third are read but dropped, so ".5" gives 500 ms and ".123456" gives
        // 123.
        if (n < 3) frac = frac * 10 + (s[p] - '0');
        ++n;
        ++p;
      }
      if (n == 0) return std::nullopt;
      for (; n < 3; ++n) frac *= 10;
    }
  }
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60) return std::nullopt;
  int64_t offsetMin = 0;
  if (p >= s.size()) return std::nullopt;  // a zone designator is required
  if (s[p] == 'Z' || s[p] == 'z') {
    ++p;
  } else if (s[p] == '+' || s[p] == '-') {
    int oh, om;
    int sign = s[p] == '-' ? -1 : 1;
    if (!digits(s, p + 1, 2, oh)) return std::nullopt;
    size_t q = p + 3;
    // The offset may be written "+02:00" or "+0200".
    if (q < s.size() && s[q] == ':') ++q;
    if (!digits(s, q, 2, om)) return std::nullopt;
    p = q + 2;
    offsetMin = sign * (oh * 60 + om);
  } else {
    return std::nullopt;
  }
  if (p != s.size()) return std::nullopt;
  // Days from civil (Howard Hinnant's algorithm).
  int yy = y - (mo <= 2);
  int era = (yy >= 0 ? yy : yy - 399) / 400;
  unsigned yoe = static_cast<unsigned>(yy - era * 400);
  unsigned doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  int64_t days = static_cast<int64_t>(era) * 146097 + static_cast<int64_t>(doe) - 719468;
  // The offset is subtracted to reach UTC: "2024-01-01T10:00+02:00" becomes 08:00Z.
  int64_t secs = days * 86400 + h * 3600 + mi * 60 + sec - offsetMin * 60;
  return secs * 1000 + frac;
}

}  // namespace tsr
