// The campaign runner and the outbound figures, driven pass by pass at chosen
// moments (no sleeping): who is selected, who is skipped and why, the outreach
// limit, business hours in the workspace's zone, stopping, and a restart that
// never sends a step twice.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>
#include <memory>

#include "api/app.hpp"
#include "channels/store.hpp"
#include "core/clock.hpp"
#include "outbounds/runner.hpp"
#include "outbounds/stats.hpp"
#include "outbounds/touches.hpp"

namespace json = boost::json;
using namespace tsr;

namespace {

// Milliseconds per day and per hour, the unit of every moment passed to the runner here.
constexpr int64_t kDay = 24LL * 3600 * 1000;
constexpr int64_t kHour = 3600LL * 1000;

// Parses an ISO timestamp to milliseconds; the result is dereferenced unchecked, so every text
// given must parse.
int64_t at(const char* iso) { return *msFromIso(iso); }

// Gives an empty string for a missing or non-string field, so an absent value compares equal to
// "".
std::string text(const json::object& row, const char* key) {
  auto* v = row.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// Each test builds a fresh App over an in-memory database. SetUp adds a single-select Tier field
// with gold and silver options, and an assigned phone number that a later test uses as a sender.
struct RunnerFixture : ::testing::Test {
  std::unique_ptr<api::App> app = std::make_unique<api::App>(Settings{}, ":memory:");
  const std::string ws = "ws_1";
  // A Monday, 10:00 in Toronto (the default zone of a workspace).
  const int64_t monday = at("2026-12-14T15:00:00Z");
  std::string tier, number;

  void SetUp() override {
    json::array options;
    for (const char* v : {"gold", "silver"}) options.push_back(json::object{{"label", v}, {"value", v}});
    tier = put("facetDefinition", {{"key", "tier"},
                                   {"label", "Tier"},
                                   {"dataType", "single_select"},
                                   {"targetObjectType", "contact"},
                                   {"configJson", json::object{{"options", options}}}});
    number = put("channelPhoneNumber", {{"phoneNumber", "+14165550100"}, {"country", "CA"}, {"status", "assigned"}});
  }

  // put, change and get each run in their own committed transaction as ws_1 with no user. get
  // dereferences its result, so the row must exist.
  std::string put(const char* entity, json::object fields) {
    store::Db::Tx tx(app->db);
    auto row = app->records.insert(tx, {ws, std::nullopt}, entity, fields);
    tx.commit();
    return text(row, "id");
  }
  void change(const char* entity, const std::string& id, json::object fields) {
    store::Db::Tx tx(app->db);
    app->records.update(tx, {ws, std::nullopt}, entity, id, fields);
    tx.commit();
  }
  json::object get(const char* entity, const std::string& id) { return *app->records.get(ws, entity, id); }

  // An empty email or phone leaves that field unset. An empty tierValue stores no Tier value, so
  // the contact matches no tier filter.
  std::string contact(const char* first, const char* email, const char* phone = "", const char* tierValue = "gold") {
    json::object f{{"firstName", first}, {"lastName", "Tester"}};
    if (*email) f["email"] = email;
    if (*phone) f["phoneNumber"] = phone;
    std::string id = put("contact", f);
    if (*tierValue)
      put("facetValue", {{"facetDefinitionId", tier},
                         {"targetObjectType", "contact"},
                         {"targetObjectId", id},
                         {"resolvedAt", isoNow()},
                         {"valueText", tierValue}});
    return id;
  }

  // A live outbound to the gold contacts, sending e-mail from one address.
  std::string outbound(json::object extra = {}) {
    // Keys in extra replace these defaults. An e-mail sender is stored after the outbound row, so
    // every outbound made here can send e-mail.
    json::object f{
        {"agentId", "agt_1"},
        {"name", "winter tune-ups"},
        {"status", "published"},
        {"contactFilters",
         json::object{
             {"filters", json::array{json::object{{"facetDefinitionId", tier}, {"operator", "eq"}, {"value", "gold"}}}},
             {"logic", "and"},
             {"mode", "manual"}}}};
    for (auto& [k, v] : extra) f[k] = v;
    std::string id = put("outbound", f);
    put("outboundSender", {{"outboundId", id}, {"type", "email"}, {"fromEmail", "sales@shop.example"}});
    return id;
  }

  // runPass receives moment directly while StoryTime is held for the pass. The tests expect the
  // times the runner writes, such as sentAt and startedAt, to equal moment.
  outbounds::PassReport pass(int64_t moment, const outbounds::RunnerOptions& options = {}) {
    StoryTime story(moment);
    return outbounds::runPass(*app, moment, options);
  }

  // Gives an empty object when the contact was never selected; the tests read that as not a
  // recipient.
  json::object recipientOf(const std::string& outboundId, const std::string& contactId) {
    for (auto& r : app->records.list(ws, "outboundRecipient", "outboundId", outboundId))
      if (text(r, "contactId") == contactId) return r;
    return {};
  }
  size_t recipientCount(const std::string& outboundId) {
    return app->records.list(ws, "outboundRecipient", "outboundId", outboundId).size();
  }
  // Throws if touchCount is absent; every recipient read here has one.
  int64_t touchCount(const json::object& r) { return r.at("touchCount").to_number<int64_t>(); }
  size_t emailsTo(const std::string& contactId) {
    return app->records.list(ws, "channelEmailMessage", "contactId", contactId).size();
  }
};

// Each case makes a fresh outbound and ends by archiving it and removing the newcomer, so every
// case again starts with Ana as the only gold contact. The cases show the auto-add interval
// counted from the first pass: daily adds at 24 hours but not 23, weekly at 7 days but not 6, none
// never.
TEST_F(RunnerFixture, SelectsExactlyTheMatchingContactsOnceAndAddsNewOnesOnlyWhenAutoAddSays) {
  auto ana = contact("Ana", "ana@example.com");
  auto ben = contact("Ben", "ben@example.com", "", "silver");
  auto cai = contact("Cai", "cai@example.com", "", "");
  struct Case {
    const char* autoAdd;
    int64_t later;
    bool addsNewContact;
  };
  const Case cases[] = {{"none", 8 * kDay, false},
                        {"daily", 23 * kHour, false},
                        {"daily", kDay, true},
                        {"weekly", 6 * kDay, false},
                        {"weekly", 7 * kDay, true}};
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.autoAdd) + " after " + std::to_string(c.later / kHour) + " h");
    auto id = outbound({{"autoAddContacts", c.autoAdd}});
    auto report = pass(monday);
    // Ben is silver and Cai has no tier, so only Ana is selected and the stat row counts one
    // recipient.
    EXPECT_EQ(report.selected, 1);
    EXPECT_EQ(recipientCount(id), 1u);
    EXPECT_FALSE(recipientOf(id, ana).empty());
    EXPECT_TRUE(recipientOf(id, ben).empty()) << "another tier";
    EXPECT_TRUE(recipientOf(id, cai).empty()) << "no tier";
    EXPECT_EQ(get("outboundStat", text(app->records.list(ws, "outboundStat", "outboundId", id).front(), "id"))
                  .at("totalRecipients")
                  .to_number<int64_t>(),
              1);
    // An hour later Ana still matches, but no second row may appear.
    pass(monday + kHour);
    EXPECT_EQ(recipientCount(id), 1u) << "a contact is a recipient once";

