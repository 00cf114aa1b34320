/*
 * Rules for the task order and its inputs. These functions turn date text into stored instants for
 * due dates and range bounds, compare list places, and encode and check the opaque page cursor.
 * They also turn a due-date hint into a day in a member's zone.
 */
#include "tasks/rules.hpp"

#include <tuple>

#include "appointments/calendar.hpp"
#include "core/clock.hpp"
#include "core/crypto.hpp"

namespace tsr::tasks {

namespace {

constexpr int64_t kDayMs = 24LL * 3600 * 1000;
// Read back only what was handed out: a version, then the place's three parts.
constexpr std::string_view kCursorVersion = "t1";
constexpr char kSeparator = '\n';

// Day number times kDayMs: day 0 is the midnight of the epoch, and day 1 is 86400000 ms later.
std::string midnightOf(int64_t day) { return isoFromMs(day * kDayMs); }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> dueDateOf(std::string_view text) {
  auto day = appointments::dayOfDate(text);
  if (!day) return std::nullopt;
  return midnightOf(*day);
}

// A bare date widens to its whole day: the lower bound is its first millisecond, and
// upperBoundOf's is its last, (day + 1) * kDayMs - 1. Any other instant is rewritten in the stored
// form.
std::optional<std::string> lowerBoundOf(std::string_view text) {
  if (auto day = appointments::dayOfDate(text)) return midnightOf(*day);
  if (auto ms = msFromIso(text)) return isoFromMs(*ms);
  return std::nullopt;
}

std::optional<std::string> upperBoundOf(std::string_view text) {
  if (auto day = appointments::dayOfDate(text)) return isoFromMs((*day + 1) * kDayMs - 1);
  if (auto ms = msFromIso(text)) return isoFromMs(*ms);
  return std::nullopt;
}

bool comesBefore(const ListPlace& a, const ListPlace& b) {
  // Undated last: "no date" sorts as the greater key.
  auto key = [](const ListPlace& p) {
    // The tuple matches kOrderKey in the list query (flag, date or empty string, createdAt, id),
    // so places compare the same way in memory and in SQL.
    return std::make_tuple(!p.dueDate.has_value(), p.dueDate.value_or(""), std::cref(p.createdAt), std::cref(p.id));
  };
  return key(a) < key(b);
}

std::string cursorOf(const ListPlace& place) {
  std::string raw(kCursorVersion);
  raw += kSeparator;
  raw += place.dueDate.value_or("");
  raw += kSeparator;
  raw += place.createdAt;
  raw += kSeparator;
  raw += place.id;
  // An undated place encodes as the hex of the version, a separator, an empty part, a separator,
  // createdAt, a separator and the id.
  return crypto::hex(raw);
}

std::optional<ListPlace> placeOfCursor(std::string_view cursor) {
  // At most 2000 hex characters, that is 1000 bytes; only lowercase hex digits decode.
  if (cursor.empty() || cursor.size() % 2 || cursor.size() > 2000) return std::nullopt;
  std::string raw;
  for (size_t i = 0; i < cursor.size(); i += 2) {
    int hi = hexDigit(cursor[i]), lo = hexDigit(cursor[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    raw.push_back(static_cast<char>(hi * 16 + lo));
  }
  std::string parts[4];
  size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    // The first three parts end at a separator and the id takes the rest, so a missing separator
    // rejects the cursor, and an extra one lands inside the id and is rejected below.
    size_t end = i == 3 ? raw.size() : raw.find(kSeparator, at);
    if (end == std::string::npos) return std::nullopt;
    parts[i] = raw.substr(at, end - at);
    at = end + 1;
  }
  if (parts[0] != kCursorVersion || parts[3].empty() || parts[3].find(kSeparator) != std::string::npos)
    return std::nullopt;
  // Stored instants only, so the comparison in the list reads them as stored.
  auto stored = [](const std::string& s) { return msFromIso(s) && isoFromMs(*msFromIso(s)) == s; };
  if (!parts[1].empty() && !stored(parts[1])) return std::nullopt;
  if (!stored(parts[2])) return std::nullopt;
  ListPlace place;
  if (!parts[1].empty()) place.dueDate = parts[1];
  place.createdAt = parts[2];
  place.id = parts[3];
  return place;
}

bool isStatus(std::string_view status) { return status == "todo" || status == "in_progress" || status == "completed"; }

std::optional<std::string> dueDateForHint(std::string_view hint, const std::string& zone, int64_t nowMs) {
  auto today = appointments::wallTimeIn(zone, nowMs);
  // Monday 1 … Sunday 7.
  const int64_t weekday = today.weekday == 0 ? 7 : today.weekday;
  int64_t day;
  // this_week is Friday: Wednesday (3) adds 2, while Saturday and Sunday stay on today. next_week
  // is the next Monday: Wednesday adds 5, and Sunday adds 1.
  if (hint == "today")
    day = today.day;
  else if (hint == "tomorrow")
    day = today.day + 1;
  else if (hint == "this_week")
    day = today.day + (weekday <= 5 ? 5 - weekday : 0);
  else if (hint == "next_week")
    day = today.day + (8 - weekday);
  else
    return std::nullopt;
  return midnightOf(day);
}

}  // namespace tsr::tasks
