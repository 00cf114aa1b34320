/*
 * Unit tests of the appointment rules as pure functions over values. They cover interval overlap,
 * whole-day busy ranges in a zone, whether a start time is a bookable slot, the slots of a day,
 * buffers against busy time, advisor choice by strategy, and the normalisation of booking answers.
 * Times are milliseconds since the epoch read in the Toronto zone, so the cases span standard and
 * daylight time.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "appointments/answers.hpp"
#include "appointments/calendar.hpp"
#include "core/clock.hpp"

namespace json = boost::json;
using namespace tsr;
using namespace tsr::appointments;

namespace {

// The zone runs five hours behind UTC in winter and four in summer, so its midnights fall at 05:00
// or 04:00 UTC.
const std::string kToronto = "America/Toronto";

// Parses a literal instant; every caller passes a valid one.
int64_t at(const char* iso) { return *msFromIso(iso); }

TEST(AppointmentOverlap, TouchingMeetingsDoNotOverlap) {
  EXPECT_TRUE(overlaps({0, 10}, {5, 15}));
  EXPECT_TRUE(overlaps({0, 10}, {2, 3}));
  // Spans are half-open: one ending at 10 and one starting at 10 only touch, in either order.
  EXPECT_FALSE(overlaps({0, 10}, {10, 20}));
  EXPECT_FALSE(overlaps({10, 20}, {0, 10}));
}

TEST(BusyRange, ReadAsWholeDaysInTheWorkspaceZone) {
  struct Case {
    const char *from, *to, *start, *end;
  };
  // Each case maps an inclusive from–to pair to the span from the zone midnight of the first day
  // to the zone midnight after the last day.
  const Case cases[] = {
      // A range within one day covers the day.
      {"2026-03-10", "2026-03-10", "2026-03-10T04:00:00.000Z", "2026-03-11T04:00:00.000Z"},
      {"2026-01-14", "2026-01-16", "2026-01-14T05:00:00.000Z", "2026-01-17T05:00:00.000Z"},
      // An instant counts by the zone's day: 03:00 UTC is the evening before in Toronto.
      {"2026-01-15T03:00:00Z", "2026-01-15T03:00:00Z", "2026-01-14T05:00:00.000Z", "2026-01-15T05:00:00.000Z"},
      // The days the clocks change are 23 and 25 hours long.
      {"2026-03-08", "2026-03-08", "2026-03-08T05:00:00.000Z", "2026-03-09T04:00:00.000Z"},
      {"2026-11-01", "2026-11-01", "2026-11-01T04:00:00.000Z", "2026-11-02T05:00:00.000Z"},
  };
  for (auto& c : cases) {
    auto span = wholeDaysIn(kToronto, c.from, c.to);
    ASSERT_TRUE(span) << c.from;
    EXPECT_EQ(isoFromMs(span->start), c.start) << c.from;
    EXPECT_EQ(isoFromMs(span->end), c.end) << c.from;
  }
  // A reversed range, a day the calendar does not have and text that is not a date all give no
  // range.
  EXPECT_FALSE(wholeDaysIn(kToronto, "2026-01-15", "2026-01-14"));
  EXPECT_FALSE(wholeDaysIn(kToronto, "2026-02-30", "2026-03-01"));
  EXPECT_FALSE(wholeDaysIn(kToronto, "tomorrow", "2026-03-01"));
}

TEST(BookingSlot, OnlyTheOfferedTimesPass) {
  BookingRules rules;
  rules.duration = 30;
  rules.minimumNotice = 60;
  rules.maxAdvanceDays = 10;
  // Weekdays 1 to 5, from 09:00 to 12:00 as minutes of the day (540 to 720).
  rules.windows = {{{1, 2, 3, 4, 5}, 9 * 60, 12 * 60}};
  // An exception without hours closes the whole day. With hours it either closes that part, or,
  // when open, replaces the day's windows with its own, as Thursday's lost morning shows.
  rules.exceptions = {
      {*dayOfDate("2026-01-13"), false, std::nullopt, std::nullopt},  // Tuesday closed
      {*dayOfDate("2026-01-14"), false, 10 * 60, 11 * 60},            // Wednesday 10–11 out
      {*dayOfDate("2026-01-15"), true, 14 * 60, 16 * 60},             // Thursday afternoon instead
      {*dayOfDate("2026-01-17"), true, 13 * 60, 15 * 60},             // Saturday opened
  };
  int64_t now = at("2026-01-12T13:00:00Z");  // Monday 08:00 in Toronto
  struct Case {
    const char* start;
    SlotCheck expected;
  };
  // The default grid has no :15 start, and a 30-minute slot must end by the window's end: 11:30
  // ends at 12:00, while 11:45 would run to 12:15.
  const Case cases[] = {
      {"2026-01-12T14:00:00Z", SlotCheck::Ok},        // Monday 09:00, exactly the notice ahead
      {"2026-01-12T13:30:00Z", SlotCheck::TooSoon},   // 08:30, inside the notice
      {"2026-01-12T14:15:00Z", SlotCheck::NotASlot},  // off the 30-minute grid
      {"2026-01-12T16:30:00Z", SlotCheck::Ok},        // 11:30 ends with the window
      {"2026-01-12T16:45:00Z", SlotCheck::NotASlot},  // would end after it
      {"2026-01-13T14:00:00Z", SlotCheck::NotASlot},  // the closed Tuesday
      {"2026-01-14T14:30:00Z", SlotCheck::Ok},        // Wednesday 09:30
      {"2026-01-14T15:00:00Z", SlotCheck::NotASlot},  // 10:00 taken out
      {"2026-01-14T16:00:00Z", SlotCheck::Ok},        // 11:00 after it
      {"2026-01-15T14:00:00Z", SlotCheck::NotASlot},  // Thursday's morning replaced
      {"2026-01-15T19:00:00Z", SlotCheck::Ok},        // by 14:00–16:00
      {"2026-01-17T18:00:00Z", SlotCheck::Ok},        // the opened Saturday, 13:00
      {"2026-01-18T15:00:00Z", SlotCheck::NotASlot},  // a plain Sunday
      {"2026-01-22T14:00:00Z", SlotCheck::Ok},        // ten days ahead
      {"2026-01-23T14:00:00Z", SlotCheck::TooFar},    // eleven
  };
  for (auto& c : cases) EXPECT_EQ(checkSlot(rules, kToronto, at(c.start), now), c.expected) << c.start;

  // A 15-minute grid makes the same 09:15 start a slot.
  rules.slotInterval = 15;
  EXPECT_EQ(checkSlot(rules, kToronto, at("2026-01-12T14:15:00Z"), now), SlotCheck::Ok);
  // In summer the same wall time is an hour earlier in UTC.
  EXPECT_EQ(checkSlot(rules, kToronto, at("2026-06-15T13:00:00Z"), at("2026-06-14T12:00:00Z")), SlotCheck::Ok);
  EXPECT_EQ(checkSlot(rules, kToronto, at("2026-06-15T14:00:00Z"), at("2026-06-14T12:00:00Z")), SlotCheck::Ok);
  // The grid is still 15 minutes, so 08:45 local is on it but before the window opens.
  EXPECT_EQ(checkSlot(rules, kToronto, at("2026-06-15T12:45:00Z"), at("2026-06-14T12:00:00Z")), SlotCheck::NotASlot);
}

TEST(BookingSlot, ADaysSlotsAreTheOnesItAccepts) {
  BookingRules rules;
  rules.duration = 45;
  rules.slotInterval = 30;
  rules.minimumNotice = 0;
  // Every day number from 0 to 6, from 09:00 to 11:00.
  rules.windows = {{{0, 1, 2, 3, 4, 5, 6}, 9 * 60, 11 * 60}};
  // Lists each start as UTC text. In winter the starts are five hours ahead of local time. On the
  // spring-forward day now is 09:45 local, which removes 09:00 and 09:30 and leaves 10:00, that is
  // 14:00 UTC.
  auto starts = [&](const char* date, const char* now) {
    std::vector<std::string> out;
    for (auto ms : slotsOn(rules, kToronto, *dayOfDate(date), at(now))) out.push_back(isoFromMs(ms));
    return out;
  };
  // 09:00, 09:30 and 10:00 end by 11:00; 10:30 would not.
  EXPECT_EQ(
      starts("2026-01-14", "2026-01-01T00:00:00Z"),
      (std::vector<std::string>{"2026-01-14T14:00:00.000Z", "2026-01-14T14:30:00.000Z", "2026-01-14T15:00:00.000Z"}));
  // The day the clocks go forward keeps its wall times; the morning already past is gone.
  EXPECT_EQ(starts("2026-03-08", "2026-03-08T13:45:00Z"), (std::vector<std::string>{"2026-03-08T14:00:00.000Z"}));
}

TEST(BookingSlot, BuffersWidenTheSlotAgainstBusyTime) {
  const int64_t m = 60 * 1000;
  // Busy from minute 60 to 90. The third argument widens the slot before its start and the fourth
  // after its end: 90–120 with 15 before becomes 75–120 and meets the busy time, and 30–60 with 5
  // after becomes 30–65.
  std::vector<Span> busy = {{60 * m, 90 * m}};
  EXPECT_TRUE(isFree(busy, {90 * m, 120 * m}, 0, 0));
  EXPECT_FALSE(isFree(busy, {90 * m, 120 * m}, 15, 0));
  EXPECT_TRUE(isFree(busy, {30 * m, 60 * m}, 0, 0));
  EXPECT_FALSE(isFree(busy, {30 * m, 60 * m}, 0, 5));
  EXPECT_FALSE(isFree(busy, {75 * m, 105 * m}, 0, 0));
}

TEST(BookingAdvisor, EachStrategyPicksAFreeAdvisor) {
  // Candidate fields in order: id, priority, last assignment time (empty for never), free, and
  // whether it owns the contact.
  auto c = [](const char* id, int64_t priority, const char* last, bool free, bool owner = false) {
    return Candidate{id, priority, last, free, owner};
  };
  struct Case {
    const char* strategy;
    std::vector<Candidate> candidates;
    std::optional<std::string> expected;
  };
  // first_available takes the free candidate of lowest priority, with list order breaking ties.
  // round_robin takes the free one assigned least recently, never-assigned first, with priority
  // breaking ties. contact_owner takes the free owner, else another free candidate. With no free
  // candidate there is no choice.
  const Case cases[] = {
      {"first_available", {c("a", 1, "", false), c("b", 2, "", true), c("c", 0, "", true)}, "c"},
      {"first_available", {c("a", 0, "", true), c("b", 0, "", true)}, "a"},
      {"round_robin", {c("a", 0, "2026-01-02T00:00:00.000Z", true), c("b", 1, "2026-01-01T00:00:00.000Z", true)}, "b"},
      {"round_robin", {c("a", 0, "2026-01-01T00:00:00.000Z", true), c("b", 5, "", true)}, "b"},
      {"round_robin", {c("a", 0, "2026-01-02T00:00:00.000Z", true), c("b", 1, "", false)}, "a"},
      {"round_robin", {c("a", 3, "", true), c("b", 1, "", true)}, "b"},
      {"contact_owner", {c("a", 0, "", true), c("b", 1, "", true, true)}, "b"},
      {"contact_owner", {c("a", 0, "", true), c("b", 1, "", false, true)}, "a"},
      {"first_available", {c("a", 0, "", false)}, std::nullopt},
      {"round_robin", {}, std::nullopt},
  };
  for (auto& k : cases) EXPECT_EQ(chooseAdvisor(k.strategy, k.candidates), k.expected) << k.strategy;
}

TEST(BookingAnswers, NormalisedOrAbsent) {
  // One option has a label and both have values; only values are accepted as answers.
  json::value options = json::parse(R"({"options":[{"label":"Back pain","value":"back_pain"},{"value":"other"}]})");
  struct Case {
    const char* type;
    const char* raw;       // JSON
    const char* expected;  // JSON, or nullptr for no answer
  };
  // Values are trimmed. Booleans ignore case. Emails are lowercased and one without an @ is
  // refused. Telephones keep their formatting but refuse a bare three digits or trailing words.
  // Multi-selects drop repeats in first-seen order and fail on any unknown value. The number is
  // compared as a JSON number, so its exponent spelling does not matter.
  const Case cases[] = {
      {"boolean", "false", "false"},
      {"boolean", R"(" TRUE ")", "true"},
      {"boolean", R"("yes")", nullptr},
      {"number", R"(" 42.5 ")", "4.25E1"},
      {"number", R"("4x")", nullptr},
      {"email", R"(" Ann@Example.COM ")", R"("ann@example.com")"},
      {"email", R"("ann.example.com")", nullptr},
      {"telephone", R"(" +1 (416) 555-0100 ")", R"("+1 (416) 555-0100")"},
      {"telephone", R"("555")", nullptr},
      {"telephone", R"("416-555-0100 ext 2")", nullptr},
      {"text", R"("   ")", nullptr},
      {"text", R"(" Knee ")", R"("Knee")"},
      {"single_select", R"("back_pain")", R"("back_pain")"},
      {"single_select", R"("Back pain")", nullptr},
      {"multi_select", R"(["other","back_pain","other"])", R"(["other","back_pain"])"},
      {"multi_select", R"(["elbow"])", nullptr},
      {"date", R"("2026-01-12")", R"("2026-01-12")"},
  };
  for (auto& k : cases) {
    auto got = normalizeAnswer(k.type, json::parse(k.raw), options);
    if (!k.expected)
      EXPECT_FALSE(got) << k.type << " " << k.raw;
    else {
      ASSERT_TRUE(got) << k.type << " " << k.raw;
      EXPECT_EQ(*got, json::parse(k.expected)) << k.type << " " << k.raw;
    }
  }
  // A 2001-character text is refused, with null standing in as options for a type that has none.
  EXPECT_FALSE(normalizeAnswer("text", json::value(std::string(2001, 'x')), nullptr));
}

}  // namespace
