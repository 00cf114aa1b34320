/*
 * Tests that every write made through Records leaves activity entries, linked to each record they
 * concern, and notifications under the recipients' preferences. The Feed fixture builds an
 * in-memory store with the system facets and two workspace users, then gives each member actor its
 * user id. put and change each wrap one insert or update in a committed transaction of its own;
 * tests that need several writes in one transaction open it themselves. feedOf and notificationsOf
 * read the results back through the link and notification rows, and a last test checks
 * displayValueOf on its own.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <map>

#include "core/clock.hpp"
#include "core/json_util.hpp"
#include "facets/system.hpp"
#include "facets/values.hpp"
#include "store/activity_recorder.hpp"
#include "store/records.hpp"

namespace json = boost::json;
using namespace tsr;

namespace {

// Two members of one workspace changing its records through the one write path.
struct Feed : ::testing::Test {
  // An in-memory database, so each test starts empty.
  store::Db db{":memory:"};
  store::Records records{db, nullptr, true};
  std::string ana, ben;
  // Both member actors start without a workspace user, and SetUp fills them once the users exist.
  // system keeps none, so what it writes has a null actor in the feed.
  store::Actor asAna{"ws_1", std::nullopt}, asBen{"ws_1", std::nullopt}, system{"ws_1", std::nullopt};

  // Inserts in a transaction of its own and returns the new record's id; each call is a separate
  // commit, and so a separate activity.
  std::string put(const store::Actor& who, const char* entity, json::object fields) {
    store::Db::Tx tx(db);
    auto id = std::string(records.insert(tx, who, entity, fields)["id"].as_string());
    tx.commit();
    return id;
  }
  void change(const store::Actor& who, const char* entity, const std::string& id, json::object fields) {
    store::Db::Tx tx(db);
    records.update(tx, who, entity, id, fields);
    tx.commit();
  }
  // The id of the contact facet definition with this key, or an empty string when none matches; it
  // relies on the system facets that SetUp creates.
  std::string field(const char* key) {
    for (auto& d : records.list("ws_1", "facetDefinition", "targetObjectType", std::string("contact")))
      if (d.at("key").as_string() == key) return std::string(d.at("id").as_string());
    return "";
  }
  // The activities linked to a record, oldest first.
  std::vector<json::object> feedOf(const std::string& type, const std::string& id) {
    // Activities are reached through their entity link rows, filtered by entity type, so one
    // activity can appear on the feeds of several records.
    std::vector<json::object> out;
    for (auto& link : records.list("ws_1", "auditActivityEntity", "entityId", id))
      if (link.at("entityType") == json::value(type))
        out.push_back(*records.get("ws_1", "auditActivity", std::string(link.at("auditActivityId").as_string())));
    return out;
  }
  std::vector<json::object> notificationsOf(const std::string& wu) {
    return records.list("ws_1", "notification", "workspaceUserId", wu);
  }
  void SetUp() override {
    // Tables first, then the system facets inside a transaction, before any record is written.
    store::Records::createTables(db);
    {
      store::Db::Tx tx(db);
      facets::ensureSystemFacets(records, tx, "ws_1");
      tx.commit();
    }
    // The members are inserted by the system actor, so their creation has no member as actor.
    ana = put(system, "workspaceUser",
              {{"displayName", "Ana Ortiz"},
               {"userId", "u_ana"},
               {"role", "owner"},
               {"joinedAt", "2026-01-01T00:00:00.000Z"}});
    ben = put(system, "workspaceUser",
              {{"displayName", "Ben Cole"},
               {"userId", "u_ben"},
               {"role", "member"},
               {"joinedAt", "2026-01-01T00:00:00.000Z"}});
    // Assigned after both inserts, since the ids come from them.
    asAna.workspaceUserId = ana;
    asBen.workspaceUserId = ben;
  }
};

TEST_F(Feed, EveryChangeOfAContactIsRecordedWithWhoDidItAndTheNewValues) {
  std::string contact = put(asAna, "contact", {{"firstName", "Bianca"}});
  // Two fields change at once; the test expects lastInteractionAt to leave no trace, so this
  // activity lists only the email.
  change(asAna, "contact", contact,
         {{"email", "bianca@example.net"}, {"lastInteractionAt", "2026-02-01T08:00:00.000Z"}});
  // An owner change is its own kind, "assigned", and carries the new owner's display name.
  change(asAna, "contact", contact, {{"ownerWorkspaceUserId", ben}});
  {
    store::Db::Tx tx(db);
    // A facet value written through writeValues shows as a field change, with the definition's
    // label and the option's display name.
    facets::writeValues(records, tx, asAna, {"contact", contact}, {{field("type"), "valueText", "customer", {}}});
    tx.commit();
  }
  {
    store::Db::Tx tx(db);
    records.remove(tx, asAna, "contact", contact);
    tx.commit();
  }
  auto feed = feedOf("contact", contact);
  std::vector<std::string> actions;
  for (auto& a : feed) actions.push_back(std::string(a.at("action").as_string()));
  EXPECT_EQ(actions, (std::vector<std::string>{"created", "field_changed", "assigned", "field_changed", "deleted"}))
      << "the interaction time alone is no activity";
  // Every entry, the deletion included, names the acting member.
  for (auto& a : feed) EXPECT_EQ(a.at("actorWorkspaceUserId"), json::value(ana));

  // feed[1] is the email change; its single entry shows that the interaction time was dropped.
  auto email = feed[1].at("metadata").at("changes").as_array();
  ASSERT_EQ(email.size(), 1u);
  EXPECT_EQ(email[0].at("field"), "email");
  EXPECT_EQ(email[0].at("newValue"), "bianca@example.net");
  EXPECT_EQ(feed[2].at("metadata").at("newOwner").at("name"), "Ben Cole");
  auto type = feed[3].at("metadata").at("changes").as_array()[0].as_object();
  EXPECT_EQ(type.at("fieldLabel"), "Type");
  EXPECT_EQ(type.at("newValue"), "customer");
  EXPECT_TRUE(type.at("newDisplayValue").is_string()) << "a select shows its option's name";
}

TEST_F(Feed, AnOpportunityAndItsMessagesShowOnTheContactsFeedToo) {
  std::string contact = put(asAna, "contact", {{"firstName", "Bianca"}});
  std::string pipeline = put(asAna, "opportunityPipeline", {{"name", "Sales"}});
  // Pipeline and stages are records too, but the contact's count below shows that none of their
  // activities link to it.
  std::string lead = put(asAna, "opportunityStage",
                         {{"name", "Lead"}, {"opportunityPipelineId", pipeline}, {"key", "lead"}, {"order", 1}});
  std::string won = put(asAna, "opportunityStage",
                        {{"name", "Won"}, {"opportunityPipelineId", pipeline}, {"key", "won"}, {"order", 2}});
  std::string opp =
      put(asAna, "opportunity", {{"name", "Kitchen refit"}, {"contactId", contact}, {"opportunityStageId", lead}});
  change(asAna, "opportunity", opp, {{"opportunityStageId", won}});
  // Written by the system actor, so the message's activity carries a null actor.
  put(system, "channelSmsMessage",
      {{"direction", "inbound"},
       {"contactId", contact},
       {"messageBody", "Hi"},
       {"fromNumber", "+15550100"},
       {"toNumber", "+15550101"},
       {"status", "received"}});

  auto onOpp = feedOf("opportunity", opp);
  // The opportunity's own feed holds its creation and the stage change, with both stage names
  // resolved.
  ASSERT_EQ(onOpp.size(), 2u);
  EXPECT_EQ(onOpp[1].at("action"), "stage_changed");
  EXPECT_EQ(onOpp[1].at("metadata").at("previousStage").at("name"), "Lead");
  EXPECT_EQ(onOpp[1].at("metadata").at("newStage").at("name"), "Won");

  auto onContact = feedOf("contact", contact);
  // Four on the contact: its creation, the opportunity's creation, the stage change and the SMS.
  ASSERT_EQ(onContact.size(), 4u);
  EXPECT_EQ(onContact[1].at("entityType"), "opportunity") << "the opportunity's own activity, linked to its contact";
  EXPECT_EQ(onContact[3].at("action"), "sms_received");
  EXPECT_TRUE(onContact[3].at("actorWorkspaceUserId").is_null());
}

TEST_F(Feed, ValuesAContactIsCreatedWithArePartOfItsCreationAndLaterOnesAreChanges) {
  auto actionsOf = [&](const std::string& id) {
    std::vector<std::string> actions;
    for (auto& a : feedOf("contact", id)) actions.push_back(std::string(a.at("action").as_string()));
    return actions;
  };
  std::string contact;
  {
    store::Db::Tx tx(db);
    // The insert and the value writes share one transaction, so the values fold into the single
    // "created" entry.
    contact = std::string(records.insert(tx, asAna, "contact", {{"firstName", "Bianca"}})["id"].as_string());
    facets::writeValues(
        records, tx, asAna, {"contact", contact},
        {{field("last_name"), "valueText", "Moreno", {}}, {field("type"), "valueText", "customer", {}}});
    tx.commit();
  }
  EXPECT_EQ(actionsOf(contact), (std::vector<std::string>{"created"}));
  EXPECT_EQ(records.get("ws_1", "contact", contact)->at("lastName"), "Moreno") << "the values are kept all the same";

  // One transaction renames the field between two changes: each names it as it then was.
  {
    store::Db::Tx tx(db);
    facets::writeValues(records, tx, asAna, {"contact", contact}, {{field("type"), "valueText", "lead", {}}});
    // The label changes between the two writes, and each activity keeps the label as it stood at
    // its own write.
    records.update(tx, system, "facetDefinition", field("type"), {{"label", "Kind"}});
    facets::writeValues(records, tx, asAna, {"contact", contact}, {{field("type"), "valueText", "customer", {}}});
    tx.commit();
  }
  auto feed = feedOf("contact", contact);
  ASSERT_EQ(actionsOf(contact), (std::vector<std::string>{"created", "field_changed", "field_changed"}));
  auto labelOf = [](const json::object& a) { return a.at("metadata").at("changes").at(0).at("fieldLabel"); };
  EXPECT_EQ(labelOf(feed[1]), "Type");
  EXPECT_EQ(labelOf(feed[2]), "Kind");
  // The display value is the option's name, "Customer", not the stored "customer".
  EXPECT_EQ(feed[2].at("metadata").at("changes").at(0).at("newDisplayValue"), "Customer");

  // The demo's past is written in one transaction: a later moment of its story is a change all the same.
  std::string told;
  {
    store::Db::Tx tx(db);
    int64_t weekAgo = nowMs() - 7 * 86400000LL;
    // The writes after moveTo belong to a moment a day after the insert, which is what turns the
    // value write into a change inside the creating transaction.
    StoryTime story(weekAgo);
    told = std::string(records.insert(tx, asAna, "contact", {{"firstName", "Carla"}})["id"].as_string());
    story.moveTo(weekAgo + 86400000LL);
    facets::writeValues(records, tx, asAna, {"contact", told}, {{field("type"), "valueText", "customer", {}}});
    tx.commit();
  }
  EXPECT_EQ(actionsOf(told), (std::vector<std::string>{"created", "field_changed"}));
}

TEST_F(Feed, ARolledBackChangeLeavesNoActivityAndNoNotification) {
  std::string contact = put(asAna, "contact", {{"firstName", "Bianca"}});
  {
    store::Db::Tx tx(db);
    // The transaction leaves scope without commit, so the owner change, its activity and its
    // notification are all gone; only the creation remains.
    records.update(tx, asAna, "contact", contact, {{"ownerWorkspaceUserId", ben}});
  }
  EXPECT_EQ(feedOf("contact", contact).size(), 1u);
  EXPECT_TRUE(notificationsOf(ben).empty());
}

TEST_F(Feed, PeopleAreToldOfWhatOthersDoToTheirRecordsUnderTheirPreferences) {
  // Ana assigns a contact to Ben: Ben is told, Ana is not.
  std::string contact = put(asAna, "contact", {{"firstName", "Bianca"}, {"ownerWorkspaceUserId", ben}});
  // Creating the contact already owned by the member counts as an assignment to him, made by the
  // owner.
  auto told = notificationsOf(ben);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].at("type"), "contact_assigned");
  EXPECT_EQ(told[0].at("href"), json::value("/contacts/" + contact));
  EXPECT_EQ(told[0].at("actorWorkspaceUserId"), json::value(ana));
  EXPECT_FALSE(told[0].at("read").as_bool());

  // Ben's own edit of his contact tells nobody.
  change(asBen, "contact", contact, {{"lastName", "Moreno"}});
  // The member's edit of his own contact adds nothing for either of them.
  EXPECT_EQ(notificationsOf(ben).size(), 1u);
  EXPECT_TRUE(notificationsOf(ana).empty());

  // Updates off for Ben: Ana's edit is recorded but not told.
  put(system, "workspacePreference",
      {{"workspaceUserId", ben}, {"data", json::object{{"notifyContactUpdatedInApp", false}}}});
  // This edit by the owner is still recorded on the feed; only the member's notification is held
  // back.
  change(asAna, "contact", contact, {{"lastName", "Moreno-Diaz"}});
  EXPECT_EQ(notificationsOf(ben).size(), 1u);

  // The in-app master switch off silences every kind, even one whose own switch is on.
  std::string pref = put(system, "workspacePreference", {{"data", json::object{{"inAppNotifications", false}}}});
  // The preference stored just above has no workspaceUserId, which makes it the workspace default
  // for members without one of their own. The owner takes the contact, then the member takes it
  // away from her, yet the master switch in that default silences this.
  change(asAna, "contact", contact, {{"ownerWorkspaceUserId", ana}});
  change(asBen, "contact", contact, {{"ownerWorkspaceUserId", ben}});
  EXPECT_TRUE(notificationsOf(ana).empty()) << "the workspace default applies to Ana";
  // Emptying the default's data restores the master switch.
  change(system, "workspacePreference", pref, {{"data", json::object{}}});
  change(asAna, "contact", contact, {{"ownerWorkspaceUserId", ana}});
  EXPECT_TRUE(notificationsOf(ana).empty()) << "her own assignment";
  // An update by another member to a contact she owns is told under the default.
  change(asBen, "contact", contact, {{"firstName", "Bea"}});
  EXPECT_EQ(notificationsOf(ana).size(), 1u) << "a preference never stored counts as on";
}

TEST_F(Feed, ReferencesReadAsNamesAndDatesAreLeftToTheReadersZone) {
  std::string contact = put(asAna, "contact", {{"firstName", "Bianca"}});
  std::string friendOf = put(asAna, "contact", {{"firstName", "Carla"}, {"lastName", "Ruiz"}});
  std::string nameless = put(asAna, "contact", {});
  // Defines a custom contact facet as the system actor, with the key as its label.
  auto definition = [&](const char* key, const char* type, json::object config = {}) {
    return put(
        system, "facetDefinition",
        {{"key", key}, {"label", key}, {"dataType", type}, {"targetObjectType", "contact"}, {"configJson", config}});
  };
  std::string therapist =
      definition("therapist", "reference", {{"relatedTargetObjectType", "workspace_user"}, {"relationMode", "single"}});
  std::string referrers =
      definition("referrers", "reference", {{"relatedTargetObjectType", "contact"}, {"relationMode", "multi"}});
  std::string visit = definition("next_visit", "datetime");
  {
    store::Db::Tx tx(db);
    // All three values go in one transaction on an existing contact, so they come out as field
    // changes.
    facets::writeValues(records, tx, asAna, {"contact", contact},
                        {{therapist, "valueText", json::value(ben), {}},
                         {referrers, "valueTextArray", json::array{friendOf, json::value(nameless)}, {}},
                         {visit, "valueDateTime", "2026-12-20T10:00:00.000Z", {}}});
    tx.commit();
  }
  std::map<std::string, json::object> byField;
  // Collects the changes by field key; a later change to the same field would replace an earlier
  // one.
  for (auto& a : feedOf("contact", contact))
    if (a.at("action") == "field_changed")
      for (auto& c : a.at("metadata").at("changes").as_array())
        byField[std::string(c.at("field").as_string())] = c.as_object();

  EXPECT_EQ(byField["therapist"].at("newDisplayValue"), "Ben Cole") << "a member by name, not his id";
  EXPECT_EQ(byField["therapist"].at("newValue"), json::value(ben));
  EXPECT_EQ(byField["referrers"].at("newDisplayValue"), json::value("Carla Ruiz, " + nameless))
      << "a contact without name, e-mail or phone by its id";
  EXPECT_TRUE(byField["next_visit"].at("newDisplayValue").is_null()) << "the reader's zone decides how it reads";
  // The data type and definition id are kept so the reader can format the instant in its own zone.
  EXPECT_EQ(byField["next_visit"].at("dataType"), "datetime");
  EXPECT_EQ(byField["next_visit"].at("facetDefinitionId"), json::value(visit));
}

TEST_F(Feed, ACallKnowsWhichEndIsTheContacts) {
  std::string contact = put(asAna, "contact", {{"firstName", "Bianca"}});
  put(system, "channelCallMessage",
      {{"direction", "inbound"},
       {"contactId", contact},
       {"fromNumber", "+14155550123"},
       {"toNumber", "+15125550160"},
       {"status", "completed"}});
  auto feed = feedOf("contact", contact);
  // An inbound call that completed lands on the contact as call_completed, with its direction in
  // the metadata.
  ASSERT_EQ(feed.back().at("action"), "call_completed");
  EXPECT_EQ(feed.back().at("metadata").at("direction"), "inbound");
}

TEST(DisplayValue, ReadsAsTheFeedShowsIt) {
  struct Case {
    json::value in;
    const char* out;
  };
  // Null, an empty string and an empty array all read "empty"; booleans read Yes and No; arrays
  // join with a comma and a space; numbers are written as text.
  const Case cases[] = {{nullptr, "empty"},
                        {true, "Yes"},
                        {false, "No"},
                        {"", "empty"},
                        {"Gold", "Gold"},
                        {json::array{"a", "b"}, "a, b"},
                        {json::array{}, "empty"},
                        {42, "42"}};
  for (auto& c : cases) EXPECT_EQ(store::displayValueOf(c.in), c.out) << json::serialize(c.in);
}

}  // namespace
