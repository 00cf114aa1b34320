#pragma once
// Time rules of appointments as functions of values: overlap, whole days in the
// workspace's zone, whether a start is one of a type's bookable slots, and which
// advisor a booking goes to. The handlers read the rows; these decide.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tsr::appointments {

// Milliseconds since the epoch, end exclusive.
struct Span {
  int64_t start = 0, end = 0;
};
// Touching spans do not overlap: a meeting may start when another ends.
inline bool overlaps(Span a, Span b) { return a.start < b.end && b.start < a.end; }

// A day of the calendar as days since 1970-01-01.
std::optional<int64_t> dayOfDate(std::string_view yyyyMmDd);
std::string dateOfDay(int64_t day);
// The instant at which the day begins in the IANA zone (a day starting in a
// gap, which no zone here has at midnight, begins at its first existing minute).
int64_t startOfDayIn(const std::string& zone, int64_t day);
// The zone's day the instant falls on, and the minutes since that day's midnight on its wall clock.
struct WallTime {
  int64_t day = 0;
  int minute = 0;
  int weekday = 0;  // 0 = Sunday
};
WallTime wallTimeIn(const std::string& zone, int64_t ms);

// A range as whole days in the zone: from the start of the day the first bound
// falls on to the end of the day the second falls on, so a range within one day
// covers that day. Each bound is a date "yyyy-MM-dd" or an ISO instant. nullopt
// when a bound cannot be read or the range ends before it starts.
std::optional<Span> wholeDaysIn(const std::string& zone, std::string_view rangeStart, std::string_view rangeEnd);

// A type's booking settings, as stored.
struct Window {
  std::vector<int> days;  // weekdays, 0 = Sunday
  int startMinute = 0, endMinute = 0;
};
struct Exception {
  int64_t day = 0;
  bool isAvailable = false;
  std::optional<int> startMinute, endMinute;  // both or neither
};
struct BookingRules {
  int duration = 30;
  std::optional<int> slotInterval;  // the duration when absent
  int bufferBefore = 0, bufferAfter = 0;
  int minimumNotice = 0;  // minutes
  int maxAdvanceDays = 60;
  std::vector<Window> windows;  // active ones only
  std::vector<Exception> exceptions;
};

// The windows of a day: the weekday's, unless an available exception with
// times gives that date its own window; an unavailable exception without
// times closes the day, one with times takes that part out of it.
struct DayWindows {
  std::vector<std::pair<int, int>> open;     // minutes since midnight
  std::vector<std::pair<int, int>> blocked;  // taken out of them
};
DayWindows windowsOf(const BookingRules& rules, int64_t day, int weekday);

enum class SlotCheck { Ok, NotASlot, TooSoon, TooFar };
// Whether `startMs` is a slot as the booking page offers them: on the grid of a
// window of its day (in the zone) stepping by the interval, ending within the
// window, not in a blocked part, at least the notice after now, and on a day
// no later than today + maxAdvanceDays.
SlotCheck checkSlot(const BookingRules& rules, const std::string& zone, int64_t startMs, int64_t nowMs);

// The starts of a day's slots (the day in the zone), as checkSlot accepts them, earliest first.
std::vector<int64_t> slotsOn(const BookingRules& rules, const std::string& zone, int64_t day, int64_t nowMs);

// Whether the slot, widened by the type's buffers, is clear of every busy span.
bool isFree(const std::vector<Span>& busy, Span slot, int bufferBefore, int bufferAfter);

// One advisor of a type, as the choice sees it.
struct Candidate {
  std::string workspaceUserId;
  int64_t priority = 0;        // lower first
  std::string lastAssignedAt;  // ISO instant, empty when never
  bool free = false;           // clear at the slot
  bool ownsContact = false;    // the booking contact's owner
};
// first_available: the first free advisor by priority, then list order;
// round_robin: the free one assigned longest ago (never first), then by priority;
// contact_owner: the contact's owner when free, else as first_available.
// nullopt when nobody is free.
std::optional<std::string> chooseAdvisor(std::string_view strategy, const std::vector<Candidate>& candidates);

}  // namespace tsr::appointments
