/*
 * Tests listPage, countRecords and explainListPage over an in-memory database. The fixture creates
 * contacts whose field values are stored as separate facetValue rows, each keyed by field id and
 * contact id and kept in the column for its type. First name and last interaction sit on the
 * contact row itself. Cases compare sets of first names, so order does not matter, and every
 * names() call also checks that the count agrees with the list. Further tests cover refused input,
 * cursor paging in both directions while rows are added, and query plans that must go through
 * indexes.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <set>

#include "core/clock.hpp"
#include "core/json_util.hpp"
#include "store/record_query.hpp"
#include "store/records.hpp"

namespace json = boost::json;
using namespace tsr;
using namespace tsr::store;

namespace {

// One workspace with a few contacts whose fields cover every value type: each
// case names the contacts it must list, by first name.
struct ListFixture : ::testing::Test {
  // ":memory:" gives each test its own empty database, because gtest builds a new fixture per
  // test.
  Db db{":memory:"};
  Records records{db, nullptr};
  Actor ws{"ws_1", "wu_1"};
  // Start of the fake millisecond clock; each contact takes the next value, so createdAt strictly
  // increases in creation order.
  int64_t clock = 1'700'000'000'000;

  // A field on the contact row names its column in the fourth slot and leaves the fifth empty; a
  // stored value does the reverse and names its facetValue column. The label is what refusal
  // messages must contain.
  const ListField first{"fd_first", "First Name", "text", "firstName", ""};
  const ListField seenAt{"fd_last", "Last Interaction", "datetime", "lastInteractionAt", ""};
  const ListField company{"fd_company", "Company", "text", "", "valueText"};
  const ListField score{"fd_score", "Score", "number", "", "valueNumber"};
  const ListField vip{"fd_vip", "VIP", "boolean", "", "valueBoolean"};
  const ListField born{"fd_born", "Born", "date", "", "valueDate"};
  const ListField seen{"fd_seen", "Seen", "datetime", "", "valueDateTime"};
  const ListField tier{"fd_tier", "Tier", "single_select", "", "valueText"};
  const ListField tags{"fd_tags", "Tags", "multi_select", "", "valueTextArray"};

  void SetUp() override {
    Records::createTables(db);
    // The plan test looks for index names, so these indexes must exist before any query.
    createListIndexes(db);
  }

  // Contacts are created one millisecond apart, so "newest first" is known.
  std::string contact(const Actor& a, const std::string& name, json::object values = {}, json::object columns = {}) {
    // One transaction per contact, so the row and all its values are committed together.
    Db::Tx tx(db);
    columns["firstName"] = name;
    columns["createdAt"] = isoFromMs(clock++);
    auto row = records.insert(tx, a, "contact", columns);
    std::string id(row["id"].as_string());
    for (auto& kv : values) {
      // The field id is "fd_" plus the value's key, so keys must match the fixture's ids, e.g.
      // "company" becomes "fd_company".
      json::object fv{{"facetDefinitionId", "fd_" + std::string(kv.key())},
                      {"targetObjectType", "contact"},
                      {"targetObjectId", id},
                      {"resolvedAt", isoNow()}};
      const std::string key(kv.key());
      // company and tier fall through to valueText, matching their ListField columns.
      std::string column = key == "score"  ? "valueNumber"
                           : key == "vip"  ? "valueBoolean"
                           : key == "born" ? "valueDate"
                           : key == "seen" ? "valueDateTime"
                           : key == "tags" ? "valueTextArray"
                                           : "valueText";
      // The value is stored as given, so Bianca's score goes in as the JSON string "20.5"; the
      // number cases still expect it to equal 20.5 and exceed 10.
      fv[column] = kv.value();
      records.insert(tx, a, "facetValue", fv);
    }
    tx.commit();
    return id;
  }

  // Gaps are deliberate: Carter has no vip, Dalia has only a company, and Elliot has no born or
  // seen. These let "is not" cases show that contacts without a value are included.
  void seed() {
    contact(ws, "Avery",
            {{"company", "Acme Corp"},
             {"score", 10},
             {"vip", true},
             {"born", "1990-01-01"},
             {"seen", "2024-05-01T10:30:00Z"},
             {"tier", "gold"},
             {"tags", json::array{"x", "y"}}},
            {{"lastInteractionAt", "2024-01-01T00:00:00Z"}});
    contact(ws, "Bianca",
            {{"company", "Beta_Co"},
             {"score", "20.5"},
             {"vip", false},
             {"born", "1985-06-15"},
             {"seen", "2024-05-02T08:00:00Z"},
             {"tier", "silver"},
             {"tags", json::array{"y"}}},
            {{"lastInteractionAt", "2024-02-01T00:00:00Z"}});
    contact(ws, "Carter",
            {{"company", "acme labs"},
             {"score", 30},
             {"born", "2000-12-31"},
             {"seen", "2024-05-01T10:30:45Z"},
             {"tier", "bronze"},
             {"tags", json::array{}}});
    contact(ws, "Dalia", {{"company", "BetaXCo"}});
    contact(ws, "Elliot",
            {{"company", "100% Real"}, {"score", -5}, {"vip", true}, {"tier", "gold"}, {"tags", json::array{"z"}}});
    // Never listed: a deleted contact and another workspace's, both matching everything.
    std::string gone = contact(ws, "Deleted", {{"company", "Acme Corp"}, {"tier", "gold"}, {"score", 10}});
    Db::Tx tx(db);
    records.remove(tx, ws, "contact", gone);
    tx.commit();
    // Another workspace, with no user id, holding values that match the gold, VIP and Acme cases.
    contact({"ws_2", std::nullopt}, "Stranger", {{"company", "Acme Corp"}, {"tier", "gold"}, {"vip", true}});
  }

  // Conditions are combined with AND unless any is true, in which case they are combined with OR.
  ListQuery query(std::vector<ListCondition> conditions, bool any = false) {
    return ListQuery{ws.workspaceId, "contact", std::move(conditions), any};
  }

  std::set<std::string> names(const ListQuery& q) {
    std::set<std::string> out;
    // A page size of 100 exceeds any seeded count, so one page holds every match.
    auto page = listPage(db, q, PageRequest{std::nullopt, std::nullopt, 100});
    for (auto& row : page.items) out.insert(std::string(row["firstName"].as_string()));
    EXPECT_EQ(countRecords(db, q), static_cast<int64_t>(out.size())) << "the count agrees with the list";
    return out;
  }
};

using Names = std::set<std::string>;
const Names kEveryone{"Avery", "Bianca", "Carter", "Dalia", "Elliot"};

// field is a pointer to a fixture member, so cases can be listed as constants and read through
// this->*field once the fixture exists.
struct Case {
  const char* what;
  const ListField ListFixture::*field;
  FilterOp op;
  json::value value;
  Names expected;
};

TEST_F(ListFixture, EveryOperatorOverEveryTypeListsExactlyTheMatchingContacts) {
  // Number traces: ≠ 10 keeps Dalia, who has no score. < 9 excludes Avery's 10, which shows
  // numeric rather than text order, since "10" sorts before "9" as text. ≤ 10 gives Avery (10) and
  // Elliot (−5).
  seed();
  using F = FilterOp;
  // "contains" ignores case and treats a pattern without % as a substring. A leading or trailing %
  // anchors the match to the end or the start, and _ is matched literally, so "beta_co" finds
  // Bianca but not Dalia's "BetaXCo". For multi-select, "is" means the list holds the value and
  // "is not" means it lacks it, which includes Carter's empty list and Dalia with no tags.
  const Case cases[] = {
      {"text is", &ListFixture::first, F::Eq, "Avery", {"Avery"}},
      {"text is not keeps the rest", &ListFixture::first, F::Neq, "Avery", {"Bianca", "Carter", "Dalia", "Elliot"}},
      {"text is any of", &ListFixture::first, F::In, json::array{"Avery", "Carter", "Nobody"}, {"Avery", "Carter"}},
      {"column contains, any case", &ListFixture::first, F::Like, "%AR%", {"Carter"}},
      {"value contains without %", &ListFixture::company, F::Like, "acme", {"Avery", "Carter"}},
      {"underscore is no wildcard", &ListFixture::company, F::Like, "beta_co", {"Bianca"}},
      {"% starts with", &ListFixture::company, F::Like, "100%", {"Elliot"}},
      {"% ends with", &ListFixture::company, F::Like, "%real", {"Elliot"}},
      {"value is", &ListFixture::company, F::Eq, "Acme Corp", {"Avery"}},
      {"value is not includes contacts without one",
       &ListFixture::company,
       F::Neq,
       "Acme Corp",
       {"Bianca", "Carter", "Dalia", "Elliot"}},
      {"value is any of", &ListFixture::company, F::In, json::array{"Acme Corp", "acme labs"}, {"Avery", "Carter"}},
      {"number =", &ListFixture::score, F::Eq, 20.5, {"Bianca"}},
      {"number ≠", &ListFixture::score, F::Neq, 10, {"Bianca", "Carter", "Dalia", "Elliot"}},
      {"number >", &ListFixture::score, F::Gt, 10, {"Bianca", "Carter"}},
      {"number ≥", &ListFixture::score, F::Gte, 10, {"Avery", "Bianca", "Carter"}},
      {"number <", &ListFixture::score, F::Lt, 10, {"Elliot"}},
      {"number ≤", &ListFixture::score, F::Lte, 10, {"Avery", "Elliot"}},
      {"number as text", &ListFixture::score, F::Gt, "15", {"Bianca", "Carter"}},
      {"numbers compare as numbers", &ListFixture::score, F::Lt, 9, {"Elliot"}},
      {"yes", &ListFixture::vip, F::Eq, true, {"Avery", "Elliot"}},
      {"no", &ListFixture::vip, F::Eq, false, {"Bianca"}},
      {"yes as text", &ListFixture::vip, F::Eq, "true", {"Avery", "Elliot"}},
      {"date after", &ListFixture::born, F::Gt, "1989-12-31", {"Avery", "Carter"}},
      {"date before", &ListFixture::born, F::Lt, "1990-01-01", {"Bianca"}},
      {"date is", &ListFixture::born, F::Eq, "1985-06-15", {"Bianca"}},
      {"date-time is the same minute", &ListFixture::seen, F::Eq, "2024-05-01T10:30", {"Avery", "Carter"}},
      {"date-time is the same day", &ListFixture::seen, F::Eq, "2024-05-01", {"Avery", "Carter"}},
      {"date-time after", &ListFixture::seen, F::Gt, "2024-05-01T10:30", {"Bianca", "Carter"}},
      {"date-time before", &ListFixture::seen, F::Lt, "2024-05-02", {"Avery", "Carter"}},
      {"date-time with a zone", &ListFixture::seen, F::Gt, "2024-05-02T09:00:00+02:00", {"Bianca"}},
      {"column date-time after", &ListFixture::seenAt, F::Gt, "2024-01-15T00:00", {"Bianca"}},
      {"select is", &ListFixture::tier, F::Eq, "gold", {"Avery", "Elliot"}},
      {"select is not", &ListFixture::tier, F::Neq, "gold", {"Bianca", "Carter", "Dalia"}},
      {"select is any of", &ListFixture::tier, F::In, json::array{"silver", "bronze"}, {"Bianca", "Carter"}},
      {"multi-select holds", &ListFixture::tags, F::Eq, "y", {"Avery", "Bianca"}},
      {"multi-select holds any of", &ListFixture::tags, F::In, json::array{"x", "z"}, {"Avery", "Elliot"}},
      {"multi-select lacks", &ListFixture::tags, F::Neq, "y", {"Carter", "Dalia", "Elliot"}},
      {"unfinished: empty text", &ListFixture::first, F::Eq, "", kEveryone},
      {"unfinished: no value", &ListFixture::tier, F::Eq, nullptr, kEveryone},
      {"unfinished: empty list", &ListFixture::tier, F::In, json::array{}, kEveryone},
      {"quotes are data", &ListFixture::first, F::Eq, "x' OR '1'='1", {}},
      {"quotes are data in patterns", &ListFixture::company, F::Like, "%' OR 1=1 --", {}},
  };
  // Date-time traces: "is" with a minute or a day matches both 10:30:00 and 10:30:45. Gt "10:30"
  // drops Avery's 10:30:00 but keeps Carter's 10:30:45. 09:00+02:00 is 07:00Z, so only Bianca at
  // 08:00Z is later. Empty text, null and an empty list are ignored, so those cases list everyone.
  for (auto& c : cases) EXPECT_EQ(names(query({{this->*c.field, c.op, c.value}})), c.expected) << c.what;
}

// Traces: gold and score above 0 drops Elliot's −5. With any set, Bianca or not-gold gives Bianca,
// Carter and Dalia, who has no tier. In the last case the empty first-name condition is ignored,
// leaving only gold.
TEST_F(ListFixture, AndNeedsEveryConditionOrNeedsAny) {
  seed();
  using F = FilterOp;
  EXPECT_EQ(names(query({{tier, F::Eq, "gold"}, {score, F::Gt, 0}})), (Names{"Avery"}));
  EXPECT_EQ(names(query({{tier, F::Eq, "gold"}, {vip, F::Eq, true}})), (Names{"Avery", "Elliot"}));
  EXPECT_EQ(names(query({{first, F::Eq, "Bianca"}, {tier, F::Eq, "bronze"}}, true)), (Names{"Bianca", "Carter"}));
  EXPECT_EQ(names(query({{first, F::Eq, "Bianca"}, {tier, F::Neq, "gold"}}, true)),
            (Names{"Bianca", "Carter", "Dalia"}));
  EXPECT_EQ(names(query({{company, F::Like, "acme"}, {first, F::Eq, "Dalia"}}, true)),
            (Names{"Avery", "Carter", "Dalia"}));
  EXPECT_EQ(names(query({{tier, F::Eq, "gold"}, {first, F::Eq, ""}})), (Names{"Avery", "Elliot"}))
      << "an unfinished filter does not hide everything";
}

// Each case pairs a field with an operator or value its type does not take. listPage must throw
// ApiError with status 400, and the message must contain the field's label, e.g. "Score".
TEST_F(ListFixture, RefusesOperatorsAndValuesTheFieldTypeDoesNotTake) {
  seed();
  using F = FilterOp;
  const Case cases[] = {
      {"contains on a number", &ListFixture::score, F::Like, "1", {}},
      {"after on a select", &ListFixture::tier, F::Gt, "a", {}},
      {"is not on yes/no", &ListFixture::vip, F::Neq, true, {}},
      {"≥ on a date", &ListFixture::born, F::Gte, "2000-01-01", {}},
      {"a word as a number", &ListFixture::score, F::Eq, "abc", {}},
      {"a month 13", &ListFixture::born, F::Eq, "2024-13-01", {}},
      {"a date-time of words", &ListFixture::seen, F::Gt, "yesterday", {}},
      {"yes/no as a number", &ListFixture::vip, F::Eq, 1, {}},
      {"a list for is", &ListFixture::first, F::Eq, json::array{"a"}, {}},
      {"a single value for is any of", &ListFixture::first, F::In, "a", {}},
      {"an object", &ListFixture::company, F::Eq, json::object{{"$gt", ""}}, {}},
      {"a number for text", &ListFixture::company, F::Eq, 5, {}},
  };
  for (auto& c : cases) {
    try {
      listPage(db, query({{this->*c.field, c.op, c.value}}), PageRequest{});
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const ApiError& e) {
      EXPECT_EQ(e.status, 400) << c.what;
      EXPECT_NE(std::string(e.what()).find((this->*c.field).label), std::string::npos)
          << c.what << ": the message names the field: " << e.what();
    }
  }
  // Malformed cursors are refused too. The cursor shape seen here is a full timestamp, "~" and an
  // id; a bare word, extra text, a missing timestamp or a date alone each throw.
  for (const char* cursor : {"nonsense", "2024-01-01T00:00:00.000Z~ct_1' OR 1=1", "~ct_1", "2024-01-01~ct_1"})
    EXPECT_THROW(listPage(db, query({}), PageRequest{cursor, std::nullopt, 25}), ApiError) << cursor;
}

// Odd i are gold, giving 30 gold rows and so three pages of ten. expected lists them newest first,
// because later rows have later createdAt.
TEST_F(ListFixture, PagesForwardAndBackWithoutGapsOrRepeatsWhileRowsArrive) {
  std::vector<std::string> ids;
  for (int i = 0; i < 60; ++i)
    ids.push_back(contact(ws, "Row " + std::to_string(i), {{"tier", i % 2 ? "gold" : "silver"}}));
  auto q = query({{tier, FilterOp::Eq, "gold"}});
  std::vector<std::string> expected;  // gold rows, newest first
  for (int i = 59; i >= 0; --i)
    if (i % 2) expected.push_back(ids[i]);

  auto idsOf = [](const ListPage& p) {
    std::vector<std::string> out;
    for (auto& row : p.items) out.emplace_back(row.at("id").as_string());
    return out;
  };
  auto first = listPage(db, q, PageRequest{std::nullopt, std::nullopt, 10});
  EXPECT_FALSE(first.hasPreviousPage);
  EXPECT_TRUE(first.hasNextPage);
  std::vector<std::string> seen = idsOf(first);
  // The after cursor of one page starts the next just below its last row.
  auto second = listPage(db, q, PageRequest{first.after, std::nullopt, 10});
  EXPECT_TRUE(second.hasPreviousPage);
  for (auto& id : idsOf(second)) seen.push_back(id);

  // New gold contacts arrive: they are newer, so they never push rows into later pages.
  for (int i = 0; i < 7; ++i) contact(ws, "Late " + std::to_string(i), {{"tier", "gold"}});

  // Follows after cursors to the end; here that is one more page of ten.
  ListPage page = second;
  while (page.hasNextPage) {
    page = listPage(db, q, PageRequest{page.after, std::nullopt, 10});
    for (auto& id : idsOf(page)) seen.push_back(id);
  }
  // The seven late rows sort above the cursor, so the forward walk shows each original gold row
  // once and no newcomer.
  EXPECT_EQ(seen, expected);

  // Going back from the last page gives the ten rows just above it: expected[10..20) when the last
  // page holds ten.
  auto back = listPage(db, q, PageRequest{std::nullopt, page.before, 10});
  EXPECT_EQ(idsOf(back), std::vector<std::string>(expected.end() - 10 - static_cast<long>(page.items.size()),
                                                  expected.end() - static_cast<long>(page.items.size())));
  EXPECT_TRUE(back.hasNextPage);
  EXPECT_TRUE(back.hasPreviousPage);
  // Going back from the second page gives ten rows, and the seven newcomers above still leave
  // hasPreviousPage true.
  auto top = listPage(db, q, PageRequest{std::nullopt, second.before, 10});
  EXPECT_EQ(idsOf(top).size(), 10u) << "the newcomers come first on the way back up";
  EXPECT_TRUE(top.hasPreviousPage) << "seven newcomers sit above";
}

// Plans: a condition on an indexed column or on a stored value is found
// through an index, never by reading the whole table.
TEST_F(ListFixture, EqualityAndRangeConditionsUseIndexes) {
  seed();
  // Many gold rows, so a lone gold condition is walked in page order instead.
  for (int i = 0; i < 1100; ++i) {
    Db::Tx tx(db);
    auto row = records.insert(tx, ws, "contact", json::object{{"firstName", "Bulk"}});
    records.insert(tx, ws, "facetValue",
                   json::object{{"facetDefinitionId", "fd_tier"},
                                {"targetObjectType", "contact"},
                                {"targetObjectId", row["id"]},
                                {"resolvedAt", isoNow()},
                                {"valueText", "gold"}});
    tx.commit();
  }
  using F = FilterOp;
  struct PlanCase {
    const char* what;
    std::vector<ListCondition> conditions;
    bool any;
    const char* index;
  };
  const PlanCase cases[] = {
      {"column equality", {{first, F::Eq, "Avery"}}, false, "contacts_firstName_list_idx"},
      {"column range", {{seenAt, F::Gt, "2024-01-15T00:00"}}, false, "contacts_lastInteractionAt_list_idx"},
      {"value equality", {{company, F::Eq, "Acme Corp"}}, false, "facet_values_valueText_idx"},
      {"number range", {{score, F::Gt, 15}}, false, "facet_values_valueNumber_idx"},
      {"date range", {{born, F::Lt, "1990-01-01"}}, false, "facet_values_valueDate_idx"},
      {"yes/no", {{vip, F::Eq, true}}, false, "facet_values_valueBoolean_idx"},
      {"many matches: page order", {{tier, F::Eq, "gold"}}, false, "contacts_list_idx"},
      {"many and few: the few lead",
       {{tier, F::Eq, "gold"}, {first, F::Eq, "Avery"}},
       false,
       "contacts_firstName_list_idx"},
      {"many and many: one column's value walked in page order",
       {{tier, F::Eq, "gold"}, {first, F::Eq, "Bulk"}},
       false,
       "contacts_firstName_list_idx"},
      {"or of few", {{first, F::Eq, "Avery"}, {company, F::Eq, "Beta_Co"}}, true, "facet_values_valueText_idx"},
      {"no filter", {}, false, "contacts_list_idx"},
  };
  for (auto& c : cases) {
    // explainListPage returns the database's plan lines for the query that listPage would run.
    auto plan = explainListPage(db, query(c.conditions, c.any), PageRequest{});
    std::string text;
    for (auto& line : plan) text += line + "\n";
    EXPECT_NE(text.find(c.index), std::string::npos) << c.what << ":\n" << text;
    for (auto& line : plan) {
      // A plan line starting "SCAN" plus the alias r or fv reads the whole contact or value table,
      // which no case may do.
      EXPECT_NE(line.rfind("SCAN r", 0), 0u) << c.what << ": reads every contact:\n" << text;
      EXPECT_NE(line.rfind("SCAN fv", 0), 0u) << c.what << ": reads every field value:\n" << text;
    }
  }
  // The walk still finds the right rows and stops at a page.
  auto page = listPage(db, query({{tier, F::Eq, "gold"}}), PageRequest{std::nullopt, std::nullopt, 50});
  EXPECT_EQ(page.items.size(), 50u);
  EXPECT_TRUE(page.hasNextPage);
  EXPECT_EQ(countRecords(db, query({{tier, F::Eq, "gold"}})), 1102);
  auto bulk =
      listPage(db, query({{tier, F::Eq, "gold"}, {first, F::Eq, "Bulk"}}), PageRequest{std::nullopt, std::nullopt, 50});
  EXPECT_EQ(bulk.items.size(), 50u);
  for (auto& row : bulk.items) EXPECT_EQ(row.at("firstName"), "Bulk");
  auto next =
      listPage(db, query({{tier, F::Eq, "gold"}, {first, F::Eq, "Bulk"}}), PageRequest{bulk.after, std::nullopt, 50});
  // Sort key of createdAt then id. Pages run newest first, so the next page's first row must sort
  // below the previous page's last.
  auto key = [](const json::object& row) {
    return std::string(row.at("createdAt").as_string()) + std::string(row.at("id").as_string());
  };
  EXPECT_LT(key(next.items.front()), key(bulk.items.back())) << "the next page continues below the last row";
}

}  // namespace
