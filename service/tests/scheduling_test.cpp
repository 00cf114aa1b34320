/*
 * Unit tests for the scheduling validators. Each check runs through a helper that reports whether
 * the call was turned away with a 400 ApiError. Every test feeds inputs that should pass and
 * inputs that should be refused. For the checks that normalize input, the test also compares the
 * returned value. No state is shared between tests.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/json_util.hpp"
#include "scheduling/rules.hpp"

namespace json = boost::json;
using namespace tsr;

namespace {

// Runs f and returns true only when it throws ApiError with status 400. A normal return, or an
// ApiError with any other status, gives false. Any other exception type is not caught, so it
// escapes and fails the test.
template <typename F>
bool refused(F&& f) {
  try {
    f();
  } catch (const ApiError& e) {
    return e.status == 400;
  }
  return false;
}

// Single letters and inner hyphens between letter or digit runs pass. Empty text, upper case, a
// leading, trailing or doubled hyphen, a space, a non-ASCII letter and path characters are all
// refused.
TEST(AppointmentSlug, OnlyLowerCaseLettersDigitsAndInnerHyphens) {
  for (const char* ok : {"sales-call", "a", "intro-2", "x1-y2-z3"})
    EXPECT_FALSE(refused([&] { scheduling::checkSlug(ok); })) << ok;
  for (const char* bad : {"", "Sales", "-a", "a-", "a--b", "a b", "café", "a/b", "../x"})
    EXPECT_TRUE(refused([&] { scheduling::checkSlug(bad); })) << bad;
}

TEST(SenderLocalPart, NothingThatCouldBreakOutOfTheHeaderPasses) {
  struct Case {
    std::optional<std::string> given;
    std::optional<std::string> stored;  // nullopt with refused=false: stored as null
    bool refused;
  };
  // Each row gives the input, the value expected back, and whether it is refused. Padded input
  // comes back trimmed, and blank input comes back as nullopt instead of being refused. Line
  // breaks, angle brackets, an at sign, inner spaces, a leading or doubled dot and 65 characters
  // are refused.
  const Case cases[] = {
      {std::nullopt, std::nullopt, false},
      {"   ", std::nullopt, false},
      {" notifications ", "notifications", false},
      {"front.desk+bookings", "front.desk+bookings", false},
      {"a\r\nBcc: x@evil.test", std::nullopt, true},
      {"a\nb", std::nullopt, true},
      {"<admin>", std::nullopt, true},
      {"me@other.test", std::nullopt, true},
      {"two words", std::nullopt, true},
      {".dot", std::nullopt, true},
      {"a..b", std::nullopt, true},
      {std::string(65, 'a'), std::nullopt, true},
  };
  for (auto& c : cases) {
    std::optional<std::string> got;
    bool wasRefused = refused([&] { got = scheduling::checkFromAddress(c.given); });
    EXPECT_EQ(wasRefused, c.refused) << c.given.value_or("(absent)");
    // got keeps its default nullopt when the call throws, so the stored value is compared only for
    // rows that are accepted.
    if (!c.refused) EXPECT_EQ(got, c.stored);
  }
}

TEST(NotificationSettings, MissingKeysTakeTheDefaultsAndOnlyOfferedValuesPass) {
  // The one key given keeps its value and the others take defaults. The size check pins the full
  // set at ten keys, so adding a setting means changing this count.
  auto filled = scheduling::notificationSettingsOf(json::parse(R"({"reminderSms":true})"));
  EXPECT_EQ(filled.at("reminderSms"), true);
  EXPECT_EQ(filled.at("confirmationEmail"), false);
  EXPECT_EQ(filled.at("reminderTimes"), json::array{60});
  EXPECT_EQ(filled.size(), 10u);

  // Reminder times come back sorted with duplicates dropped: [720,5,60,5] becomes [5,60,720].
  auto checked = scheduling::checkNotificationSettings(json::parse(R"({"reminderTimes":[720,5,60,5]})"));
  EXPECT_EQ(checked.at("reminderTimes"), (json::array{5, 60, 720}));

  // Refused: an unoffered minute value (45), a number where an array belongs, a string for a
  // boolean, an unknown key, and a top-level array instead of an object.
  for (const char* bad : {R"({"reminderTimes":[45]})", R"({"reminderTimes":60})", R"({"reminderEmail":"yes"})",
                          R"({"reminderPigeon":true})", R"([])"})
    EXPECT_TRUE(refused([&] { scheduling::checkNotificationSettings(json::parse(bad)); })) << bad;
}

TEST(AppointmentSettings, BuffersIntervalsAndStrategiesComeFromTheOfferedValues) {
  // Buffers must be one of the listed minute values, so negatives and 1, 20 or 90 fail. An absent
  // slot interval passes, as do 15 and 30, but 0, 10 and 45 do not.
  for (int64_t ok : {0, 5, 10, 15, 30, 45, 60}) EXPECT_FALSE(refused([&] { scheduling::checkBuffer(ok, "b"); }));
  for (int64_t bad : {-5, 1, 20, 90}) EXPECT_TRUE(refused([&] { scheduling::checkBuffer(bad, "b"); }));
  for (auto ok : {std::optional<int64_t>{}, std::optional<int64_t>{15}, std::optional<int64_t>{30}})
    EXPECT_FALSE(refused([&] { scheduling::checkSlotInterval(ok); }));
  for (int64_t bad : {0, 10, 45}) EXPECT_TRUE(refused([&] { scheduling::checkSlotInterval(bad); }));
  EXPECT_TRUE(refused([] { scheduling::checkAssignmentStrategy("random"); }));
  EXPECT_FALSE(refused([] { scheduling::checkAssignmentStrategy("round_robin"); }));
}

TEST(AvailabilityRules, DaysAreSortedAndDistinctAndWindowsMustBeSound) {
  // Days come back sorted and distinct: [5,1,3,1] becomes [1,3,5]. A rule with no isActive comes
  // back active.
  auto rules = scheduling::checkAvailabilityRules(
      json::parse(R"([{"days":[5,1,3,1],"startTime":"09:00","endTime":"12:00","isActive":true},
                      {"days":[3],"startTime":"13:00","endTime":"17:00"}])"));
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].days, (std::vector<int>{1, 3, 5}));
  EXPECT_TRUE(rules[1].isActive);

  // Touching windows are fine; an inactive rule never clashes.
  EXPECT_FALSE(refused([] {
    scheduling::checkAvailabilityRules(json::parse(R"([{"days":[1],"startTime":"09:00","endTime":"12:00"},
        {"days":[1],"startTime":"12:00","endTime":"13:00"},
        {"days":[1],"startTime":"09:30","endTime":"10:00","isActive":false}])"));
  }));

  // Refused in turn: an empty window and a reversed window, two active rules overlapping on day 2,
  // day 7, an empty day list, an unpadded hour, 24:00, an unknown field, and an object where an
  // array belongs.
  for (
      const char* bad : {
          R"([{"days":[1],"startTime":"17:00","endTime":"17:00"}])",
          R"([{"days":[1],"startTime":"17:00","endTime":"09:00"}])",
          R"([{"days":[2],"startTime":"09:00","endTime":"12:00"},{"days":[1,2],"startTime":"11:00","endTime":"13:00"}])",
          R"([{"days":[7],"startTime":"09:00","endTime":"12:00"}])",
          R"([{"days":[],"startTime":"09:00","endTime":"12:00"}])",
          R"([{"days":[1],"startTime":"9:00","endTime":"12:00"}])",
          R"([{"days":[1],"startTime":"09:00","endTime":"24:00"}])",
          R"([{"days":[1],"startTime":"09:00","endTime":"12:00","name":"x"}])",
          R"({"days":[1]})",
      })
    EXPECT_TRUE(refused([&] { scheduling::checkAvailabilityRules(json::parse(bad)); })) << bad;
  // An empty array is accepted and yields no rules.
  EXPECT_TRUE(scheduling::checkAvailabilityRules(json::array{}).empty());
}

TEST(QuestionIdentifier, LettersDigitsAndUnderscores) {
  for (const char* ok : {"email", "Full_name_2", "vin"})
    EXPECT_FALSE(refused([&] { scheduling::checkQuestionIdentifier(ok); })) << ok;
  // Empty names, spaces, hyphens and punctuation are refused.
  for (const char* bad : {"", "full name", "a-b", "x;drop"})
    EXPECT_TRUE(refused([&] { scheduling::checkQuestionIdentifier(bad); })) << bad;
}

}  // namespace
