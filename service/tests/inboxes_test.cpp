/*
 * Checks the inbox rule functions that need no database: the business hours check, E.164 phone
 * numbers, the name derived from an inbox's purpose text, who may grant which role, and the fixed
 * lists of icon colors, icon names, assignment strategies, channel preferences and member roles.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/json_util.hpp"
#include "inboxes/rules.hpp"

namespace json = boost::json;
using namespace tsr;

namespace {

// Maps the outcome of checkBusinessHours to a status: 200 when it returns, otherwise the
// ApiError's status; other exceptions pass through.
int statusOf(const char* hoursJson) {
  try {
    inboxes::checkBusinessHours(json::parse(hoursJson));
  } catch (const ApiError& e) {
    return e.status;
  }
  return 200;
}

TEST(InboxRules, BusinessHoursAcceptOnlyDaysAndClockTimes) {
  struct Case {
    const char* hours;
    int status;
  };
  // Accepted: null, an empty schedule, and entries with an integer day from 0 to 6 and two-digit
  // HH:MM times, even when the end is before the start. Refused: any top level but an object
  // holding only schedule, a non-array schedule, days outside 0 to 6 or not integers, times such
  // as 9:00, 24:00 or 09:60, a missing end and an extra key.
  const Case cases[] = {
      {"null", 200},
      {R"({"schedule":[]})", 200},
      {R"({"schedule":[{"day":0,"start":"00:00","end":"23:45"},{"day":6,"start":"09:00","end":"17:00"}]})", 200},
      {R"({"schedule":[{"day":1,"start":"22:00","end":"02:00"}]})", 200},  // stored; matches no minute
      {R"([])", 400},
      {R"({})", 400},
      {R"({"schedule":{}})", 400},
      {R"({"schedule":[],"timezone":"UTC"})", 400},
      {R"({"schedule":[{"day":7,"start":"09:00","end":"17:00"}]})", 400},
      {R"({"schedule":[{"day":-1,"start":"09:00","end":"17:00"}]})", 400},
      {R"({"schedule":[{"day":1.5,"start":"09:00","end":"17:00"}]})", 400},
      {R"({"schedule":[{"day":"1","start":"09:00","end":"17:00"}]})", 400},
      {R"({"schedule":[{"day":1,"start":"9:00","end":"17:00"}]})", 400},
      {R"({"schedule":[{"day":1,"start":"24:00","end":"17:00"}]})", 400},
      {R"({"schedule":[{"day":1,"start":"09:60","end":"17:00"}]})", 400},
      {R"({"schedule":[{"day":1,"start":"09:00"}]})", 400},
      {R"({"schedule":[{"day":1,"start":"09:00","end":"17:00","note":"x"}]})", 400},
  };
  for (auto& c : cases) EXPECT_EQ(statusOf(c.hours), c.status) << c.hours;
}

TEST(InboxRules, ForwardingNumbersMustBeE164) {
  // A plus, a first digit other than 0 and nothing but digits; the cases accept seven digits and
  // refuse six and sixteen.
  for (auto ok : {"+15125550100", "+442071838750", "+3312345"}) EXPECT_TRUE(inboxes::isE164(ok)) << ok;
  for (auto bad : {"", "15125550100", "+0125550100", "+1 512 555 0100", "+1234567890123456", "+123456", "+1512555010a"})
    EXPECT_FALSE(inboxes::isE164(bad)) << bad;
}

TEST(InboxRules, NewInboxIsNamedFromWhatItsPurposeIsAbout) {
  // The name keeps the subject of the purpose, dropping leading verbs and phrases such as about,
  // capitalizes its first letter, joins two subjects with and, and falls back to New Inbox when
  // there are no words.
  const std::pair<std::string, std::string> cases[] = {
      {"Answer patients' questions about billing and insurance claims. Be warm.", "Billing and insurance"},
      {"handle customer support inquiries about orders, returns, and product questions", "Customer support"},
      {"This inbox is for questions about parking, opening hours and directions",
       "Parking, opening hours and directions"},
      {"Wholesale orders from partner clinics. Be brief.", "Wholesale orders"},
      {"Take bookings for the spa", "Bookings"},
      {"You are the friendly front desk of Demo Workspace", "Front desk"},
      {"Sales. Answer pricing questions.", "Sales"},
      {"Book appointments, politely", "Appointments"},
      {"Billing, refunds", "Billing and refunds"},
      {"Refunds, and more", "Refunds"},
      {"Returns and refunds", "Returns and refunds"},
      {"Support:\nanything", "Support"},
      {"Handle incoming calls", "Calls"},  // nothing but the kind of message: that is the name
      {"Handle everything related to our international shipping partners and logistics",
       "International shipping partners"},  // two subjects would not fit
      {"Réservations et annulations", "Réservations et annulations"},
      {"...", "New Inbox"},
      {"   ", "New Inbox"},
  };
  for (auto& [purpose, name] : cases) EXPECT_EQ(inboxes::nameFromPurpose(purpose), name) << purpose;
  // Never longer than a sidebar can show.
  for (auto long_ : {std::string(300, 'x') + " words", std::string("Answer questions about ") + std::string(60, 'y'),
                     std::string("Billing, refunds, cancellations, loyalty cards, vouchers and gift certificates")}) {
    auto name = inboxes::nameFromPurpose(long_);
    EXPECT_LE(name.size(), 40u) << long_;
    EXPECT_FALSE(name.empty()) << long_;
  }
  // A long list is cut to the items that fit, here three, still joined with and.
  EXPECT_EQ(inboxes::nameFromPurpose("Billing, refunds, cancellations, loyalty cards, vouchers and gift certificates"),
            "Billing, refunds and cancellations");
  // A long word is cut between characters, not inside one.
  std::string accents = "x";
  for (int i = 0; i < 30; ++i) accents += "\xc3\xa9";
  // x plus thirty two-byte characters is 61 bytes; 40 would split the twentieth pair, so the name
  // stops at 39 bytes, x and nineteen whole characters.
  EXPECT_EQ(inboxes::nameFromPurpose(accents).size(), 39u);
}

// mayGrant(granter, role): owners may grant owner, admins may grant admin and member, and members
// and an empty role grant nothing.
TEST(InboxRules, OnlyOwnersGrantOwner) {
  EXPECT_TRUE(inboxes::mayGrant("owner", "owner"));
  EXPECT_TRUE(inboxes::mayGrant("admin", "admin"));
  EXPECT_TRUE(inboxes::mayGrant("admin", "member"));
  EXPECT_FALSE(inboxes::mayGrant("admin", "owner"));
  EXPECT_FALSE(inboxes::mayGrant("member", "member"));
  EXPECT_FALSE(inboxes::mayGrant("", "member"));
}

// Checks are case-sensitive, so Blue is refused where pink is accepted.
TEST(InboxRules, EnumerationsHoldTheirListsOnly) {
  EXPECT_TRUE(inboxes::isIconColor("pink"));
  EXPECT_FALSE(inboxes::isIconColor("Blue"));
  EXPECT_TRUE(inboxes::isIconName("paper_plane"));
  EXPECT_FALSE(inboxes::isIconName("sparkles"));
  EXPECT_TRUE(inboxes::isAssignmentStrategy("load_balanced"));
  EXPECT_FALSE(inboxes::isAssignmentStrategy("random"));
  EXPECT_TRUE(inboxes::isChannelPreference("voice_only"));
  EXPECT_FALSE(inboxes::isMemberRole("viewer"));
}

}  // namespace
