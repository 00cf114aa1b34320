/*
 * Exercises the record store and its change log against an in-memory database. The fixture gives
 * Records a callback that collects each published ChangeEvent, so tests can see what is announced
 * and when. Writes run inside Db::Tx transactions and count only after commit. readSyncPage then
 * walks one workspace's log entries by cursor, and readSnapshotPage walks its current rows by
 * table index and row offset. The tests cover version numbering, field validation, defaults, soft
 * deletion, workspace isolation, cursor checks and how page size is bounded.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <set>

#include "core/json_util.hpp"
#include "store/changelog.hpp"
#include "store/records.hpp"

namespace json = boost::json;
using namespace tsr;
using namespace tsr::store;

namespace {

// Each test gets a fresh fixture, so the in-memory database, its tables and the published list
// start empty every time.
struct Fixture : ::testing::Test {
  Db db{":memory:"};
  std::vector<ChangeEvent> published;
  // Members are built in declaration order, so db and published already exist when Records
  // captures them; the callback only appends, and tests read the list afterwards.
  Records records{db, [this](const ChangeEvent& e) { published.push_back(e); }};
  // ws1 carries a second value, "wu_1", which comes back as createdByWorkspaceUserId on its rows;
  // ws2 carries none.
  Actor ws1{"ws_1", "wu_1"};
  Actor ws2{"ws_2", std::nullopt};

  // Tables are created per test because each fixture opens a new empty database.
  void SetUp() override { Records::createTables(db); }

  // Commits its own transaction, so the insert's event is already in published when this returns;
  // the returned string is the generated row id.
  std::string addContact(const Actor& a, const std::string& first) {
    Db::Tx tx(db);
    auto row = records.insert(tx, a, "contact", json::object{{"firstName", first}});
    tx.commit();
    return std::string(row["id"].as_string());
  }
};

TEST_F(Fixture, WritesNumberVersionsFromOneSequenceAndPublishOnlyAfterCommit) {
  std::string a, b;
  {
    Db::Tx tx(db);
    // Both inserts share one transaction but belong to different workspaces, so their versions
    // show whether numbering is shared.
    a = std::string(records.insert(tx, ws1, "contact", json::object{{"firstName", "Ann"}})["id"].as_string());
    b = std::string(
        records.insert(tx, ws2, "inbox", json::object{{"name", "Sales"}, {"agentId", "agt_1"}})["id"].as_string());
    EXPECT_TRUE(published.empty()) << "nothing is announced before the commit";
    tx.commit();
  }
  ASSERT_EQ(published.size(), 2u);
  // Versions 1 and 2 across two workspaces mean one sequence numbers all writes, not one per
  // workspace.
  EXPECT_EQ(published[0].syncVersion, 1);
  EXPECT_EQ(published[1].syncVersion, 2);
  EXPECT_LT(published[0].logId, published[1].logId);
  EXPECT_EQ(published[1].entity, "inbox");
  EXPECT_EQ(published[1].workspaceId, "ws_2");

  Db::Tx tx(db);
  auto updated = records.update(tx, ws1, "contact", a, json::object{{"lastName", "Lee"}});
  tx.commit();
  // The update is the third write overall, so it takes version 3 from the same sequence.
  EXPECT_EQ(updated["syncVersion"].as_int64(), 3);
  EXPECT_EQ(updated["firstName"].as_string(), "Ann") << "fields not given keep their value";
  EXPECT_EQ(updated["createdByWorkspaceUserId"].as_string(), "wu_1");
  EXPECT_EQ(updated["object"].as_string(), "contact");
  // rfind with position 0 only matches at the start, so this checks that contact ids begin with
  // "ct_".
  EXPECT_EQ(a.rfind("ct_", 0), 0u);
}

TEST_F(Fixture, FailedTransactionLeavesNoRowNoLogEntryAndNoAnnouncement) {
  {
    Db::Tx tx(db);
    records.insert(tx, ws1, "contact", json::object{{"firstName", "Ann"}});
    // An inbox without agentId is refused, and the contact inserted just before shares the
    // uncommitted transaction.
    EXPECT_THROW(records.insert(tx, ws1, "inbox", json::object{{"name", "No agent"}}), ApiError);
    // not committed: the destructor rolls back
  }
  EXPECT_TRUE(published.empty());
  // Cursor 0 reads from the start of the log, so any surviving entry would appear here.
  EXPECT_TRUE(readSyncPage(db, "ws_1", 0, 10).entries.empty());
  EXPECT_TRUE(records.list("ws_1", "contact").empty());
}

TEST_F(Fixture, RejectsBadFieldsWithClearErrors) {
  struct Case {
    const char* entity;
    json::object fields;
    const char* message;
  };
  const Case cases[] = {
      {"contact", {{"nickname", "x"}}, "Unknown field: nickname"},
      {"contact", {{"firstName", 3}}, "Field firstName must be text"},
      {"contact",
       {{"lastInteractionAt", "yesterday"}},
       "Field lastInteractionAt must be an ISO 8601 instant with a zone designator"},
      {"contact", {{"syncVersion", 9}}, "Field syncVersion cannot be set"},
      {"contact", {{"workspaceId", "ws_2"}}, "Field workspaceId cannot be set"},
      {"task", {{"status", "todo"}}, "Missing field: title"},
      {"task", {{"title", nullptr}}, "Field title must not be null"},
      {"inbox",
       {{"name", "A"}, {"agentId", "agt"}, {"agentTrafficPercent", 1.5}},
       "Field agentTrafficPercent must be a whole number"},
      {"agent", {{"enabledJobs", json::array{1}}}, "Field enabledJobs must be a list of text"},
      {"nonsense", {}, "Unknown record kind: nonsense"},
  };
  // Each case opens its own transaction and never commits it, so an accepted case leaves nothing
  // behind for the next one.
  for (auto& c : cases) {
    Db::Tx tx(db);
    try {
      records.insert(tx, ws1, c.entity, c.fields);
      ADD_FAILURE() << "accepted " << json::serialize(c.fields);
    } catch (const ApiError& e) {
      // Every validation refusal is a 400, and the message must match the case exactly.
      EXPECT_EQ(e.status, 400);
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST_F(Fixture, DefaultsFillMissingColumns) {
  Db::Tx tx(db);
  auto row =
      records.insert(tx, ws1, "channelPhoneNumber", json::object{{"phoneNumber", "+15550100"}, {"country", "US"}});
  tx.commit();
  EXPECT_EQ(row["status"].as_string(), "available");
  // Serialization keeps key order, so the default capabilities object must be stored with keys in
  // this order.
  EXPECT_EQ(json::serialize(row["capabilities"]), R"({"mms":false,"sms":false,"voice":false})");
  EXPECT_EQ(row["reservedForAppointmentReminders"].as_bool(), false);
  EXPECT_TRUE(row["deletedAt"].is_null());
}

TEST_F(Fixture, SoftDeleteKeepsTheRowAndLogsADeletionWithoutData) {
  std::string id = addContact(ws1, "Ann");
  {
    Db::Tx tx(db);
    records.remove(tx, ws1, "contact", id);
    tx.commit();
  }
  auto row = records.get("ws_1", "contact", id);
  ASSERT_TRUE(row);
  EXPECT_FALSE(row->at("deletedAt").is_null());
  auto page = readSyncPage(db, "ws_1", 0, 10);
  // Two entries for the row: the insert from addContact, then the delete.
  ASSERT_EQ(page.entries.size(), 2u);
  EXPECT_EQ(page.entries[1].operation, "delete");
  // A deletion carries the literal JSON text "null" instead of the row's data.
  EXPECT_EQ(page.entries[1].dataJson, "null");
  EXPECT_EQ(page.entries[1].rowId, id);
  // A deleted row can be neither deleted again nor changed.
  Db::Tx tx(db);
  // Both calls run in a transaction that is never committed; the point is only that each one
  // throws.
  EXPECT_THROW(records.remove(tx, ws1, "contact", id), ApiError);
  EXPECT_THROW(records.update(tx, ws1, "contact", id, json::object{{"firstName", "B"}}), ApiError);
}

TEST_F(Fixture, OneWorkspaceCannotChangeAnothersRow) {
  std::string id = addContact(ws1, "Ann");
  Db::Tx tx(db);
  try {
    records.update(tx, ws2, "contact", id, json::object{{"firstName", "Mallory"}});
    FAIL() << "changed a row of another workspace";
  } catch (const ApiError& e) {
    // Another workspace's row answers 404, the same as a missing row, and the unchanged row stays
    // invisible to ws_2.
    EXPECT_EQ(e.status, 404);
  }
  EXPECT_FALSE(records.get("ws_2", "contact", id));
}

TEST_F(Fixture, SyncPagesWalkOnlyTheWorkspacesEntriesInOrder) {
  // Writes alternate between workspaces, so ws_1's log ids are not contiguous and a page filter
  // cannot rely on adjacency.
  for (int i = 0; i < 7; ++i) {
    addContact(ws1, "a" + std::to_string(i));
    addContact(ws2, "b" + std::to_string(i));
  }
  std::vector<int64_t> seen;
  int64_t cursor = 0;
  int pages = 0;
  for (;;) {
    auto page = readSyncPage(db, "ws_1", cursor, 3);
    ++pages;
    for (auto& e : page.entries) {
      seen.push_back(e.id);
      auto data = json::parse(e.dataJson).as_object();
      EXPECT_EQ(data["workspaceId"].as_string(), "ws_1");
    }
    // The returned cursor is the id of the last entry handed out, or the request's cursor when
    // nothing was returned, so a client can always pass it back as is.
    if (!page.entries.empty())
      EXPECT_EQ(page.cursor, page.entries.back().id);
    else
      EXPECT_EQ(page.cursor, cursor);
    cursor = page.cursor;
    if (!page.hasMore) break;
  }
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(pages, 3);  // 3 + 3 + 1; the last page says there is no more
  // From the end: nothing, no more, cursor unchanged.
  auto tail = readSyncPage(db, "ws_1", cursor, 3);
  EXPECT_TRUE(tail.entries.empty());
  EXPECT_FALSE(tail.hasMore);
  EXPECT_EQ(tail.cursor, cursor);
}

TEST_F(Fixture, SyncRefusesCursorsTheLogNeverIssued) {
  addContact(ws1, "a");
  // Cursor 999 is beyond the one entry written and -1 is negative; 1 is the id that entry actually
  // received.
  EXPECT_THROW(readSyncPage(db, "ws_1", 999, 10), ApiError);
  EXPECT_THROW(readSyncPage(db, "ws_1", -1, 10), ApiError);
  EXPECT_NO_THROW(readSyncPage(db, "ws_1", 1, 10));
}

TEST_F(Fixture, SnapshotVisitsEveryRowOnceAcrossTablesAndPageEdges) {
  std::set<std::string> expected;
  {
    Db::Tx tx(db);
    // Five contacts, four tasks and one workspace user span several snapshot tables, and the ws_2
    // contact must never appear.
    for (int i = 0; i < 5; ++i)
      expected.insert(
          std::string(records.insert(tx, ws1, "contact", json::object{{"firstName", "c"}})["id"].as_string()));
    for (int i = 0; i < 4; ++i)
      expected.insert(std::string(records.insert(tx, ws1, "task", json::object{{"title", "t"}})["id"].as_string()));
    expected.insert(
        std::string(records
                        .insert(tx, ws1, "workspaceUser",
                                json::object{{"displayName", "W"}, {"joinedAt", "2026-01-01T00:00:00Z"}})["id"]
                        .as_string()));
    records.insert(tx, ws2, "contact", json::object{{"firstName", "other"}});
    tx.commit();
  }
  // Limits of 1, 3, 5, 10 and 500 make page ends fall inside tables, exactly on table edges and
  // past all rows.
  for (int limit : {1, 3, 5, 10, 500}) {
    std::multiset<std::string> seen;
    int64_t ti = 0, ro = 0;
    // The guard caps the walk at 100 pages, so a position that never advances fails the test
    // instead of hanging it.
    for (int guard = 0; guard < 100; ++guard) {
      // The last argument is handed back unchanged as the page cursor, which is what the next
      // assertion checks.
      auto page = readSnapshotPage(db, "ws_1", ti, ro, limit, 42);
      EXPECT_LE(static_cast<int>(page.entries.size()), limit);
      EXPECT_EQ(page.cursor, 42);
      for (auto& e : page.entries) {
        seen.insert(e.rowId);
        EXPECT_EQ(e.id, 0) << "snapshot entries carry no log position";
      }
      ti = page.nextTableIndex;
      ro = page.nextRowOffset;
      if (!page.hasMore) break;
      EXPECT_FALSE(page.entries.empty()) << "a page that promises more is never empty";
    }
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()), expected) << "limit " << limit;
    // Set equality shows nothing is missing or foreign; the multiset size shows no row came twice.
    EXPECT_EQ(seen.size(), expected.size()) << "limit " << limit;
  }
}

TEST_F(Fixture, SnapshotOffsetsStayValidWhenRowsChangeBetweenPages) {
  std::vector<std::string> ids;
  for (int i = 0; i < 6; ++i) ids.push_back(addContact(ws1, "c" + std::to_string(i)));
  // Three of six contacts are read, so the saved position points into the middle of the contact
  // table.
  auto first = readSnapshotPage(db, "ws_1", 0, 0, 3, 0);
  {
    // An early row changes and a new one appears while the client pages.
    Db::Tx tx(db);
    records.update(tx, ws1, "contact", ids[0], json::object{{"firstName", "changed"}});
    records.insert(tx, ws1, "contact", json::object{{"firstName", "new"}});
    tx.commit();
  }
  auto second = readSnapshotPage(db, "ws_1", first.nextTableIndex, first.nextRowOffset, 10, 0);
  std::set<std::string> seen;
  for (auto& e : first.entries) seen.insert(e.rowId);
  for (auto& e : second.entries) seen.insert(e.rowId);
  // Only the original ids must appear; the newly inserted row may or may not be in the second
  // page.
  for (auto& id : ids) EXPECT_TRUE(seen.count(id)) << id << " was skipped";
}

TEST_F(Fixture, SnapshotRefusesPositionsOutsideTheTables) {
  // Indexes run from 0 to snapshotTableCount(); one past that or below zero is refused.
  EXPECT_THROW(readSnapshotPage(db, "ws_1", static_cast<int64_t>(snapshotTableCount()) + 1, 0, 10, 0), ApiError);
  EXPECT_THROW(readSnapshotPage(db, "ws_1", -1, 0, 10, 0), ApiError);
  // The index equal to the table count is the end position: an empty page with hasMore false.
  auto end = readSnapshotPage(db, "ws_1", static_cast<int64_t>(snapshotTableCount()), 0, 10, 0);
  EXPECT_TRUE(end.entries.empty());
  EXPECT_FALSE(end.hasMore);
}

TEST_F(Fixture, LargeRowsEndPagesEarlyWithoutLosingAny) {
  // 12 rows of about 1 MB: a page of "up to 10" would otherwise be 10 MB.
  std::set<std::string> written;
  // Each row holds a one-million-character string, and twelve of them were written, one
  // transaction each.
  const std::string big(1000 * 1000, 'x');
  for (int i = 0; i < 12; ++i) {
    Db::Tx tx(db);
    written.insert(std::string(
        records.insert(tx, ws1, "workspacePreference", json::object{{"data", json::object{{"k", big}}}})["id"]
            .as_string()));
    tx.commit();
  }
  std::set<std::string> synced, snapshot;
  size_t largest = 0;
  for (int64_t cursor = 0;;) {
    auto page = readSyncPage(db, "ws_1", cursor, 10);
    // Measures the serialized body a client would receive, not just the entry count.
    largest = std::max(largest, toJson(page).size());
    for (auto& e : page.entries) synced.insert(e.rowId);
    cursor = page.cursor;
    if (!page.hasMore) break;
    // A page that says there is more but brings nothing would loop forever here.
    ASSERT_FALSE(page.entries.empty());
  }
  for (int64_t ti = 0, ro = 0;;) {
    auto page = readSnapshotPage(db, "ws_1", ti, ro, 10, 0);
    largest = std::max(largest, toJson(page).size());
    for (auto& e : page.entries) snapshot.insert(e.rowId);
    ti = page.nextTableIndex;
    ro = page.nextRowOffset;
    if (!page.hasMore) break;
    ASSERT_FALSE(page.entries.empty());
  }
  EXPECT_EQ(synced, written);
  EXPECT_EQ(snapshot, written);
  // Six MB stays above one roughly 1 MB row past a 4 MB stop, yet below the 10 MB that a full page
  // of ten rows would reach.
  EXPECT_LT(largest, 6u * 1000 * 1000) << "a page stops soon after 4 MB";
}

TEST_F(Fixture, PageBodiesAreTheContractShape) {
  addContact(ws1, "Ann");
  auto v = json::parse(toJson(readSyncPage(db, "ws_1", 0, 10))).as_object();
  auto& e = v["entries"].as_array()[0].as_object();
  for (auto key : {"id", "table", "operation", "rowId", "syncVersion", "data"}) EXPECT_TRUE(e.contains(key)) << key;
  EXPECT_EQ(e["table"].as_string(), "contact");
  EXPECT_EQ(v["hasMore"].as_bool(), false);
  // The cursor is 1, the id of the only log entry, and hasMore is false because the page holds
  // everything.
  EXPECT_EQ(v["cursor"].as_int64(), 1);
  auto s = json::parse(toJson(readSnapshotPage(db, "ws_1", 0, 0, 10, 1))).as_object();
  for (auto key : {"entries", "hasMore", "cursor", "nextTableIndex", "nextRowOffset"})
    EXPECT_TRUE(s.contains(key)) << key;
}

}  // namespace