    auto newcomer = contact("Dee", "dee@example.com");
    pass(monday + c.later);
    EXPECT_EQ(!recipientOf(id, newcomer).empty(), c.addsNewContact);
    change("outbound", id, {{"status", "archived"}});
    store::Db::Tx tx(app->db);
    app->records.remove(tx, {ws, std::nullopt}, "contact", newcomer);
    tx.commit();
  }
}

// Null contactFilters means no target, so the pass selects nobody rather than every contact.
TEST_F(RunnerFixture, AnOutboundWithoutFiltersReachesNobody) {
  contact("Ana", "ana@example.com");
  auto id = outbound({{"contactFilters", nullptr}});
  EXPECT_EQ(pass(monday).selected, 0);
  EXPECT_EQ(recipientCount(id), 0u);
}

TEST_F(RunnerFixture, AScheduledDraftPublishesWhenItsTimeComesButAnArchivedOneNever) {
  contact("Ana", "ana@example.com");
  // The draft's time is an hour after monday, so the first pass leaves it alone. The archived
  // outbound's time has already come, yet it stays archived with no recipients.
  auto draft = outbound({{"status", "draft"}, {"scheduledAt", isoFromMs(monday + kHour)}});
  auto archived = outbound({{"status", "archived"}, {"scheduledAt", isoFromMs(monday)}});
  EXPECT_EQ(pass(monday).published, 0);
  EXPECT_EQ(text(get("outbound", draft), "status"), "draft");
  auto report = pass(monday + kHour);
  EXPECT_EQ(report.published, 1);
  EXPECT_EQ(text(get("outbound", draft), "status"), "published");
  EXPECT_EQ(text(get("outbound", draft), "startedAt"), isoFromMs(monday + kHour));
  EXPECT_EQ(report.touched, 1) << "and starts at once";
  EXPECT_EQ(text(get("outbound", archived), "status"), "archived");
  EXPECT_EQ(recipientCount(archived), 0u);
}

