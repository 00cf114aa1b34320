/*
 * Tests readList, the query behind an inbox's or outbound's conversation list, on an in-memory
 * store with the list indexes created. The fixture makes three conversations that belong in inbox
 * inb_1, plus four decoys that must never show: another inbox, an outbound, another workspace and
 * a removed conversation. It also adds messages and a contact removed after use. Tests check
 * order, the joined contact and latest message, filters and single-conversation lookup. They also
 * check keyset paging by beforeKey and beforeId, and, through explainList, that the plan reads the
 * list indexes without a sort.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <map>

#include "conversations/indexes.hpp"
#include "conversations/list.hpp"
#include "store/records.hpp"

namespace json = boost::json;
using namespace tsr;
using namespace tsr::conversations;

namespace {

std::string str(const json::value& v) { return std::string(v.as_string()); }

// An inbox of three conversations, and conversations the inbox's list must never show.
struct ConversationList : ::testing::Test {
  store::Db db{":memory:"};
  // No publisher is needed, since these tests never look at change events.
  store::Records records{db, nullptr};
  store::Actor ws{"ws_1", std::nullopt};
  std::string avery, gone, newest, quiet, older;

  std::string put(const store::Actor& actor, const char* entity, json::object fields) {
    store::Db::Tx tx(db);
    auto id = str(records.insert(tx, actor, entity, fields)["id"]);
    tx.commit();
    return id;
  }
  // Fills the fields every conversation needs and puts it in inb_1 unless the caller already chose
  // an inboxId or an outboundId.
  std::string conversation(const store::Actor& actor, const std::string& contact, json::object fields) {
    fields["agentId"] = "agt_1";
    fields["contactId"] = contact;
    fields["origin"] = "inbound";
    if (!fields.contains("inboxId") && !fields.contains("outboundId")) fields["inboxId"] = "inb_1";
    return put(actor, "conversation", fields);
  }
  // The sequence orders messages that share a messageAt.
  void message(const std::string& conv, const char* at, int sequence, const char* preview) {
    put(ws, "conversationMessage",
        {{"conversationId", conv},
         {"channelType", "sms"},
         {"messageAt", at},
         {"preview", preview},
         {"role", "contact"},
         {"sequence", sequence}});
  }
  void SetUp() override {
    store::Records::createTables(db);
    createIndexes(db);
    avery = put(ws, "contact", {{"firstName", "Avery"}});
    gone = put(ws, "contact", {{"firstName", "Gone"}});
    newest = conversation(
        ws, avery, {{"lastMessageAt", "2026-03-05T10:00:00.000Z"}, {"sentiment", "positive"}, {"status", "active"}});
    message(newest, "2026-03-05T09:00:00.000Z", 1, "Hello");
    message(newest, "2026-03-05T10:00:00.000Z", 2, "First at ten");
    message(newest, "2026-03-05T10:00:00.000Z", 3, "Second at ten");
    // No message yet: listed by its creation, between the other two.
    quiet = conversation(
        ws, gone, {{"createdAt", "2026-03-04T12:00:00.000Z"}, {"sentiment", "negative"}, {"status", "handed_off"}});
    // older gets no sentiment, so it reads back as null.
    older = conversation(ws, avery, {{"lastMessageAt", "2026-03-04T08:00:00.000Z"}, {"status", "completed"}});
    store::Db::Tx tx(db);
    // gone is removed after quiet refers to it, to test how a removed contact is joined.
    records.remove(tx, ws, "contact", gone);
    tx.commit();

    // Each decoy carries the latest lastMessageAt, so any leak into the list would surface first.
    conversation(ws, avery, {{"inboxId", "inb_2"}, {"lastMessageAt", "2026-03-06T00:00:00.000Z"}});
    conversation(ws, avery, {{"outboundId", "inb_1"}, {"lastMessageAt", "2026-03-06T00:00:00.000Z"}});
    conversation({"ws_2", std::nullopt}, avery, {{"lastMessageAt", "2026-03-06T00:00:00.000Z"}});
    auto deleted = conversation(ws, avery, {{"lastMessageAt", "2026-03-06T00:00:00.000Z"}});
    store::Db::Tx del(db);
    records.remove(del, ws, "conversation", deleted);
    del.commit();
  }
  ListRequest inbox() { return ListRequest{.workspaceId = "ws_1", .owner = ListOwner::Inbox, .ownerId = "inb_1"}; }
  std::vector<std::string> ids(const ListRequest& r) {
    std::vector<std::string> out;
    for (auto& row : readList(db, r)) out.push_back(str(row.at("id")));
    return out;
  }
};

TEST_F(ConversationList, ItemsCarryTheirLiveContactAndLatestMessageInListOrder) {
  auto rows = readList(db, inbox());
  ASSERT_EQ(rows.size(), 3u);
  // Order is by lastMessageAt, or createdAt when there is no message, newest first: 03-05 10:00,
  // then 03-04 12:00, then 03-04 08:00.
  EXPECT_EQ(str(rows[0].at("id")), newest);
  EXPECT_EQ(str(rows[0].at("contact").at("firstName")), "Avery");
  // Two messages at the same moment: the later in the conversation is the last.
  EXPECT_EQ(str(rows[0].at("lastMessage").at("preview")), "Second at ten");
  EXPECT_EQ(str(rows[0].at("lastMessage").at("messageAt")), "2026-03-05T10:00:00.000Z");
  EXPECT_EQ(str(rows[1].at("id")), quiet);
  EXPECT_FALSE(rows[1].contains("contact")) << "a deleted contact is left out";
  EXPECT_FALSE(rows[1].contains("lastMessage"));
  EXPECT_EQ(str(rows[2].at("id")), older);
  EXPECT_TRUE(rows[2].at("sentiment").is_null());

  auto outbound = inbox();
  outbound.owner = ListOwner::Outbound;
  // The one conversation with outboundId inb_1 is the decoy from SetUp.
  EXPECT_EQ(ids(outbound).size(), 1u) << "an outbound's list selects by outboundId";
}

TEST_F(ConversationList, FiltersSelectOnTheService) {
  struct Case {
    const char* name;
    std::vector<std::string> sentiments, statuses, excludedSentiments, excludedStatuses;
    std::vector<std::string> expected;  // by name: newest, quiet, older
  };
  const Case cases[] = {
      {"none", {}, {}, {}, {}, {"newest", "quiet", "older"}},
      {"sentiment is", {"negative"}, {}, {}, {}, {"quiet"}},
      {"sentiment is any of", {"positive", "negative"}, {}, {}, {}, {"newest", "quiet"}},
      {"sentiment is not: no sentiment counts as not", {}, {}, {"negative"}, {}, {"newest", "older"}},
      {"status is not any of", {}, {}, {}, {"active", "completed"}, {"quiet"}},
      {"both fields", {"positive"}, {"completed"}, {}, {}, {}},
      {"is and is not", {}, {"active", "completed"}, {"positive"}, {}, {"older"}},
  };
  // Maps ids back to names so the expectations can be written by name.
  std::map<std::string, std::string> names{{newest, "newest"}, {quiet, "quiet"}, {older, "older"}};
  for (auto& c : cases) {
    auto r = inbox();
    r.sentiments = c.sentiments;
    r.statuses = c.statuses;
    r.excludedSentiments = c.excludedSentiments;
    r.excludedStatuses = c.excludedStatuses;
    std::vector<std::string> got;
    // The table shows that values within one field match any of them, that different fields must
    // all match, and that a null sentiment passes an exclusion.
    for (auto& id : ids(r)) got.push_back(names[id]);
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST_F(ConversationList, OneConversationIsFoundOnlyInItsOwnersList) {
  auto r = inbox();
  r.conversationId = older;
  EXPECT_EQ(ids(r), std::vector<std::string>{older});
  r.ownerId = "inb_2";
  // Naming the conversation does not bypass the owner: under inb_2 it is not found.
  EXPECT_TRUE(ids(r).empty());
}

TEST_F(ConversationList, PagesFollowEachOtherAndStopEarlyOnTheListIndex) {
  auto all = ids(inbox());
  std::vector<std::string> paged;
  auto r = inbox();
  r.limit = 1;
  for (;;) {
    auto page = readList(db, r);
    if (page.empty()) break;
    auto& last = page.back();
    paged.push_back(str(last.at("id")));
    // The cursor uses the same key as the ordering, falling back to createdAt when lastMessageAt
    // is null, and the id breaks ties between equal keys.
    r.beforeKey = str(last.at("lastMessageAt").is_null() ? last.at("createdAt") : last.at("lastMessageAt"));
    r.beforeId = str(last.at("id"));
  }
  // Following one-row pages until one comes back empty must give the full list in the same order.
  EXPECT_EQ(paged, all);

  for (auto& owner : {ListOwner::Inbox, ListOwner::Outbound}) {
    auto q = inbox();
    q.owner = owner;
    q.statuses = {"active"};
    q.beforeKey = "2026-03-05T00:00:00.000Z";
    q.beforeId = "cnv_x";
    std::string plan;
    for (auto& line : explainList(db, q)) plan += line + "\n";
    EXPECT_NE(plan.find(owner == ListOwner::Inbox ? "conversations_inbox_list_idx" : "conversations_outbound_list_idx"),
              std::string::npos)
        << plan;
    // In SQLite's plan output a TEMP B-TREE is a sort step; its absence means rows come in index
    // order, so a page can stop after limit rows.
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << "the page is read in index order:\n" << plan;
    EXPECT_NE(plan.find("conversation_messages_latest_idx"), std::string::npos) << plan;
  }
}

}  // namespace
