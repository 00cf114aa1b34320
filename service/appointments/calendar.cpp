/*
 * Works out appointment times in a named zone on top of zoneOffsetMs. Dates become day numbers
 * since 1970-01-01, instants become a zone day plus a wall-clock minute, and a zone day maps back
 * to its first instant. windowsOf builds a day's open and blocked minutes from weekly windows and
 * dated exceptions. checkSlot tests one start against those windows, the notice and the advance
 * limit, while slotsOn walks each window's grid and keeps only the starts checkSlot accepts.
 * isFree and chooseAdvisor decide from busy spans and candidate fields, without reading any rows.
 */
#include "appointments/calendar.hpp"

#include <algorithm>

#include "core/clock.hpp"
#include "outbounds/stats.hpp"

namespace tsr::appointments {

namespace {

constexpr int64_t kMinute = 60 * 1000;
constexpr int64_t kDayMs = 24 * 60 * kMinute;

// Rounds toward minus infinity, so instants before 1970 land on the right day: floorDiv(-1, 400)
// is 0 - 1 = -1, where plain division gives 0.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since the epoch of a proleptic Gregorian date (Howard Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Counts years from March so that the leap day ends a year. For 2000-03-01: era 5, yoe 0, doy 0,
  // and 5 * 146097 - 719468 = 11017.
  y -= m <= 2;
  const int64_t era = floorDiv(y, 400);
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

std::optional<int64_t> dayOfDate(std::string_view s) {
  // Only the exact form yyyy-MM-dd made of digits is read. The month must be 1 to 12 and the day
  // must fit its month, with 29 February allowed only in leap years: "2023-02-29" gives nullopt
  // and "2024-02-29" does not.
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
  auto num = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
    return v;
  };
  int y = num(0, 4), m = num(5, 2), d = num(8, 2);
  if (m < 1 || m > 12 || d < 1) return std::nullopt;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (d > kDays[m - 1] + (m == 2 && leap)) return std::nullopt;
  return daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
}

std::string dateOfDay(int64_t day) { return isoFromMs(day * kDayMs).substr(0, 10); }

WallTime wallTimeIn(const std::string& zone, int64_t ms) {
  // With an offset of +1 hour at ms 0, local is 3,600,000, giving day 0, minute 60 and weekday 4
  // (Thursday). Adding 11 keeps the weekday in 0 to 6 for days before 1970 too: day -1 gives 3.
  int64_t local = ms + outbounds::zoneOffsetMs(zone, ms);
  WallTime w;
  w.day = floorDiv(local, kDayMs);
  w.minute = static_cast<int>((local - w.day * kDayMs) / kMinute);
  w.weekday = static_cast<int>(((w.day % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  return w;
}

int64_t startOfDayIn(const std::string& zone, int64_t day) {
  int64_t local = day * kDayMs;
  // The offset at the guess is right unless a change falls between the guess
  // and the answer; a second look settles it.
  int64_t guess = local - outbounds::zoneOffsetMs(zone, local);
  int64_t at = local - outbounds::zoneOffsetMs(zone, guess);
  if (wallTimeIn(zone, at).day < day) at = guess;
  return at;
}

// A date is taken as it stands, and an ISO instant counts as the zone day it falls on. The end is
// the start of the day after the last, so "2024-03-01" to "2024-03-01" covers exactly that day.
std::optional<Span> wholeDaysIn(const std::string& zone, std::string_view rangeStart, std::string_view rangeEnd) {
  auto dayOf = [&](std::string_view bound) -> std::optional<int64_t> {
    if (auto d = dayOfDate(bound)) return d;
    if (auto ms = msFromIso(bound)) return wallTimeIn(zone, *ms).day;
    return std::nullopt;
  };
  auto first = dayOf(rangeStart), last = dayOf(rangeEnd);
  if (!first || !last || *last < *first) return std::nullopt;
  return Span{startOfDayIn(zone, *first), startOfDayIn(zone, *last + 1)};
}

DayWindows windowsOf(const BookingRules& rules, int64_t day, int weekday) {
  DayWindows out;
  bool replaced = false, closed = false;
  // An exception is timed only when both minutes are set and the end comes after the start. An
  // unavailable exception that is not timed closes the whole day, even if other exceptions open
  // it. This includes one whose end is not after its start. An available exception that is not
  // timed changes nothing.
  for (auto& e : rules.exceptions) {
    if (e.day != day) continue;
    bool timed = e.startMinute && e.endMinute && *e.endMinute > *e.startMinute;
    if (e.isAvailable && timed) {
      if (!replaced) out.open.clear();
      replaced = true;
      out.open.emplace_back(*e.startMinute, *e.endMinute);
    } else if (!e.isAvailable && timed) {
      out.blocked.emplace_back(*e.startMinute, *e.endMinute);
    } else if (!e.isAvailable) {
      closed = true;
    }
  }
  if (closed) return {};
  // Weekday windows apply only when no available timed exception exists for the date. Blocked
  // parts cut into either kind of window.
  if (!replaced)
    for (auto& w : rules.windows)
      if (std::find(w.days.begin(), w.days.end(), weekday) != w.days.end())
        out.open.emplace_back(w.startMinute, w.endMinute);
  return out;
}

SlotCheck checkSlot(const BookingRules& rules, const std::string& zone, int64_t startMs, int64_t nowMs) {
  // Notice is checked first, then distance, then the grid. TooFar compares zone days: with
  // maxAdvanceDays 60, a start on today + 60 passes and one on today + 61 fails. A negative
  // setting counts as 0.
  if (startMs < nowMs + rules.minimumNotice * kMinute) return SlotCheck::TooSoon;
  auto today = wallTimeIn(zone, nowMs).day;
  auto at = wallTimeIn(zone, startMs);
  if (at.day > today + std::max(rules.maxAdvanceDays, 0)) return SlotCheck::TooFar;
  if (startMs % kMinute != 0) return SlotCheck::NotASlot;
  // Example: a window of 540 to 720 (9:00 to 12:00) with duration 30 and no interval gives step
  // 30. A start at 690 ends at 720 and is on the grid. A start at 700 is off the grid, since 160
  // is not a multiple of 30. A blocked part that only touches the slot does not block it.
  int step = rules.slotInterval && *rules.slotInterval > 0 ? *rules.slotInterval : rules.duration;
  if (step <= 0 || rules.duration <= 0) return SlotCheck::NotASlot;
  auto day = windowsOf(rules, at.day, at.weekday);
  int end = at.minute + rules.duration;
  bool onGrid = std::any_of(day.open.begin(), day.open.end(), [&](auto w) {
    return at.minute >= w.first && end <= w.second && (at.minute - w.first) % step == 0;
  });
  bool blocked = std::any_of(day.blocked.begin(), day.blocked.end(),
                             [&](auto b) { return at.minute < b.second && b.first < end; });
  return onGrid && !blocked ? SlotCheck::Ok : SlotCheck::NotASlot;
}

std::vector<int64_t> slotsOn(const BookingRules& rules, const std::string& zone, int64_t day, int64_t nowMs) {
  std::vector<int64_t> out;
  int step = rules.slotInterval && *rules.slotInterval > 0 ? *rules.slotInterval : rules.duration;
  if (step <= 0 || rules.duration <= 0) return out;
  int64_t midnight = startOfDayIn(zone, day);
  // The same weekday formula as wallTimeIn, taken from the day number alone.
  int weekday = static_cast<int>(((day % 7) + 11) % 7);
  for (auto [from, to] : windowsOf(rules, day, weekday).open)
    for (int t = from; t + rules.duration <= to; t += step) {
      // Read back through the wall clock, so a day the clocks change keeps its wall times.
      int64_t at = midnight + t * kMinute;
      // On a day whose offset changes before minute t, midnight plus t minutes is off by the
      // shift. Adding the difference between t and the wall minute read back puts the start where
      // the wall clock shows t. Starts that then fall on another day, or that checkSlot refuses,
      // are dropped.
      at += (t - wallTimeIn(zone, at).minute) * kMinute;
      if (wallTimeIn(zone, at).day == day && checkSlot(rules, zone, at, nowMs) == SlotCheck::Ok) out.push_back(at);
    }
  // Overlapping windows, or two minutes that map to one instant, yield the same start twice.
  // Sorting and unique leave each start once, earliest first.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool isFree(const std::vector<Span>& busy, Span slot, int bufferBefore, int bufferAfter) {
  // Example: a 10:00 to 10:30 slot with bufferBefore 15 becomes 9:45 to 10:30. A busy span ending
  // at 9:50 then makes the slot not free. A busy span ending at 9:45 only touches it and does not.
  Span widened{slot.start - bufferBefore * kMinute, slot.end + bufferAfter * kMinute};
  return std::none_of(busy.begin(), busy.end(), [&](const Span& b) { return overlaps(b, widened); });
}

std::optional<std::string> chooseAdvisor(std::string_view strategy, const std::vector<Candidate>& candidates) {
  std::vector<const Candidate*> free;
  for (auto& c : candidates)
    if (c.free) free.push_back(&c);
  if (free.empty()) return std::nullopt;
  // contact_owner takes the first free owner in list order. When no owner is free, it falls
  // through to the lowest priority, as any strategy other than round_robin does.
  if (strategy == "contact_owner")
    for (auto* c : free)
      if (c->ownsContact) return c->workspaceUserId;
  if (strategy == "round_robin") {
    // An empty stamp sorts first: someone never assigned is next in turn.
    auto next = std::min_element(free.begin(), free.end(), [](const Candidate* a, const Candidate* b) {
      // Stamps compare as text, so an empty stamp comes first. Ties go by priority, and
      // min_element keeps the earliest in the list among equals.
      if (a->lastAssignedAt != b->lastAssignedAt) return a->lastAssignedAt < b->lastAssignedAt;
      return a->priority < b->priority;
    });
    return (*next)->workspaceUserId;
  }
  auto first = std::min_element(free.begin(), free.end(),
                                [](const Candidate* a, const Candidate* b) { return a->priority < b->priority; });
  return (*first)->workspaceUserId;
}

}  // namespace tsr::appointments