TEST_F(RunnerFixture, EachContactIsSentToOrSkippedWithItsReason) {
  // One touch per contact per week. The SMS to Cai stored below already uses it, though it went by
  // another channel than this outbound's e-mail.
  put("workspacePreference", {{"data", json::object{{"globalContactLimitEnabled", true},
                                                    {"globalContactLimit", 1},
                                                    {"globalContactLimitFrequency", "week"}}}});
  channels::addSuppression(app->db, ws, "email", "Blocked@Example.com", "manual");
  auto reachable = contact("Ana", "ana@example.com");
  auto blocked = contact("Ben", "blocked@example.com");
  auto limited = contact("Cai", "cai@example.com");
  auto phoneOnly = contact("Dee", "", "+14165550111");
  auto badAddress = contact("Eve", "not an address");
  put("channelSmsMessage", {{"contactId", limited},
                            {"direction", "outbound"},
                            {"fromNumber", "+14165550100"},
                            {"toNumber", "+14165550112"},
                            {"messageBody", "Hello"}});
  auto id = outbound();
  pass(monday);

  struct Case {
    std::string contactId;
    const char* status;
    const char* skippedReason;
  };
  // The outbound has only an e-mail sender, so a contact without a usable address is unreachable
  // rather than skipped. Only skipped rows carry a reason, and only in_progress rows get an
  // e-mail.
  const Case cases[] = {{reachable, "in_progress", ""},
                        {blocked, "skipped", "blocked"},
                        {limited, "skipped", "contact_limit"},
                        {phoneOnly, "unreachable", ""},
                        {badAddress, "unreachable", ""}};
  for (auto& c : cases) {
    auto r = recipientOf(id, c.contactId);
    SCOPED_TRACE(text(get("contact", c.contactId), "firstName"));
    EXPECT_EQ(text(r, "status"), c.status);
    EXPECT_EQ(text(r, "skippedReason"), c.skippedReason);
    EXPECT_EQ(emailsTo(c.contactId), std::string(c.status) == "in_progress" ? 1u : 0u);
  }
  // The first touch is stamped at the pass's moment and opens a conversation tied to the outbound.
  // Its e-mail takes the outbound's name as subject and greets the contact by first name.
  auto sent = recipientOf(id, reachable);
  EXPECT_EQ(touchCount(sent), 1);
  EXPECT_EQ(text(sent, "sentAt"), isoFromMs(monday));
  auto conversation = get("conversation", text(sent, "conversationId"));
  EXPECT_EQ(text(conversation, "outboundId"), id);
  EXPECT_EQ(text(conversation, "origin"), "outbound");
  auto email = app->records.list(ws, "channelEmailMessage", "contactId", reachable).front();
  EXPECT_EQ(text(email, "status"), "pending") << "handed to the carrier like a reply";
  EXPECT_EQ(text(email, "subject"), "winter tune-ups");
  auto body = app->records.details(ws, text(email, "id"))->at("textBody").as_string();
  EXPECT_TRUE(body.starts_with("Hi Ana, I'm reaching out about winter tune-ups")) << body;
}

