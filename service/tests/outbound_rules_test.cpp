/*
 * Checks the pure rules behind outbounds: a short name derived from a campaign goal, who may edit
 * settings, change status or manage members, the checks on cadence, scheduled time and sender
 * address, and generateFilters. That function turns the words of a target into filters over a
 * workspace's contact fields, measured from a given day. No test here opens a database; each
 * compares a function's result, or the status of the ApiError it throws, with a table of cases.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/json_util.hpp"
#include "outbounds/generate.hpp"
#include "outbounds/rules.hpp"

namespace json = boost::json;
using namespace tsr;

namespace {

// The cases show the name keeping the part of the goal that says whom it reaches, dropping leading
// verbs such as "Reach out to" or "Contact", and capitalizing the first letter. A goal without
// words falls back to "New Outbound".
TEST(OutboundRules, NameFromGoalSaysWhomTheCampaignReaches) {
  const std::pair<const char*, const char*> cases[] = {
      {"Follow up with customers whose leases are expiring in the next 90 days to schedule a test drive for the new "
       "models",
       "Leases expiring in the next 90 days"},
      {"Reach out to customers who are due for their next scheduled maintenance service to book an appointment",
       "Due for next scheduled maintenance"},
      {"Check in with customers who purchased a vehicle in the last 30 days to see how they're enjoying it and if "
       "they have questions",
       "Purchased a vehicle in the last 30 days"},
      {"Reach out to customers who might be interested in our current special offers and promotions",
       "Interested in current special offers"},
      {"Contact customers affected by the recent recall to inform them and schedule a service appointment",
       "Affected by the recent recall"},
      {"Contact customers whose vehicles have high trade-in value right now to let them know about upgrade "
       "opportunities",
       "Vehicles with high trade-in value"},
      {"Leads in California who signed up this month", "Leads in California who signed up"},
      {"Book demo calls with enterprise leads who signed up in the last 30 days", "Enterprise leads who signed up"},
      {"Reach out to VIP customers to offer an upgrade", "VIP customers"},
      {"Reach out to customers to offer an upgrade", "Customers to offer an upgrade"},
      {"  customers, who never opened an email", "Customers"},
      {"Remind patients about their upcoming appointments", "Upcoming appointments"},
      {"Ask leads from Instagram if they want to book a free assessment", "Leads from Instagram"},
      {"Collect overdue balances over $100 from customers", "Overdue balances over $100"},
      {"...", "New Outbound"},
  };
  for (auto& [goal, name] : cases) EXPECT_EQ(outbounds::nameFromGoal(goal), name) << goal;
  // Never empty and never longer than a card shows, whatever the goal.
  for (std::string goal : {std::string(300, 'x'), std::string("Promote our spring sale"),
                           std::string("Text everyone ") + std::string(80, 'y'), std::string("!!!")}) {
    auto name = outbounds::nameFromGoal(goal);
    EXPECT_FALSE(name.empty()) << goal;
    EXPECT_LE(name.size(), 40u) << goal;
  }
}

TEST(OutboundRules, OnlyTheCreatorChangesSettingsAndOnlyOfADraft) {
  struct Case {
    const char* status;
    outbounds::Caller caller;
    int refusal;  // 0: allowed
    const char* message;
  };
  // creator has both flags, owner only the second, and admin neither flag but the admin role.
  const outbounds::Caller creator{true, true, "member"}, owner{false, true, "member"}, admin{false, false, "admin"};
  // A draft may be changed only by the creator, with 403 even for an admin. A published or
  // archived outbound gives the creator 409 naming the step to take, while a non-creator still
  // gets 403.
  const Case cases[] = {
      {"draft", creator, 0, ""},
      {"draft", owner, 403, "Only the creator can edit this outbound"},
      {"draft", admin, 403, "Only the creator can edit this outbound"},
      {"published", creator, 409, "Unpublish to make changes"},
      {"archived", creator, 409, "Unarchive to make changes"},
      {"published", owner, 403, "Only the creator can edit this outbound"},
  };
  for (auto& c : cases) {
    auto refusal = outbounds::settingsRefusal(c.status, c.caller);
    EXPECT_EQ(refusal ? refusal->status : 0, c.refusal) << c.status;
    if (refusal) EXPECT_STREQ(refusal->what(), c.message) << c.status;
  }
  // Changing status passes with either flag or with the admin or owner role; a member with neither
  // flag is refused.
  EXPECT_TRUE(outbounds::mayChangeStatus(creator));
  EXPECT_TRUE(outbounds::mayChangeStatus(owner));
  EXPECT_TRUE(outbounds::mayChangeStatus(admin));
  EXPECT_TRUE(outbounds::mayChangeStatus({false, false, "owner"}));
  EXPECT_FALSE(outbounds::mayChangeStatus({false, false, "member"}));
  // Managing members follows the second flag, not the role: role "owner" without that flag is
  // refused.
  EXPECT_TRUE(outbounds::mayManageMembers(owner));
  EXPECT_FALSE(outbounds::mayManageMembers({true, false, "owner"}));
}

TEST(OutboundRules, CadenceScheduleAndSenderAddressAreCheckedWhole) {
  // Runs a check and returns the ApiError status, or 200 if nothing was thrown.
  auto status = [](auto&& check) {
    try {
      check();
    } catch (const ApiError& e) {
      return e.status;
    }
    return 200;
  };
  // A cadence is null or an object holding exactly maxTouches, an integer from 1 to 50, and a
  // period of day, week or month. A string count, a fraction, an unknown or missing period, or an
  // extra key is a 400.
  const std::pair<const char*, int> cadences[] = {
      {"null", 200},
      {R"({"maxTouches":1,"period":"day"})", 200},
      {R"({"maxTouches":50,"period":"month"})", 200},
      {R"({"maxTouches":0,"period":"week"})", 400},
      {R"({"maxTouches":51,"period":"week"})", 400},
      {R"({"maxTouches":2.5,"period":"week"})", 400},
      {R"({"maxTouches":"3","period":"week"})", 400},
      {R"({"maxTouches":3,"period":"year"})", 400},
      {R"({"maxTouches":3})", 400},
      {R"({"maxTouches":3,"period":"week","extra":1})", 400},
  };
  for (auto& [cadence, expected] : cadences)
    EXPECT_EQ(status([&] { outbounds::checkCadence(json::parse(cadence)); }), expected) << cadence;

  // A full timestamp with an offset is turned into UTC with milliseconds: 10:00 at +01:00 becomes
  // 09:00Z. A bare date, a time without seconds or zone, a word or an epoch number is refused.
  EXPECT_EQ(outbounds::checkScheduledAt(json::string("2026-03-04T10:00:00+01:00")),
            json::value("2026-03-04T09:00:00.000Z"));
  for (auto bad : {R"("2026-03-04")", R"("2026-03-04T09:00")", R"("tomorrow")", "1741078800000"})
    EXPECT_EQ(status([&] { outbounds::checkScheduledAt(json::parse(bad)); }), 400) << bad;

  // The domain is lowercased and must equal the workspace's, while the local part keeps its case.
  // Letters, digits, dots, underscores and hyphens pass; a plus, a space, an empty part or a
  // missing @ do not.
  EXPECT_EQ(outbounds::checkSenderAddress("Sales.Team_1-a@Example.COM", "example.com"), "Sales.Team_1-a@example.com");
  for (auto bad : {"sales+news@example.com", "@example.com", "sales@other.com", "sales", "sa les@example.com"})
    EXPECT_EQ(status([&] { outbounds::checkSenderAddress(bad, "example.com"); }), 400) << bad;
}

// A small workspace of contact fields; today is 2026-03-10.
std::vector<outbounds::ContactField> fixtureFields() {
  // Each field gives a key, a label, a data type and, for the select types, options as value-label
  // pairs.
  return {
      {"type", "Type", "single_select", {{"lead", "Lead"}, {"customer", "Customer"}, {"churned", "Churned"}}},
      {"tier", "Tier", "multi_select", {{"gold", "Gold"}, {"silver", "Silver"}, {"back", "Back"}}},
      {"lease", "Lease Expiration Date", "date", {}},
      {"bought", "Purchase Date", "date", {}},
      {"mileage", "Mileage", "number", {}},
      {"worth", "Vehicle Value", "currency", {}},
      {"vip", "VIP", "boolean", {}},
      {"balance", "Outstanding balance", "currency", {}},
      {"seen", "Last Interaction", "datetime", {}},
      {"city", "City", "text", {}},
  };
}

// Filters come out in the order of the fields list, not of the words (mileage before worth). A
// span of days becomes two exclusive bounds around an inclusive range: "next 90 days" from
// 2026-03-10 gives gt 03-09 and lt 06-09, i.e. 10 March to 8 June; "last 30 days" gives gt 02-07
// and lt 03-11. "60,000" and "$25k" read as 60000.0 and 25000.0.
TEST(OutboundGenerate, WordsOfTheTargetBecomeFiltersOnTheWorkspaceFields) {
  const std::pair<const char*, const char*> cases[] = {
      {"Follow up with customers whose leases are expiring in the next 90 days to schedule a test drive",
       R"([{"facetDefinitionId":"type","operator":"eq","value":"customer"},
           {"facetDefinitionId":"lease","operator":"gt","value":"2026-03-09"},
           {"facetDefinitionId":"lease","operator":"lt","value":"2026-06-09"}])"},
      {"Leads and churned contacts with mileage over 60,000",
       R"([{"facetDefinitionId":"type","operator":"in","value":["lead","churned"]},
           {"facetDefinitionId":"mileage","operator":"gt","value":60000.0}])"},
      {"Gold customers who are not VIP",
       R"([{"facetDefinitionId":"type","operator":"eq","value":"customer"},
           {"facetDefinitionId":"tier","operator":"in","value":["gold"]},
           {"facetDefinitionId":"vip","operator":"eq","value":false}])"},
      {"Non-customers who purchased in the last 30 days",
       R"([{"facetDefinitionId":"type","operator":"neq","value":"customer"},
           {"facetDefinitionId":"bought","operator":"gt","value":"2026-02-07"},
           {"facetDefinitionId":"bought","operator":"lt","value":"2026-03-11"}])"},
      {"Contacts whose vehicle value is under $25k with at least 100000 miles",
       R"([{"facetDefinitionId":"mileage","operator":"gte","value":100000.0},
           {"facetDefinitionId":"worth","operator":"lt","value":25000.0}])"},
      {"VIPs whose last interaction was this month",
       R"([{"facetDefinitionId":"vip","operator":"eq","value":true},
           {"facetDefinitionId":"seen","operator":"gt","value":"2026-02-28T23:59:59"},
           {"facetDefinitionId":"seen","operator":"lt","value":"2026-04-01"}])"},
      {"Win back churned customers with balances over $100",
       R"([{"facetDefinitionId":"type","operator":"in","value":["customer","churned"]},
           {"facetDefinitionId":"balance","operator":"gt","value":100.0}])"},
      // Text is not guessed at; a span with no date field named, and "lease" is not "lead".
      {"Everyone in Denver", "[]"},
      {"Leases in the next 30 days", "[]"},
      {"People without an email address", "[]"},
  };
  auto fields = fixtureFields();
  // Comparing serialized JSON makes key order and number type count, so a figure must come out as
  // a double, not an integer.
  for (auto& [prompt, expected] : cases)
    EXPECT_EQ(json::serialize(outbounds::generateFilters(prompt, fields, "2026-03-10")),
              json::serialize(json::parse(expected)))
        << prompt;
}

}  // namespace
