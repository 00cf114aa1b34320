/*
 * Tests contact background work. It covers DeferredWork's timed queue, the Markdown escaping and
 * layout of contact summaries built from plain ContactFacts, and, through the ContactStore
 * fixture, the store-backed paths. Those paths queue a summary on a contact, write it when the
 * queue runs, resume queued summaries after a restart, and advance lastInteractionAt. The fixture
 * gives one workspace its system facets, a contact whose type is customer, a conversation with one
 * message, and one open and one completed task. Every ChangeEvent published by store::Records is
 * captured so tests can count them after SetUp clears the list.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "contacts/interactions.hpp"
#include "contacts/summary.hpp"
#include "core/deferred.hpp"
#include "core/json_util.hpp"
#include "facets/system.hpp"
#include "facets/values.hpp"

namespace json = boost::json;
using namespace tsr;
using namespace tsr::contacts;
using namespace std::chrono_literals;

namespace {

TEST(DeferredWork, RunsWhatIsDueInTimeOrderAndKeepsTheRest) {
  DeferredWork later;
  std::vector<std::string> ran;
  auto start = DeferredWork::Clock::now();
  later.after(300ms, "late", [&] { ran.push_back("late"); });
  later.after(100ms, "second", [&] { ran.push_back("second"); });
  later.after(50ms, "first", [&] { ran.push_back("first"); });
  // Throws inside the queue; the assertions below require runDue to carry on with the other due
  // tasks and still count this one.
  later.after(100ms, "broken", [&] { throw std::runtime_error("boom"); });
  later.after(100ms, "after broken", [&] {
    ran.push_back("after broken");
    // Queued while running: waits for the next round even though it is due at once.
    later.after(0ms, "queued while running", [&] { ran.push_back("queued while running"); });
  });

  // Nothing is due at start, since the shortest delay is 50ms.
  EXPECT_EQ(later.runDue(start), 0u);
  // At 200ms four tasks are due: first, second, broken and after broken; late is not due, and the
  // task queued while running is held for a later round, leaving two pending.
  EXPECT_EQ(later.runDue(start + 200ms), 4u);
  // first precedes second because 50ms is earlier than 100ms; second precedes after broken
  // although both are due at 100ms, so equal due times run in the order queued.
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "after broken"})) << "a failing task stops no other";
  EXPECT_EQ(later.pending(), 2u);
  // The earliest pending task is the one queued at 0ms during the last round, so it is already
  // due.
  EXPECT_LE(*later.nextDue(), DeferredWork::Clock::now());
  // Both remaining tasks run here, the late one last because it is due latest.
  later.runDue(start + 400ms);
  EXPECT_EQ(ran.back(), "late");
  EXPECT_EQ(later.pending(), 0u);
  EXPECT_FALSE(later.nextDue());
}

TEST(ContactSummary, UserTextNeverBecomesMarkup) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"Brooks & Sons", "Brooks & Sons"},
      {"*gold* _member_", "\\*gold\\* \\_member\\_"},
      {"<img src=x onerror=alert(1)>", "\\<img src=x onerror=alert(1)\\>"},
      {"[site](javascript:alert(1))", "\\[site\\](javascript:alert(1))"},
      {"![x](http://tracker.example/x.png)", "\\!\\[x\\](http://tracker.example/x.png)"},
      {"`code` ~~gone~~ a|b", "\\`code\\` \\~\\~gone\\~\\~ a\\|b"},
      {"&lt;b&gt; &#60;", "\\&lt;b\\&gt; \\&#60;"},
      {"C:\\path", "C:\\\\path"},
      {"first line\n# not a heading\r\n- nor a list", "first line # not a heading - nor a list"},
  };
  // Markup characters gain a backslash and a backslash is doubled. CR LF and LF become one space,
  // so no line can start a heading or list. In these cases & is escaped where an entity name or #
  // follows, but the lone & in the first case is left as it is.
  for (auto& c : cases) EXPECT_EQ(escapeMarkdown(c.in), c.out) << c.in;
}

TEST(ContactSummary, ReadsLikeASummaryOfTheFacts) {
  ContactFacts f;
  f.name = "Avery *Collins*";
  // The 300-character Notes value is expected back cut to 200 characters plus an ellipsis.
  f.properties = {{"Email", "avery@example.com"}, {"Type", "Customer"}, {"Notes", std::string(300, 'x')}};
  f.messages = {{"2026-03-05T10:00:00.000Z", "sms", true, "Can I move my <b>appointment</b>?"},
                {"2026-03-04T09:00:00.000Z", "call", false, ""}};
  f.notes = {"Prefers mornings"};
  // An opportunity with empty name and status renders as "Untitled opportunity" with no
  // parentheses.
  f.opportunities = {{"Knee rehabilitation", "Consultation booked"}, {"", ""}};
  // Seven open tasks: the expectations show five listed, Task 0 to Task 4, then "and 2 more".
  for (int i = 0; i < 7; ++i) f.openTasks.push_back("Task " + std::to_string(i));
  f.lastInteractionAt = "2026-03-05T10:00:00.000Z";
  std::string md = composeSummary(f);

  for (const char* expected :
       {"**Avery \\*Collins\\***\n", "- Email: avery@example.com\n", "- Type: Customer\n",
        "**Recent messages**\n\n- Mar 5, 2026 · Text from the contact: Can I move my "
        "\\<b\\>appointment\\</b\\>?\n- Mar 4, 2026 · Call to the contact\n",
        "**Notes**\n\n- Prefers mornings\n", "- Knee rehabilitation (Consultation booked)\n- Untitled opportunity\n",
        "- Task 4\n- and 2 more\n", "Last interaction on Mar 5, 2026."})
    EXPECT_NE(md.find(expected), std::string::npos) << expected << "\nin:\n" << md;
  EXPECT_NE(md.find("- Notes: " + std::string(200, 'x') + "…\n"), std::string::npos) << "long values are cut";
  EXPECT_EQ(md.find("Task 5"), std::string::npos);
  // The "No conversations" line appears only when there is nothing to list, as the empty case
  // below shows.
  EXPECT_EQ(md.find("No conversations"), std::string::npos);

  std::string empty = composeSummary(ContactFacts{});
  // With no facts at all the summary is exactly the placeholder name plus the one-line empty
  // notice.
  EXPECT_EQ(empty, "**Unnamed contact**\n\nNo conversations, notes, opportunities or open tasks yet.\n");
}

// Summaries and interactions against a real store.
struct ContactStore : ::testing::Test {
  store::Db db{":memory:"};
  std::vector<store::ChangeEvent> published;
  store::Records records{db, [this](const store::ChangeEvent& e) { published.push_back(e); }};
  DeferredWork later;
  // The actor carries a workspace user id; the summary write below must still leave
  // updatedByWorkspaceUserId null.
  store::Actor user{"ws_1", std::string("wu_1")};
  std::string contact;

  std::string put(const char* entity, json::object fields) {
    store::Db::Tx tx(db);
    auto id = std::string(records.insert(tx, user, entity, fields)["id"].as_string());
    tx.commit();
    return id;
  }
  // Finds a contact facet definition's id by its key, or "" when no definition has that key.
  std::string field(const char* key) {
    for (auto& d : records.list("ws_1", "facetDefinition", "targetObjectType", std::string("contact")))
      if (d.at("key").as_string() == key) return std::string(d.at("id").as_string());
    return "";
  }
  json::object row(const std::string& id) { return *records.get("ws_1", "contact", id); }
  void SetUp() override {
    store::Records::createTables(db);
    store::Db::Tx tx(db);
    // System facets must exist before writeValues, because the type field's definition id is
    // looked up through field.
    facets::ensureSystemFacets(records, tx, "ws_1");
    tx.commit();
    contact = put("contact", {{"firstName", "Bianca"}, {"lastName", "Moreno"}, {"email", "bianca@example.net"}});
    store::Db::Tx values(db);
    // Stores the option value "customer"; the summary is expected to show its label "Customer".
    facets::writeValues(records, values, user, {"contact", contact}, {{field("type"), "valueText", "customer", {}}});
    values.commit();
    std::string conv = put("conversation", {{"agentId", "agt_1"},
                                            {"contactId", contact},
                                            {"inboxId", "inb_1"},
                                            {"origin", "inbound"},
                                            {"status", "active"}});
    put("conversationMessage", {{"conversationId", conv},
                                {"channelType", "sms"},
                                {"messageAt", "2026-02-01T08:00:00.000Z"},
                                {"preview", "Can I move my appointment to next week?"},
                                {"role", "contact"},
                                {"sequence", 1}});
    put("task", {{"title", "Send Bianca the exercise sheet"}, {"status", "todo"}, {"linkedContactId", contact}});
    // A completed task that must not appear in the summary.
    put("task", {{"title", "Old finished task"}, {"status", "completed"}, {"linkedContactId", contact}});
    // Setup writes published events too; clearing lets each test count only its own.
    published.clear();
  }
};

TEST_F(ContactStore, ASummaryIsQueuedOnceAndWrittenFromTheContactsRecords) {
  requestSummary(db, records, later, user, contact);
  EXPECT_EQ(row(contact).at("contactAgentStatus"), "queued");
  ASSERT_EQ(published.size(), 1u) << "the queued state reaches other windows";
  // A second request while still queued queues no task and publishes nothing.
  requestSummary(db, records, later, user, contact);
  EXPECT_EQ(later.pending(), 1u) << "asking again while queued adds nothing";
  EXPECT_EQ(published.size(), 1u);
  EXPECT_TRUE(row(contact).at("aiSummary").is_null()) << "nothing is written before its time";

  // Running at now plus kSummaryDelay makes the one queued summary due.
  EXPECT_EQ(later.runDue(DeferredWork::Clock::now() + kSummaryDelay), 1u);
  auto c = row(contact);
  EXPECT_EQ(c.at("contactAgentStatus"), "idle");
  EXPECT_TRUE(c.at("contactAgentLastRunAt").is_string());
  EXPECT_TRUE(c.at("updatedByWorkspaceUserId").is_null()) << "written by the service, not by a member";
  std::string summary(c.at("aiSummary").as_string());
  for (const char* expected :
       {"**Bianca Moreno**", "- Email: bianca@example.net", "- Type: Customer",
        "Text from the contact: Can I move my appointment to next week?", "- Send Bianca the exercise sheet"})
    EXPECT_NE(summary.find(expected), std::string::npos) << expected << "\nin:\n" << summary;
  EXPECT_EQ(summary.find("Old finished task"), std::string::npos);
  // The written summary is published as a change to the contact.
  EXPECT_EQ(published.back().entity, "contact");

  // Once written, a new request queues a new summary.
  requestSummary(db, records, later, user, contact);
  // Status is idle again after the write, so a new request queues exactly one new task.
  EXPECT_EQ(later.pending(), 1u);
}

TEST_F(ContactStore, AContactDeletedOrMissingGetsNoSummary) {
  // An unknown contact id is refused at request time, before anything is queued.
  EXPECT_THROW(requestSummary(db, records, later, user, "ct_missing"), ApiError);
  requestSummary(db, records, later, user, contact);
  {
    store::Db::Tx tx(db);
    // The contact is removed after its summary was queued but before the task runs.
    records.remove(tx, user, "contact", contact);
    tx.commit();
  }
  size_t before = published.size();
  later.runDue(DeferredWork::Clock::now() + kSummaryDelay);
  // The task publishes nothing and writes no summary for a removed contact.
  EXPECT_EQ(published.size(), before);
  EXPECT_TRUE(row(contact).at("aiSummary").is_null());
}

TEST_F(ContactStore, SummariesWaitingAtAStopAreQueuedAgainAtStart) {
  requestSummary(db, records, later, user, contact);
  DeferredWork afterRestart;  // the queue of the stopped process is gone
  // Scans the listed workspaces for contacts left in the queued state; ws_other has none, so one
  // task results.
  resumeQueuedSummaries(db, records, afterRestart, {"ws_1", "ws_other"});
  ASSERT_EQ(afterRestart.pending(), 1u);
  afterRestart.runDue(DeferredWork::Clock::now() + kSummaryDelay);
  EXPECT_TRUE(row(contact).at("aiSummary").is_string());
}

TEST_F(ContactStore, TheLastInteractionOnlyMovesForward) {
  auto interact = [&](const char* at) {
    store::Db::Tx tx(db);
    bool changed = recordInteraction(records, tx, user, contact, at);
    tx.commit();
    return changed;
  };
  // A time without milliseconds is stored in the normalised .000Z form.
  EXPECT_TRUE(interact("2026-03-01T10:00:00Z"));
  EXPECT_EQ(row(contact).at("lastInteractionAt"), "2026-03-01T10:00:00.000Z");
  EXPECT_FALSE(interact("2026-02-01T10:00:00Z")) << "an older message does not move it back";
  // 11:00+01:00 is the same instant as 10:00Z, so the comparison is by instant and not by text,
  // and nothing changes.
  EXPECT_FALSE(interact("2026-03-01T11:00:00+01:00")) << "the same moment in another zone";
  EXPECT_TRUE(interact("2026-03-02T00:00:00Z"));
  EXPECT_EQ(row(contact).at("lastInteractionAt"), "2026-03-02T00:00:00.000Z");
  store::Db::Tx tx(db);
  // An unknown contact is refused; the transaction is never committed.
  EXPECT_THROW(recordInteraction(records, tx, user, "ct_missing", "2026-03-02T00:00:00Z"), ApiError);
}

}  // namespace
