#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "conversations/handoff.hpp"
#include "conversations/recordings.hpp"
#include "core/json_util.hpp"

namespace json = boost::json;
using namespace tsr;
using namespace tsr::conversations;

namespace {

const json::value kWeekdays =
    json::parse(R"({"schedule":[{"day":1,"start":"09:00","end":"17:00"},{"day":2,"start":"09:00","end":"17:00"},)"
                R"({"day":6,"start":"22:00","end":"06:00"}]})");

TEST(Handoff, TheAgentAnswersOnlyWithinItsShareAndHours) {
  struct Case {
    int traffic;
    json::value hours;
    WeekMoment at;
    int roll;
    FirstResponder expected;
  };
  const Case cases[] = {
      {100, nullptr, {0, 3 * 60}, 99, FirstResponder::Agent},                      // no hours: always open
      {100, json::parse(R"({"schedule":[]})"), {3, 0}, 0, FirstResponder::Agent},  // empty schedule: open
      {100, kWeekdays, {1, 9 * 60}, 0, FirstResponder::Agent},                     // opening minute counts
      {100, kWeekdays, {2, 17 * 60}, 0, FirstResponder::Agent},                    // closing minute counts
      {100, kWeekdays, {2, 17 * 60 + 1}, 0, FirstResponder::PersonOutsideHours},
      {100, kWeekdays, {3, 12 * 60}, 0, FirstResponder::PersonOutsideHours},  // a day without hours
      {100, kWeekdays, {6, 23 * 60}, 0, FirstResponder::PersonOutsideHours},  // a range over midnight matches nothing
      {90, nullptr, {1, 600}, 89, FirstResponder::Agent},
      {90, nullptr, {1, 600}, 90, FirstResponder::PersonByTraffic},
      {0, nullptr, {1, 600}, 0, FirstResponder::PersonByTraffic},  // traffic 0: never the agent
      {5, kWeekdays, {3, 600}, 50, FirstResponder::PersonByTraffic},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    Routing routing{c.traffic, "round_robin", c.hours};
    EXPECT_EQ(firstResponder(routing, c.at, c.roll), c.expected) << "case " << i;
  }
}

TEST(Handoff, WeekMomentsAreTakenInTheWorkspaceZone) {
  // 2026-01-05 is a Monday; 15:30 UTC is 09:30 in Chicago (UTC-6) and 04:30 on Tuesday in Auckland (UTC+13).
  const int64_t ms = 1767627000000;
  auto chicago = weekMomentIn("America/Chicago", ms);
  EXPECT_EQ(chicago.weekday, 1);
  EXPECT_EQ(chicago.minute, 9 * 60 + 30);
  auto auckland = weekMomentIn("Pacific/Auckland", ms);
  EXPECT_EQ(auckland.weekday, 2);
  EXPECT_EQ(auckland.minute, 4 * 60 + 30);
  auto unknown = weekMomentIn("../../etc/passwd", ms);  // read as UTC
  EXPECT_EQ(unknown.minute, 15 * 60 + 30);
}

TEST(Handoff, TheTeamMemberFollowsTheStrategy) {
  const std::vector<Candidate> team = {
      {"m1", "wu1", true, true, 4, 1, "2026-01-05T10:00:00.000Z"},
      {"m2", "wu2", true, true, 1, 1, "2026-01-05T12:00:00.000Z"},
      {"m3", "wu3", false, true, 0, 1, ""},                         // not assignable
      {"m4", "wu4", true, false, 0, 1, ""},                         // inactive
      {"m5", "wu5", true, true, 6, 4, "2026-01-05T09:00:00.000Z"},  // heavy weight: 1.5 per unit
  };
  struct Case {
    const char* strategy;
    const char* owner;
    const char* expected;
  };
  const Case cases[] = {
      {"round_robin", "", "m5"},                   // assigned longest ago
      {"load_balanced", "", "m2"},                 // fewest active for its weight
      {"contact_owner_round_robin", "wu2", "m2"},  // the owner is on the team
      {"contact_owner_round_robin", "wu3", "m5"},  // the owner cannot be assigned: round robin
      {"contact_owner_round_robin", "", "m5"},
  };
  for (auto& c : cases) EXPECT_EQ(chooseMember(team, c.strategy, c.owner), c.expected) << c.strategy << " " << c.owner;

  // Never assigned goes first; equal times keep the team's order.
  std::vector<Candidate> fresh = {{"a", "wa", true, true, 0, 1, "2026-01-01T00:00:00.000Z"},
                                  {"b", "wb", true, true, 0, 1, ""},
                                  {"c", "wc", true, true, 0, 1, ""}};
  EXPECT_EQ(chooseMember(fresh, "round_robin", ""), "b");
  EXPECT_EQ(chooseMember(fresh, "load_balanced", ""), "b");
  EXPECT_EQ(chooseMember({{"x", "wx", false, true, 0, 1, ""}}, "round_robin", ""), std::nullopt);
}

TEST(Recordings, ByteRangesFollowTheRangeHeader) {
  using Kind = ByteRange::Kind;
  struct Case {
    const char* header;
    Kind kind;
    uint64_t first = 0, last = 0;
  };
  const Case cases[] = {
      {"", Kind::Whole},
      {"bytes=0-99", Kind::Part, 0, 99},
      {"Bytes=0-99", Kind::Part, 0, 99},  // the unit is case-insensitive
      {"bytes=100-", Kind::Part, 100, 999},
      {"bytes=900-5000", Kind::Part, 900, 999},  // the end is clamped
      {"bytes=-200", Kind::Part, 800, 999},      // the last 200 bytes
      {"bytes=-5000", Kind::Part, 0, 999},
      // Not a range this server honours: the whole file, never a guess.
      {"bytes=0-1,5-6", Kind::Whole},
      {"items=0-5", Kind::Whole},
      {"bytes= 0-10", Kind::Whole},
      {"bytes=0 -10", Kind::Whole},
      {"bytes=0-10 ", Kind::Whole},
      {"bytes=+0-10", Kind::Whole},
      {"bytes=x-10", Kind::Whole},
      {"bytes=-", Kind::Whole},
      {"bytes=10", Kind::Whole},
      {"bytes=1000-", Kind::Unsatisfiable},
      {"bytes=50-10", Kind::Unsatisfiable},
      {"bytes=-0", Kind::Unsatisfiable},
  };
  for (auto& c : cases) {
    auto got = parseByteRange(c.header, 1000);
    EXPECT_EQ(got.kind, c.kind) << c.header;
    if (c.kind == Kind::Part) {
      EXPECT_EQ(got.first, c.first) << c.header;
      EXPECT_EQ(got.last, c.last) << c.header;
    }
  }
  EXPECT_EQ(parseByteRange("bytes=0-", 0).kind, Kind::Unsatisfiable) << "an empty file has no first byte";
}

}  // namespace