// Each case runs its own outbound through 17 daily passes. With two touches a week, steps go out
// on days 0 and 2, and the third waits for day 7, when the day-0 touch leaves the week.
TEST_F(RunnerFixture, TheOutreachLimitHoldsFollowUpsBackUntilThePeriodAllowsThem) {
  struct Case {
    json::value cadence;
    std::vector<int64_t> sendDays;  // the days (from the first touch) on which a step goes out
  };
  const Case cases[] = {
      // Null is 3 a week: the sequence's own spacing of two days fits.
      {nullptr, {0, 2, 4}},
      // One a week: each follow-up waits a week after the touch before it.
      {json::object{{"maxTouches", 1}, {"period", "week"}}, {0, 7, 14}},
      {json::object{{"maxTouches", 2}, {"period", "week"}}, {0, 2, 7}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(json::serialize(c.cadence));
    // The case's index in the table gives each case its own address.
    auto person = contact("Ana", ("ana" + std::to_string(&c - cases) + "@example.com").c_str());
    auto id = outbound({{"cadence", c.cadence}});
    std::vector<int64_t> sent;
    for (int64_t day = 0; day <= 16; ++day) {
      pass(monday + day * kDay);
      auto r = recipientOf(id, person);
      // A day is recorded when touchCount rises past the number of sends seen so far.
      if (touchCount(r) > static_cast<int64_t>(sent.size())) sent.push_back(day);
      // Never more than the limit within any period ending now.
      auto cadence = outbounds::cadenceOf(c.cadence);
      // The window starts one millisecond after now minus the period, so it spans exactly one
      // period ending now.
      EXPECT_LE(outbounds::touchesSince(app->db, text(r, "id"), monday + day * kDay - cadence.periodMs + 1).count,
                cadence.maxTouches);
    }
    EXPECT_EQ(sent, c.sendDays);
    EXPECT_EQ(text(recipientOf(id, person), "status"), "completed") << "the sequence ends after its last step";
    EXPECT_FALSE(text(get("outbound", id), "completedAt").empty()) << "and the outbound with its last recipient";
    EXPECT_EQ(emailsTo(person), 3u);
    // Archiving stops this outbound before the next case's outbound runs.
    change("outbound", id, {{"status", "archived"}});
  }
}

TEST_F(RunnerFixture, OutsideBusinessHoursNothingIsSentUntilTheyOpenInTheWorkspacesZone) {
  put("workspacePreference", {{"data", json::object{{"timezone", "America/Los_Angeles"}}}});
  auto ana = contact("Ana", "ana@example.com");
  json::array schedule;
  for (int day = 1; day <= 5; ++day)
    schedule.push_back(json::object{{"day", day}, {"start", "09:00"}, {"end", "17:00"}});
  auto id = outbound({{"businessHours", json::object{{"schedule", schedule}}}});
  // 07:00 on Monday in Los Angeles is 10:00 in Toronto and 15:00 UTC: closed there.
  auto report = pass(monday);
  EXPECT_EQ(report.touched, 0);
  EXPECT_EQ(emailsTo(ana), 0u);
  auto r = recipientOf(id, ana);
  EXPECT_EQ(text(r, "nextEvaluateAt"), "2026-12-14T17:00:00.000Z") << "09:00 in Los Angeles";
  // The recipient records a wait until the opening. A pass one minute before it sends nothing, and
  // a pass at it sends.
  EXPECT_EQ(text(r, "lastDecision"), "wait");
  EXPECT_EQ(pass(at("2026-12-14T16:59:00Z")).touched, 0);
  EXPECT_EQ(pass(at("2026-12-14T17:00:00Z")).touched, 1);
  EXPECT_EQ(emailsTo(ana), 1u);
}

// With no hours, nextOpening returns its start moment unchanged. Otherwise it finds the next open
// minute on the local clock and converts it with the offset in force then. Days 1 to 5 are Monday
// to Friday, as the Saturday-to-Monday case shows. Worked example: Tokyo 09:00Z is 18:00 JST,
// after closing, so the answer is Tuesday 09:00 JST, 00:00Z.
TEST(BusinessHours, TheNextOpeningIsFoundInTheZoneAcrossAChangeOfClock) {
  json::array schedule;
  for (int day = 1; day <= 5; ++day)
    schedule.push_back(json::object{{"day", day}, {"start", "09:00"}, {"end", "17:00"}});
  const json::value hours = json::object{{"schedule", schedule}};
  struct Case {
    const char* zone;
    const char* from;
    const char* opening;
  };
  const Case cases[] = {
      {"America/Los_Angeles", "2026-12-14T18:30:00Z", "2026-12-14T18:30:00Z"},  // open: now
      {"America/Los_Angeles", "2026-12-15T02:00:00Z", "2026-12-15T17:00:00Z"},  // Monday 18:00 → Tuesday
      {"America/Los_Angeles", "2026-12-19T20:00:00Z", "2026-12-21T17:00:00Z"},  // Saturday → Monday
      // Saturday in standard time, Monday in summer time: 09:00 PDT is 16:00 UTC.
      {"America/Los_Angeles", "2026-03-07T20:00:00Z", "2026-03-09T16:00:00Z"},
      {"Europe/Berlin", "2026-10-24T10:00:00Z", "2026-10-26T08:00:00Z"},  // back to standard time
      {"Asia/Tokyo", "2026-12-14T09:00:00Z", "2026-12-15T00:00:00Z"},     // Monday 18:00 JST
  };
  for (auto& c : cases)
    EXPECT_EQ(isoFromMs(outbounds::nextOpening(hours, c.zone, at(c.from))), isoFromMs(at(c.opening)))
        << c.zone << " from " << c.from;
  EXPECT_EQ(outbounds::nextOpening(nullptr, "UTC", 42), 42) << "no hours: always open";
}

TEST_F(RunnerFixture, UnpublishingOrArchivingStopsTheRunnerAtOnce) {
  for (const char* stop : {"draft", "archived"}) {
    SCOPED_TRACE(stop);
    std::vector<std::string> people;
    for (int i = 0; i < 4; ++i)
      people.push_back(contact("Ana", (std::string(stop) + std::to_string(i) + "@example.com").c_str()));
    auto id = outbound();
    outbounds::RunnerOptions options;
    // With one touch per transaction, the status change made in afterTouch takes hold before a
    // second contact is touched. So this pass touches one contact and the next pass touches none.
    options.perTransaction = 1;
    // The member unpublishes while the first message goes out.
    options.afterTouch = [&](api::App&, const std::string&, const std::string&) {
      change("outbound", id, {{"status", stop}});
    };
    EXPECT_EQ(pass(monday, options).touched, 1);
    EXPECT_EQ(pass(monday + kHour).touched, 0);
    size_t sent = 0;
    for (auto& p : people) sent += emailsTo(p);
    EXPECT_EQ(sent, 1u);
    // Clearing this round's addresses keeps the next round's outbound, which also targets gold
    // contacts, from reaching them.
    for (auto& p : people) change("contact", p, {{"email", nullptr}});
  }
}

TEST(OutboundRestart, ResumesWhereItWasAndNeverSendsAStepTwice) {
  // The current time in the directory name gives each run its own file database; three App
  // instances open it in turn as restarts.
  auto dir = std::filesystem::temp_directory_path() / ("tsr-runner-" + std::to_string(nowMs()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / "service.sqlite").string();
  const std::string ws = "ws_1";
  const int64_t monday = at("2026-12-14T15:00:00Z");
  std::string outboundId, recipientId, contactId;
  {
    api::App app(Settings{}, path);
    store::Db::Tx tx(app.db);
    store::Actor actor{ws, std::nullopt};
    auto tier = text(
        app.records.insert(tx, actor, "facetDefinition",
                           {{"key", "tier"}, {"label", "Tier"}, {"dataType", "text"}, {"targetObjectType", "contact"}}),
        "id");
    for (const char* name : {"Ana", "Ben"}) {
      auto c = app.records.insert(tx, actor, "contact",
                                  {{"firstName", name}, {"email", std::string(name) + "@example.com"}});
      app.records.insert(tx, actor, "facetValue",
                         {{"facetDefinitionId", tier},
                          {"targetObjectType", "contact"},
                          {"targetObjectId", c.at("id")},
                          {"resolvedAt", isoNow()},
                          {"valueText", "gold"}});
      contactId = text(c, "id");
    }
    outboundId = text(
        app.records.insert(
            tx, actor, "outbound",
            {{"agentId", "agt_1"},
             {"name", "spring offers"},
             {"status", "published"},
             {"contactFilters",
              json::object{{"filters", json::array{json::object{
                                           {"facetDefinitionId", tier}, {"operator", "eq"}, {"value", "gold"}}}}}}}),
        "id");
    tx.commit();
    // No channel yet: the passes only select, one recipient each.
    outbounds::RunnerOptions small;
    // One contact per look-up and per batch makes each pass select a single recipient and report
    // that more remain.
    small.selectPerLookUp = 1;
    small.selectBatch = 1;
    StoryTime story(monday);
    auto first = outbounds::runPass(app, monday, small);
    EXPECT_EQ(first.selected, 1);
    EXPECT_TRUE(first.more) << "the selection is not finished";
    EXPECT_EQ(outbounds::runPass(app, monday, small).selected, 1);
    auto recipients = app.records.list(ws, "outboundRecipient", "outboundId", outboundId);
    ASSERT_EQ(recipients.size(), 2u);
    // The last selected recipient is the row rewound below.
    recipientId = text(recipients.back(), "id");
  }
  {
    // A crash lost the recipient's update after its touch was written: the row
    // still says the step is to do. (Both are written in one transaction; this
    // is the worst a damaged row can say.)
    api::App app(Settings{}, path);
    {
      store::Db::Tx tx(app.db);
      app.records.insert(tx, {ws, std::nullopt}, "outboundSender",
                         {{"outboundId", outboundId}, {"type", "email"}, {"fromEmail", "hi@shop.example"}});
      tx.commit();
    }
    StoryTime story(monday);
    EXPECT_EQ(outbounds::runPass(app, monday).touched, 2) << "resumes: each recipient's first step";
    store::Db::Tx tx(app.db);
    // Rewinds the row as though its update had been lost: no touches, pending, due now.
    app.records.update(tx, {ws, std::nullopt}, "outboundRecipient", recipientId,
                       {{"touchCount", 0}, {"status", "pending"}, {"nextEvaluateAt", isoFromMs(monday)}});
    tx.commit();
  }
  {
    api::App app(Settings{}, path);
    StoryTime story(monday + kHour);
    // The pass finds step 1 in the touch log, sends nothing and repairs the row. touchCount
    // becomes 1, and the follow-up is timed from the logged touch at monday, not from this pass an
    // hour later.
    auto report = outbounds::runPass(app, monday + kHour);
    EXPECT_EQ(report.touched, 0) << "the step is in the touch log";
    auto r = *app.records.get(ws, "outboundRecipient", recipientId);
    EXPECT_EQ(r.at("touchCount").to_number<int64_t>(), 1);
    EXPECT_EQ(text(r, "nextEvaluateAt"), isoFromMs(monday + outbounds::kFollowUpAfterMs));
    EXPECT_EQ(app.records.list(ws, "channelEmailMessage", "contactId", text(r, "contactId")).size(), 1u);
    EXPECT_FALSE(outbounds::recordTouch(app.db, {.workspaceId = ws,
                                                 .outboundId = outboundId,
                                                 .recipientId = recipientId,
                                                 .contactId = text(r, "contactId"),
                                                 .step = 1,
                                                 .channel = "email",
                                                 .senderId = {},
                                                 .messageId = {},
                                                 .channelMessageId = {},
                                                 .touchedAtMs = monday}))
        << "the log refuses a second touch for one step";
  }
  // Deletes the file database so runs leave nothing in the temp directory.
  std::filesystem::remove_all(dir);
}

TEST_F(RunnerFixture, SendersByPreferenceAndWeightAndMembersByStrategy) {
  auto id = outbound({{"assignmentStrategy", "contact_owner_round_robin"}});
  // A voice-only number writes nothing; the SMS number and the e-mail address share by weight.
  put("outboundSender",
      {{"outboundId", id}, {"type", "phone"}, {"channelPhoneNumberId", number}, {"channelPreference", "voice_only"}});
  auto sms = put("outboundSender", {{"outboundId", id},
                                    {"type", "phone"},
                                    {"channelPhoneNumberId", number},
                                    {"channelPreference", "sms_only"},
                                    {"weight", 3}});
  auto first = put("outboundMember", {{"outboundId", id}, {"workspaceUserId", "wu_1"}, {"role", "owner"}});
  auto second = put("outboundMember", {{"outboundId", id}, {"workspaceUserId", "wu_2"}});
  std::vector<std::string> people;
  // Forty contacts have both an address and a phone, so either writing sender can take each one;
  // the SMS share is only checked loosely.
  for (int i = 0; i < 40; ++i)
    people.push_back(contact("Ana", ("ana" + std::to_string(i) + "@example.com").c_str(),
                             ("+1415765" + std::to_string(1000 + i)).c_str()));
  // Owen has no phone and belongs to wu_2, so he goes by e-mail and is assigned to his owner
  // rather than by the round.
  auto owned = contact("Owen", "owen@example.com", "");
  change("contact", owned, {{"ownerWorkspaceUserId", "wu_2"}});
  pass(monday);

  int bySms = 0;
  std::map<std::string, int> byMember;
  for (auto& p : people) {
    auto r = recipientOf(id, p);
    bySms += text(r, "outboundSenderId") == sms;
    byMember[text(r.at("variables").as_object(), "assignedOutboundMemberId")]++;
  }
  EXPECT_GT(bySms, 20) << "three shares in four go by SMS";
  EXPECT_LT(bySms, 40);
  // The owner's own contact takes one turn of the round from the other member.
  EXPECT_LE(std::abs(byMember[first] - byMember[second]), 2) << "round robin between the members";
  EXPECT_EQ(byMember[first] + byMember[second], 40);
  auto r = recipientOf(id, owned);
  EXPECT_NE(text(r, "outboundSenderId"), sms) << "no phone number: e-mail";
  EXPECT_EQ(text(r.at("variables").as_object(), "assignedWorkspaceUserId"), "wu_2") << "the contact's owner";
  // A recipient keeps its sender for its follow-ups.
  auto before = recipientOf(id, people[0]);
  // Two days on, the first contact's second step is due and must go through the sender it already
  // has.
  pass(monday + 2 * kDay);
  EXPECT_EQ(text(recipientOf(id, people[0]), "outboundSenderId"), text(before, "outboundSenderId"));
  EXPECT_EQ(touchCount(recipientOf(id, people[0])), 2);
}

TEST_F(RunnerFixture, FiguresAndDailyKeysFollowTheWorkspacesZone) {
  put("workspacePreference", {{"data", json::object{{"timezone", "Asia/Tokyo"}}}});
  auto id = outbound();
  std::vector<std::string> people;
  for (const char* name : {"Ana", "Ben", "Cai", "Dee"})
    people.push_back(contact(name, (std::string(name) + "@example.com").c_str()));
  auto skipped = contact("Eve", "");
  // Monday 15:00 UTC is Tuesday 00:00 in Tokyo.
  const int64_t tuesdayInTokyo = monday;
  pass(tuesdayInTokyo - kHour);  // Monday 23:00 there: Ana… Dee get their first step
  // A reply time on Ana makes her the one recipient counted as responded.
  change("outboundRecipient", text(recipientOf(id, people[0]), "id"), {{"lastReplyAt", isoFromMs(monday)}});
  // Two of them hear their second step on Wednesday; one twice that day would count once.
  for (int i : {1, 2})
    change("outboundRecipient", text(recipientOf(id, people[i]), "id"),
           {{"nextEvaluateAt", isoFromMs(tuesdayInTokyo + kDay)}, {"touchCount", 1}});
  pass(tuesdayInTokyo + kDay);
  store::Db::Tx tx(app->db);
  // Adds 2 to the outbound's meetingsBooked figure.
  outbounds::countOn(*app, tx, {ws, std::nullopt}, id, {{"meetingsBooked", 2}});
  tx.commit();

  auto stats = outbounds::outboundStats(*app, ws, id);
  // Eve has no address: she counts toward totalRecipients but not toward contacted.
  EXPECT_EQ(stats, (json::object{{"totalRecipients", 5}, {"contacted", 4}, {"responded", 1}, {"meetingsBooked", 2}}));
  auto all = outbounds::workspaceStats(*app, ws);
  EXPECT_EQ(all.at("skipped"), json::value(0)) << "no address is unreachable, not skipped";
  EXPECT_EQ(all.at("contacted"), json::value(4));
  auto daily = outbounds::dailyActivity(*app, ws, id, tuesdayInTokyo + 2 * kDay);
  // Days are keyed by Tokyo dates, and the empty 15th has no entry.
  EXPECT_EQ(daily, (json::array{json::object{{"date", "2026-12-14"}, {"count", 4}},
                                json::object{{"date", "2026-12-16"}, {"count", 2}}}));
  json::object breakdown;
  for (auto& item : outbounds::statusBreakdown(*app, ws, id))
    breakdown[item.at("status").as_string()] = item.at("count");
  EXPECT_EQ(breakdown, (json::object{{"in_progress", 4}, {"unreachable", 1}}));
  store::Db::Tx removal(app->db);
  // Removing Eve's recipient drops totalRecipients to 4 and leaves a single status in the
  // breakdown.
  app->records.remove(removal, {ws, std::nullopt}, "outboundRecipient", text(recipientOf(id, skipped), "id"));
  removal.commit();
  EXPECT_EQ(outbounds::outboundStats(*app, ws, id).at("totalRecipients"), json::value(4)) << "a removed recipient";
  EXPECT_EQ(outbounds::statusBreakdown(*app, ws, id).size(), 1u);
}

TEST(OutboundZones, DateKeysAndOffsetsAreTheWallClocks) {
  // localDateKey gives the date on the local calendar, and zoneOffsetMs the offset in force at
  // that moment. For example, Kolkata's +5:30 is 330 minutes, and New York's summer time is −4
  // hours.
  EXPECT_EQ(outbounds::localDateKey("Asia/Tokyo", at("2026-12-14T15:00:00Z")), "2026-12-15");
  EXPECT_EQ(outbounds::localDateKey("America/Los_Angeles", at("2026-12-14T07:59:00Z")), "2026-12-13");
  EXPECT_EQ(outbounds::zoneOffsetMs("Asia/Kolkata", 0), 330 * 60'000);
  EXPECT_EQ(outbounds::zoneOffsetMs("America/New_York", at("2026-07-01T12:00:00Z")), -4 * kHour);
  EXPECT_EQ(outbounds::zoneOffsetMs("Pacific/Kiritimati", 1'800'000'000'000), 14 * kHour);
}

}  // namespace

namespace {

TEST_F(RunnerFixture, AnOutboundsWrittenPastFillsItsYearAndFigures) {
  auto id = outbound();
  std::vector<std::string> people;
  for (int i = 0; i < 60; ++i) people.push_back(contact("Ana", ("past" + std::to_string(i) + "@example.com").c_str()));
  store::Db::Tx tx(app->db);
  // Writes past activity for the 60 contacts and returns 60 here. The checks read against the real
  // clock, not StoryTime, and ask only for more than half contacted, over 20 active days, and a
  // first day more than 60 days back.
  EXPECT_EQ(outbounds::seedHistory(*app, tx, {ws, std::nullopt}, id, people, 90), 60);
  tx.commit();
  auto stats = outbounds::outboundStats(*app, ws, id);
  EXPECT_EQ(stats.at("totalRecipients"), json::value(60));
  EXPECT_GT(stats.at("contacted").to_number<int64_t>(), 30);
  auto daily = outbounds::dailyActivity(*app, ws, id, nowMs());
  EXPECT_GT(daily.size(), 20u);
  // ISO dates compare correctly as text, so the first ten characters of a timestamp serve as its
  // date key.
  EXPECT_LT(std::string(daily.front().at("date").as_string()), isoFromMs(nowMs() - 60 * kDay).substr(0, 10));
}

}  // namespace

namespace {

TEST_F(RunnerFixture, ADaysTouchesAreCountedOnTheWorkspacesWallClock) {
  struct Case {
    const char* zone;
    const char* justBefore;  // the last minute of the 14th there
    const char* justAfter;   // the first minute of the 15th
  };
  // Local midnight falls at a different UTC minute in each zone: Toronto (UTC−5 in December) at
  // 05:00Z, Kolkata (+5:30) at 18:30Z the day before, Kathmandu (+5:45) at 18:15Z. One touch
  // before and two after must land on the 14th and the 15th.
  const Case cases[] = {{"America/Toronto", "2026-12-15T04:59:00Z", "2026-12-15T05:01:00Z"},
                        {"Asia/Kolkata", "2026-12-14T18:29:00Z", "2026-12-14T18:31:00Z"},
                        {"Asia/Kathmandu", "2026-12-14T18:14:00Z", "2026-12-14T18:16:00Z"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.zone);
    put("workspacePreference", {{"data", json::object{{"timezone", c.zone}}}});
    auto id = outbound();
    int step = 0;
    // Each touch gets its own recipient id, since the log keeps one touch per recipient and step.
    for (const char* moment : {c.justBefore, c.justAfter, c.justAfter})
      outbounds::recordTouch(app->db, {.workspaceId = ws,
                                       .outboundId = id,
                                       .recipientId = std::string(c.zone) + std::to_string(++step),
                                       .contactId = "ct_" + std::to_string(step),
                                       .step = 1,
                                       .channel = "email",
                                       .senderId = {},
                                       .messageId = {},
                                       .channelMessageId = {},
                                       .touchedAtMs = at(moment)});
    EXPECT_EQ(outbounds::dailyActivity(*app, ws, id, at("2026-12-16T12:00:00Z")),
              (json::array{json::object{{"date", "2026-12-14"}, {"count", 1}},
                           json::object{{"date", "2026-12-15"}, {"count", 2}}}));
    // The zone's preference row is removed at the end of each case, so the next case's row is the
    // workspace's only one.
    for (auto& p : app->records.list(ws, "workspacePreference")) {
      store::Db::Tx tx(app->db);
      app->records.remove(tx, {ws, std::nullopt}, "workspacePreference", text(p, "id"));
      tx.commit();
    }
  }
}

}  // namespace
