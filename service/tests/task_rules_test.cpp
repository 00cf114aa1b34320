/*
 * Tests for the task rules: parsing due dates, range bounds, list cursors, list order, paging over
 * an in-memory store, due-date hints in a time zone, and the rule that proposes tasks from
 * conversations. A second group uses a fixture that builds a whole App on an in-memory database
 * and seeds records through committed transactions. Those tests check that proposeSuggestions
 * makes one suggestion per message that asks for one, and that deliverReminder notifies once.
 * Instants are compared as ISO strings with milliseconds and a Z suffix, the form dueDateOf and
 * the bounds produce.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "api/app.hpp"
#include "core/clock.hpp"
#include "store/records.hpp"
#include "tasks/list.hpp"
#include "tasks/reminders.hpp"
#include "tasks/rules.hpp"
#include "tasks/suggestions.hpp"

namespace json = boost::json;
using namespace tsr;
using namespace tsr::tasks;

namespace {

// Converts an ISO literal to epoch milliseconds and dereferences the optional without a check, so
// every literal passed here must parse.
int64_t at(const char* iso) { return *msFromIso(iso); }

TEST(TaskDueDate, OnlyRealCalendarDatesAreStoredAsMidnightUtc) {
  struct Case {
    const char* text;
    const char* stored;  // nullptr: refused
  };
  // Leap days pass only in leap years (2028, not 2026). Impossible days or months, an unpadded
  // month, a full instant, words and empty text are refused. An accepted date is stored as its
  // midnight UTC instant.
  const Case cases[] = {
      {"2026-03-01", "2026-03-01T00:00:00.000Z"},
      {"2028-02-29", "2028-02-29T00:00:00.000Z"},
      {"2026-12-31", "2026-12-31T00:00:00.000Z"},
      {"2026-02-29", nullptr},
      {"2026-02-30", nullptr},
      {"2026-13-01", nullptr},
      {"2026-1-01", nullptr},
      {"2026-03-01T00:00:00Z", nullptr},
      {"tomorrow", nullptr},
      {"", nullptr},
  };
  for (auto& c : cases) {
    // An empty optional means the text was refused.
    auto stored = dueDateOf(c.text);
    if (c.stored) {
      ASSERT_TRUE(stored) << c.text;
      EXPECT_EQ(*stored, c.stored) << c.text;
    } else {
      EXPECT_FALSE(stored) << c.text;
    }
  }
}

TEST(TaskDueRange, DatesCoverTheirWholeDayAndInstantsStandAsGiven) {
  struct Case {
    const char* text;
    const char *lower, *upper;  // nullptr: refused
  };
  // A bare date expands to the first and last millisecond of that UTC day. An instant stands for
  // both bounds after conversion to UTC, so 06:00 at -06:00 becomes 12:00Z. Invalid text yields no
  // bound from either function.
  const Case cases[] = {
      {"2026-03-08", "2026-03-08T00:00:00.000Z", "2026-03-08T23:59:59.999Z"},
      {"2026-03-08T23:59:59.999Z", "2026-03-08T23:59:59.999Z", "2026-03-08T23:59:59.999Z"},
      {"2026-03-08T06:00:00-06:00", "2026-03-08T12:00:00.000Z", "2026-03-08T12:00:00.000Z"},
      {"2026-02-30", nullptr, nullptr},
      {"soon", nullptr, nullptr},
  };
  for (auto& c : cases) {
    auto lower = lowerBoundOf(c.text), upper = upperBoundOf(c.text);
    if (!c.lower) {
      EXPECT_FALSE(lower) << c.text;
      EXPECT_FALSE(upper) << c.text;
      continue;
    }
    ASSERT_TRUE(lower && upper) << c.text;
    EXPECT_EQ(*lower, c.lower) << c.text;
    EXPECT_EQ(*upper, c.upper) << c.text;
  }
}

TEST(TaskCursor, ReadsBackWhatItGaveOutAndNothingElse) {
  ListPlace dated{std::string("2026-03-01T00:00:00.000Z"), "2026-02-01T10:00:00.000Z", "task_a"};
  ListPlace undated{std::nullopt, "2026-02-01T10:00:00.000Z", "task_b"};
  for (auto& place : {dated, undated}) {
    // Both a dated place and an undated place must decode back with all three fields unchanged.
    auto back = placeOfCursor(cursorOf(place));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->dueDate, place.dueDate);
    EXPECT_EQ(back->createdAt, place.createdAt);
    EXPECT_EQ(back->id, place.id);
  }
  std::string good = cursorOf(dated);
  // Decoding refuses empty or junk text, a cursor with its first character cut or an extra
  // character added, an unrelated string, a place with an empty id, and a place whose due date is
  // a bare date rather than a full instant.
  const std::string bad[] = {"", "zz", good.substr(1), good + "0", "74310a0a0a",
                             cursorOf({std::nullopt, "2026-02-01T10:00:00.000Z", ""}),
                             // a place whose instant is not in its stored form
                             cursorOf({std::string("2026-03-01"), "2026-02-01T10:00:00.000Z", "x"})};
  for (auto& cursor : bad) EXPECT_FALSE(placeOfCursor(cursor)) << cursor;
}

TEST(TaskOrder, DueDateFirstUndatedLastThenCreationThenId) {
  // Earlier due dates come first and undated tasks last. Ties go to the earlier createdAt, then to
  // the id, so b and c, which share a date and a moment, are ordered by id alone.
  std::vector<ListPlace> want = {
      {std::string("2026-03-01T00:00:00.000Z"), "2026-02-02T00:00:00.000Z", "b"},
      {std::string("2026-03-01T00:00:00.000Z"), "2026-02-02T00:00:00.000Z", "c"},
      {std::string("2026-03-01T00:00:00.000Z"), "2026-02-03T00:00:00.000Z", "a"},
      {std::string("2026-03-02T00:00:00.000Z"), "2026-01-01T00:00:00.000Z", "a"},
      {std::nullopt, "2026-01-01T00:00:00.000Z", "z"},
      {std::nullopt, "2026-01-02T00:00:00.000Z", "a"},
  };
  auto got = want;
  // A fixed seed makes the shuffle repeat, so a failure reproduces with the same starting order.
  std::mt19937 shuffle(7);
  std::shuffle(got.begin(), got.end(), shuffle);
  // comesBefore serves as the strict ordering for both std::sort here and std::is_sorted in the
  // paging test.
  std::sort(got.begin(), got.end(), comesBefore);
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].dueDate, want[i].dueDate) << i;
    EXPECT_EQ(got[i].createdAt, want[i].createdAt) << i;
    EXPECT_EQ(got[i].id, want[i].id) << i;
  }
}

// The list's statement keeps the same order as comesBefore, and paging from its
// cursors visits every task once, however many share a due date and a moment.
TEST(TaskList, PagesVisitEveryTaskOnceInOrder) {
  store::Db db(":memory:");
  store::Records::createTables(db);
  store::Records records(db, nullptr);
  const std::string ws = "ws_1";
  store::Actor actor{ws, std::nullopt};
  {
    store::Db::Tx tx(db);
    // There are 157 tasks, and every fifth is completed. i%4 values 1 to 3 give due dates March 1
    // to 3, and 0 leaves the task undated. i%3 spreads creation over three seconds, so many tasks
    // tie on both date and moment and only the id orders them.
    for (int i = 0; i < 157; ++i) {
      json::object f{{"title", "Task " + std::to_string(i)}, {"status", i % 5 == 0 ? "completed" : "todo"}};
      // Three due dates and undated tasks, many created in the same millisecond.
      if (i % 4) f["dueDate"] = *dueDateOf("2026-03-0" + std::to_string(i % 4));
      f["createdAt"] = isoFromMs(at("2026-02-01T00:00:00Z") + (i % 3) * 1000);
      records.insert(tx, actor, "task", f);
    }
    // Another workspace's and a deleted task are never listed.
    records.insert(tx, {"ws_2", std::nullopt}, "task", {{"title", "Elsewhere"}, {"status", "todo"}});
    // This task is inserted and removed in the same transaction. Together with the ws_2 task, this
    // makes the count of 157 below also prove that other workspaces and removed rows are left out.
    auto gone = records.insert(tx, actor, "task", {{"title", "Gone"}, {"status", "todo"}});
    records.remove(tx, actor, "task", std::string(gone.at("id").as_string()));
    tx.commit();
  }
  TaskFilter all;
  all.workspaceId = ws;
  // The cap of 200 pages stops a cursor that never advances from looping forever. At limit 1 the
  // 157 tasks take 157 pages, which is under the cap.
  for (int limit : {1, 10, 50, 157, 500}) {
    std::vector<ListPlace> seen;
    std::optional<ListPlace> after;
    for (int pages = 0; pages < 200; ++pages) {
      // after starts as nullopt, so the first page starts from the front of the order.
      auto page = listTasks(db, all, after, limit);
      for (auto& row : page.items) {
        ListPlace p;
        if (!row.at("dueDate").is_null()) p.dueDate = std::string(row.at("dueDate").as_string());
        p.createdAt = row.at("createdAt").as_string();
        p.id = row.at("id").as_string();
        seen.push_back(p);
      }
      if (!page.nextCursor) break;
      // The returned cursor is decoded into the place the next page starts after. A cursor that
      // fails to decode stops the test.
      after = placeOfCursor(*page.nextCursor);
      ASSERT_TRUE(after);
    }
    // The count, the comesBefore order and the distinct ids together show that no task was skipped
    // or repeated at a page boundary.
    ASSERT_EQ(seen.size(), 157u) << "limit " << limit;
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end(), comesBefore)) << "limit " << limit;
    std::vector<std::string> ids;
    for (auto& p : seen) ids.push_back(p.id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "limit " << limit;
    // Because i%4 leaves a quarter of the tasks undated, the walk must start on a dated task and
    // end on an undated one.
    EXPECT_FALSE(seen.front().dueDate == std::nullopt);
    EXPECT_EQ(seen.back().dueDate, std::nullopt);
  }

  // A page walks the index in order and stops when full: nothing is sorted.
  tasks::createIndexes(db);
  TaskFilter byAssignee = all;
  byAssignee.byAssignee = true;
  byAssignee.assignee = "wu_1";
  TaskFilter open = all;
  open.statuses = {"todo", "in_progress"};
  // For each filter, with and without a cursor, the plan must show no temporary sort step ("TEMP
  // B-TREE"). It must also name the order index, or the assignee order index when filtering by
  // assignee.
  for (auto* f : {&all, &byAssignee, &open})
    for (bool afterCursor : {false, true}) {
      std::string plan;
      for (auto& line : explainListTasks(db, *f, afterCursor)) plan += line + "\n";
      EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
      EXPECT_NE(plan.find(f->byAssignee ? "tasks_assignee_order_idx" : "tasks_order_idx"), std::string::npos) << plan;
    }

  // A due range with undated tasks kept, and a status list.
  TaskFilter some = all;
  // Bounds built from a bare date cover that whole day, so every row returned must be due on
  // 2026-03-02.
  some.dueFrom = lowerBoundOf("2026-03-02");
  some.dueTo = upperBoundOf("2026-03-02");
  auto day = listTasks(db, some, std::nullopt, 0).items;
  EXPECT_FALSE(day.empty());
  for (auto& row : day) EXPECT_EQ(row.at("dueDate"), "2026-03-02T00:00:00.000Z");
  // With includeNoDueDate set, undated tasks join the same range, so the list must grow and every
  // added row must be undated.
  some.includeNoDueDate = true;
  auto withUndated = listTasks(db, some, std::nullopt, 0).items;
  EXPECT_GT(withUndated.size(), day.size());
  for (auto& row : withUndated)
    EXPECT_TRUE(row.at("dueDate").is_null() || row.at("dueDate") == "2026-03-02T00:00:00.000Z");
  // A status list then narrows the same range to completed rows only.
  some.statuses = {"completed"};
  for (auto& row : listTasks(db, some, std::nullopt, 0).items) EXPECT_EQ(row.at("status"), "completed");
}

TEST(SuggestionDueDate, HintsCountFromTodayInTheWorkspaceZone) {
  struct Case {
    const char* zone;
    const char* now;
    const char* hint;
    const char* due;  // nullptr: no due date
  };
  const Case cases[] = {
      // Wednesday 2026-03-04 in Chicago.
      {"America/Chicago", "2026-03-04T15:00:00Z", "today", "2026-03-04"},
      {"America/Chicago", "2026-03-04T15:00:00Z", "tomorrow", "2026-03-05"},
      {"America/Chicago", "2026-03-04T15:00:00Z", "this_week", "2026-03-06"},
      {"America/Chicago", "2026-03-04T15:00:00Z", "next_week", "2026-03-09"},
      // 04:30 UTC on Thursday is still Wednesday evening in Chicago.
      {"America/Chicago", "2026-03-05T04:30:00Z", "today", "2026-03-04"},
      // Friday: this week is today; next week is Monday.
      {"America/Chicago", "2026-03-06T18:00:00Z", "this_week", "2026-03-06"},
      {"America/Chicago", "2026-03-06T18:00:00Z", "next_week", "2026-03-09"},
      // Saturday and Sunday: Friday has passed, so this week is today.
      {"America/Chicago", "2026-03-07T18:00:00Z", "this_week", "2026-03-07"},
      {"America/Chicago", "2026-03-08T18:00:00Z", "this_week", "2026-03-08"},
      {"America/Chicago", "2026-03-08T18:00:00Z", "next_week", "2026-03-09"},
      // Sunday 2026-03-08 is the day the clocks go forward in Chicago: 23:30 that evening
      // (05:30 UTC on Monday, CDT) is still Sunday.
      {"America/Chicago", "2026-03-09T04:30:00Z", "today", "2026-03-08"},
      {"America/Chicago", "2026-03-09T04:30:00Z", "tomorrow", "2026-03-09"},
      {"America/Chicago", "2026-03-09T05:30:00Z", "today", "2026-03-09"},
      // Europe goes forward on 2026-03-29 and back on 2026-10-25 (both Sundays).
      {"Europe/Berlin", "2026-03-28T22:30:00Z", "today", "2026-03-28"},
      {"Europe/Berlin", "2026-03-28T23:30:00Z", "today", "2026-03-29"},
      {"Europe/Berlin", "2026-03-29T22:30:00Z", "today", "2026-03-30"},
      {"Europe/Berlin", "2026-10-25T22:30:00Z", "today", "2026-10-25"},
      {"Europe/Berlin", "2026-10-25T23:30:00Z", "today", "2026-10-26"},
      {"Europe/Berlin", "2026-10-25T23:30:00Z", "next_week", "2026-11-02"},
      {"America/Chicago", "2026-03-04T15:00:00Z", "someday", nullptr},
      {"America/Chicago", "2026-03-04T15:00:00Z", "", nullptr},
  };
  // A hint becomes a calendar date in the zone at now and is returned as that date's midnight UTC
  // instant. Per the cases, this_week is the coming Friday, or today from Friday through Sunday.
  // next_week is the Monday after today. An unknown or empty hint gives no date.
  for (auto& c : cases) {
    auto due = dueDateForHint(c.hint, c.zone, at(c.now));
    std::string label = std::string(c.zone) + " " + c.now + " " + c.hint;
    if (!c.due) {
      EXPECT_FALSE(due) << label;
      continue;
    }
    ASSERT_TRUE(due) << label;
    EXPECT_EQ(*due, std::string(c.due) + "T00:00:00.000Z") << label;
  }
}

TEST(SuggestionRule, ProposesFromTheContactsLatestWordsOrTheirSilence) {
  const int64_t now = at("2026-03-20T12:00:00Z");
  const int64_t day = 24LL * 3600 * 1000;
  struct Case {
    const char* name;
    std::vector<MessageFact> messages;
    const char* title;  // nullptr: nothing proposed
    const char* hint;
  };
  // Per the cases, the contact's latest message decides, even when an agent replied after it. A
  // price or quote request gives a quote task, and a call-back request gives a call task, both due
  // today. An agent reply left unanswered for four days gives a check-in this week, but two days
  // is too soon and forty too late. If the contact spoke last or nothing was said, no task is
  // proposed.
  const Case cases[] = {
      {"asks for a price",
       {{"contact", "Hi, HOW MUCH is a sports massage?", now - day}, {"agent", "It is $85.", now - day + 1000}},
       "Send Avery a quote",
       "today"},
      {"asks for a quote by e-mail",
       {{"contact", "Could you send me a quote for 25 people?", now}},
       "Send Avery a quote",
       "today"},
      {"asks for a call", {{"contact", "Please call me back after 5pm", now}}, "Call Avery back", "today"},
      {"the latest words count, not earlier ones",
       {{"contact", "What does it cost?", now - 2 * day}, {"contact", "Never mind, see you Thursday", now - day}},
       nullptr,
       nullptr},
      {"no answer to us for four days",
       {{"contact", "Is there parking?", now - 5 * day}, {"agent", "Yes, behind the building.", now - 4 * day}},
       "Check in with Avery",
       "this_week"},
      {"not yet quiet long enough",
       {{"contact", "Is there parking?", now - 2 * day}, {"agent", "Yes, behind the building.", now - 2 * day}},
       nullptr,
       nullptr},
      {"quiet too long to chase", {{"agent", "Thanks for visiting!", now - 40 * day}}, nullptr, nullptr},
      {"the contact had the last word", {{"contact", "Thanks, see you then.", now - 10 * day}}, nullptr, nullptr},
      {"nothing said", {}, nullptr, nullptr},
  };
  for (auto& c : cases) {
    auto p = proposeFor("Avery", c.messages, now);
    if (!c.title) {
      EXPECT_FALSE(p) << c.name;
      continue;
    }
    ASSERT_TRUE(p) << c.name;
    EXPECT_EQ(p->title, c.title) << c.name;
    EXPECT_EQ(p->dueDateHint, c.hint) << c.name;
    EXPECT_FALSE(p->reasoning.empty()) << c.name;
  }
  // With an empty name, the title falls back to a generic phrase for the contact.
  auto unnamed = proposeFor("", {{"contact", "price list please", now}}, now);
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(unnamed->title, "Send this contact a quote");
}

}  // namespace

namespace {

// Gives an empty string when the key is absent or is not a string, so a missing field compares
// unequal instead of throwing.
std::string text(const json::object& row, const char* key) {
  auto* v = row.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// Each test gets a fresh App with default Settings on its own in-memory database. put and change
// each commit their own transaction, so later reads see the rows.
struct TaskAppFixture : ::testing::Test {
  std::unique_ptr<api::App> app = std::make_unique<api::App>(Settings{}, ":memory:");
  const std::string ws = "ws_1";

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
  std::string conversationOf(const std::string& contactId) {
    return put("conversation", {{"contactId", contactId},
                                {"status", "open"},
                                {"inboxId", "inb_1"},
                                {"agentId", "agt_1"},
                                {"origin", "inbound"}});
  }
  void say(const std::string& conversationId, const char* role, const char* words, int64_t atMs) {
    // The static counter gives messages rising sequence numbers. It is shared by every test in
    // this file and never reset.
    static int sequence = 0;
    put("conversationMessage", {{"conversationId", conversationId},
                                {"channelType", "sms"},
                                {"messageAt", isoFromMs(atMs)},
                                {"preview", words},
                                {"role", role},
                                {"sequence", ++sequence}});
    // The conversation's lastMessageAt is moved to each message's moment as the message is added.
    change("conversation", conversationId, {{"lastMessageAt", isoFromMs(atMs)}});
  }
  std::vector<json::object> suggestions() { return app->records.list(ws, "taskSuggestion"); }
};

TEST_F(TaskAppFixture, AConversationHasOneSuggestionPerMessageThatAsksForOne) {
  // Suggestions are stamped by the clock, which the messages' moments are counted from.
  const int64_t now = nowMs();
  auto ana = put("contact", {{"firstName", "Ana"}, {"lastName", "Tester"}});
  auto ben = put("contact", {{"firstName", "Ben"}, {"lastName", "Tester"}});
  auto anas = conversationOf(ana), bens = conversationOf(ben);
  say(anas, "contact", "What is the price of a massage?", now - 3600000);
  say(bens, "contact", "Thanks, see you Friday", now - 3600000);

  // An empty contact id reads every conversation in the workspace. Only Ana's price question leads
  // to a proposal.
  auto made = tasks::proposeSuggestions(*app, ws, "", now, 5);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(text(made[0], "title"), "Send Ana a quote");
  EXPECT_EQ(text(made[0], "contactId"), ana);
  EXPECT_EQ(text(made[0], "sourceType"), "conversation");
  EXPECT_EQ(text(made[0], "sourceId"), anas);
  EXPECT_EQ(text(made[0], "status"), "pending");

  // Pending, or dismissed for the same message: nothing new.
  EXPECT_TRUE(tasks::proposeSuggestions(*app, ws, "", now, 5).empty());
  // Dismissing a suggestion does not free its message to be proposed again, even a minute later.
  change("taskSuggestion", text(made[0], "id"), {{"status", "dismissed"}});
  EXPECT_TRUE(tasks::proposeSuggestions(*app, ws, "", now + 60000, 5).empty());

  // A later message that asks again is a new reason.
  say(anas, "contact", "Could you call me back about it?", now + 120000);
  auto again = tasks::proposeSuggestions(*app, ws, ana, now + 180000, 5);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(text(again[0], "title"), "Call Ana back");
  // Only the contact asked for is read.
  say(bens, "contact", "How much is the premium plan?", now + 200000);
  // Ben's new price question is ignored because only Ana's conversations are read.
  EXPECT_TRUE(tasks::proposeSuggestions(*app, ws, ana, now + 240000, 5).empty());
  // A contact who is gone gets none.
  store::Db::Tx tx(app->db);
  app->records.remove(tx, {ws, std::nullopt}, "contact", ben);
  tx.commit();
  // With Ben removed, his unanswered price question yields nothing. The only stored suggestions
  // are Ana's two.
  EXPECT_TRUE(tasks::proposeSuggestions(*app, ws, "", now + 300000, 5).empty());
  EXPECT_EQ(suggestions().size(), 2u);
}

TEST_F(TaskAppFixture, AReminderIsDeliveredOnceAndNotForADeletedTask) {
  auto member = put("workspaceUser", {{"userId", "usr_1"},
                                      {"displayName", "Mia"},
                                      {"email", "mia@example.com"},
                                      {"status", "active"},
                                      {"joinedAt", isoNow()}});
  auto task = put("task", {{"title", "Phone the supplier"}, {"status", "todo"}});
  auto due =
      put("taskReminder", {{"taskId", task}, {"workspaceUserId", member}, {"remindAt", isoFromMs(nowMs() - 1000)}});
  auto later =
      put("taskReminder", {{"taskId", task}, {"workspaceUserId", member}, {"remindAt", isoFromMs(nowMs() + 3600000)}});
  // Both unsent reminders are counted, the one already due and the one an hour ahead.
  EXPECT_EQ(tasks::resumeReminders(*app), 2u);

  EXPECT_TRUE(tasks::deliverReminder(*app, ws, due));
  // A second delivery of the same reminder returns false and adds no notification.
  EXPECT_FALSE(tasks::deliverReminder(*app, ws, due));
  auto told = app->records.list(ws, "notification", "workspaceUserId", member);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(text(told[0], "type"), "task_reminder");
  EXPECT_EQ(text(told[0], "relatedEntityId"), task);
  EXPECT_EQ(text(*app->records.get(ws, "taskReminder", due), "status"), "sent");
  // Another workspace's id delivers nothing.
  EXPECT_FALSE(tasks::deliverReminder(*app, "ws_2", later));

  {
    store::Db::Tx tx(app->db);
    app->records.remove(tx, {ws, std::nullopt}, "task", task);
    tx.commit();
  }
  // A reminder whose task was deleted still reports true but adds no notification. After it,
  // nothing is left to resume.
  EXPECT_TRUE(tasks::deliverReminder(*app, ws, later));
  EXPECT_EQ(app->records.list(ws, "notification", "workspaceUserId", member).size(), 1u);
  EXPECT_EQ(tasks::resumeReminders(*app), 0u);
}

}  // namespace
