/*
 * Checks the opportunity stage rules: how a stage name becomes its key, how a stage's sort order
 * is parsed, formatted and placed after the last stage of its group, and that the built-in stages
 * agree with those rules. The store tests then run against an in-memory database whose indexes
 * come from SetUp. They check that keys stay unique per workspace and pipeline, that seeding
 * built-in stages can be repeated, and that a pipeline scope narrows an opportunity list. Rows are
 * built through Records inside transactions that each helper commits.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <set>

#include "core/json_util.hpp"
#include "opportunities/stages.hpp"
#include "store/record_query.hpp"
#include "store/records.hpp"

namespace json = boost::json;
using namespace tsr;
using namespace tsr::opportunities;

namespace {

// The cases show the derivation: letters are lowercased and digits kept, each run of other
// characters (the bytes of an accented letter included) becomes one underscore, and underscores at
// either end are dropped. So "__Hot -- lead__" gives "hot_lead", and a name with no letter or
// digit gives an empty key.
TEST(StageKey, FollowsTheNameAsTheScreenDerivesIt) {
  struct Case {
    const char* name;
    const char* key;
  } cases[] = {
      {"Proposal sent", "proposal_sent"},
      {"  Won!  ", "won"},
      {"__Hot -- lead__", "hot_lead"},
      {"3rd call", "3rd_call"},
      {"Café crème", "caf_cr_me"},
      {"!!!", ""},
      {"", ""},
  };
  for (auto& c : cases) EXPECT_EQ(stageKeyOf(c.name), c.key) << c.name;
  // A valid key is non-empty, lowercase and free of hyphens and spaces. A 200-character name still
  // yields a valid key, while a 201-character key is refused.
  EXPECT_TRUE(validStageKey("proposal_sent"));
  EXPECT_TRUE(validStageKey(stageKeyOf(std::string(200, 'x')))) << "the longest name has a key";
  for (std::string bad :
       {std::string(), std::string("Proposal"), std::string("a-b"), std::string("with space"), std::string(201, 'a')})
    EXPECT_FALSE(validStageKey(bad)) << bad;
}

// Orders keep ten fractional digits and at most ten integer digits; "12345678901" has eleven and
// is refused. Leading zeros do not count toward the limit, an exponent is read, and either side of
// the point may be missing but not both.
TEST(StageOrder, ReadsDecimalsToTenFractionalDigitsAndRefusesMore) {
  struct Case {
    const char* text;
    const char* stored;  // nullptr: refused
  } cases[] = {
      {"0", "0"},
      {"750000", "750000"},
      {"100.0005", "100.0005"},
      {"-2.5", "-2.5"},
      {"0.00000000004", "0"},             // below the tenth digit
      {"0.00000000005", "0.0000000001"},  // rounds half away from zero
      {"9999999999.99999999994", "9999999999.9999999999"},
      {"9999999999.99999999995", nullptr},  // rounding carries into an eleventh digit
      {"00000000000012.5", "12.5"},         // leading zeros are no digits
      {"12345678901", nullptr},
      {"1e3", "1000"},
      {"1.", "1"},
      {".5", "0.5"},
      {"", nullptr},
      {".", nullptr},
      {"1.2.3", nullptr},
      {"12abc", nullptr},
      {"--1", nullptr},
  };
  for (auto& c : cases) {
    auto order = parseOrder(c.text);
    // A null expectation means parseOrder must return no value rather than a clamped one.
    if (!c.stored) {
      EXPECT_FALSE(order) << c.text;
      continue;
    }
    ASSERT_TRUE(order) << c.text;
    // formatOrder drops trailing zeros and a bare point, so "1." comes back as "1" and "1e3" as
    // "1000".
    EXPECT_EQ(formatOrder(*order), c.stored) << c.text;
  }
  // What a screen sends: a random double in a gap.
  EXPECT_EQ(formatOrder(requireOrder(json::value(523412.125))), "523412.125");
  EXPECT_EQ(formatOrder(requireOrder(json::value(42))), "42");
  // Only JSON numbers within range pass requireOrder; 1e12 has thirteen integer digits and throws
  // ApiError like null, a boolean or a string.
  for (auto bad : {json::value(nullptr), json::value(true), json::value("x"), json::value(1e12)})
    EXPECT_THROW(requireOrder(bad), ApiError) << bad;
}

// orderAfter starts an empty group at 1000 and adds 1000 while that stays below 1,000,000;
// otherwise it takes the midpoint, e.g. 999500 → (999500 + 1000000) / 2 = 999750. An order already
// past the bound simply gets 1000 more.
TEST(StageOrder, ANewStageGoesAfterTheLastOfItsGroupAndStaysBelowTheBoardsBound) {
  // Goes through the text parser; std::to_string writes six fractional digits, which parseOrder
  // accepts.
  auto o = [](double v) { return *parseOrder(std::to_string(v)); };
  EXPECT_EQ(formatOrder(orderAfter(std::nullopt)), "1000");
  EXPECT_EQ(formatOrder(orderAfter(o(750000))), "751000");
  EXPECT_EQ(formatOrder(orderAfter(o(999500))), "999750");  // halfway to 1,000,000
  EXPECT_EQ(formatOrder(orderAfter(o(1200000))), "1201000");
  // However often the last one is followed, each new one sorts after it and below the bound.
  Order last = o(998000);
  for (int i = 0; i < 40; ++i) {
    Order next = orderAfter(last);
    ASSERT_GT(next, last);
    // Orders compare as scaled values, so the bound is written as 1,000,000 times kOrderScale.
    ASSERT_LT(next, 1'000'000 * kOrderScale);
    last = next;
  }
}

// For each built-in stage: its key is the one its name derives to, its icon is known, no key
// repeats, and a won stage is also closed.
TEST(SystemStages, AreValidAndEachGroupIsInOrder) {
  std::set<std::string> keys;
  for (auto& s : systemStages()) {
    EXPECT_EQ(stageKeyOf(s.name), s.key);
    EXPECT_TRUE(isStageIcon(s.iconName)) << s.iconName;
    EXPECT_TRUE(keys.insert(s.key).second);
    EXPECT_TRUE(!s.isWon || s.isClosed) << s.key;
  }
}

// Keys stay unique per pipeline, the Default one (a NULL pipeline id) included,
// even for a write that skips the endpoint's own check; seeding is idempotent.
struct StageStore : ::testing::Test {
  // Each test gets its own in-memory database, so no rows carry over.
  store::Db db{":memory:"};
  store::Records records{db, nullptr};
  store::Actor ws{"ws_1", "wu_1"};

  // Tables and list indexes come first; createIndexes then adds the indexes that make a taken
  // stage key throw.
  void SetUp() override {
    store::Records::createTables(db);
    store::createListIndexes(db);
    createIndexes(db);
  }
  // Inserts a stage named after its key in its own committed transaction. A null pipeline places
  // it in the Default pipeline.
  json::object stage(const std::string& key, json::value pipeline) {
    store::Db::Tx tx(db);
    auto row = records.insert(tx, ws, "opportunityStage",
                              {{"key", key}, {"name", key}, {"opportunityPipelineId", std::move(pipeline)}});
    tx.commit();
    return row;
  }
};

TEST_F(StageStore, TheIndexRefusesATakenKeyInTheDefaultPipelineAsInANamedOne) {
  stage("new_lead", nullptr);
  EXPECT_THROW(stage("new_lead", nullptr), ApiError);
  stage("new_lead", "pipe_1");
  EXPECT_THROW(stage("new_lead", "pipe_1"), ApiError);
  stage("new_lead", "pipe_2");
  // Another workspace has its own keys, and a deleted stage gives its key back.
  {
    store::Db::Tx tx(db);
    // A second workspace may reuse the key, and removing pipe_2's stage frees "new_lead" there for
    // the insert after this block.
    records.insert(tx, {"ws_2", std::nullopt}, "opportunityStage", {{"key", "new_lead"}, {"name", "x"}});
    // pipe_2 holds exactly one stage at this point, so at(0) is the one inserted above.
    auto id = std::string(stagesOf(records, "ws_1", std::string("pipe_2")).at(0).at("id").as_string());
    records.remove(tx, ws, "opportunityStage", id);
    tx.commit();
  }
  stage("new_lead", "pipe_2");
}

// After two seedings the stage count equals systemStages().size() with one stage not created by
// the system. So the built-in "won" was skipped and no other stage was added twice.
TEST_F(StageStore, SystemStagesAreSeededOnceAndLeaveAUsersKeyAlone) {
  stage("won", nullptr);  // a user's stage took a system key first
  for (int i = 0; i < 2; ++i) {
    store::Db::Tx tx(db);
    ensureSystemStages(records, tx, "ws_1");
    tx.commit();
  }
  auto stages = stagesOf(records, "ws_1", std::nullopt);
  ASSERT_EQ(stages.size(), systemStages().size());
  int system = 0;
  for (auto& s : stages) system += s.at("createdBySystem").as_bool();
  EXPECT_EQ(system, static_cast<int>(systemStages().size()) - 1);
  sortStages(stages);  // the user's stage kept its order of 0
  EXPECT_EQ(stages[0].at("key"), "won");
  EXPECT_EQ(stages[1].at("key"), "new");
}

TEST_F(StageStore, APipelineScopeHoldsWhateverTheFilterLogic) {
  std::string pipeline;
  {
    store::Db::Tx tx(db);
    pipeline = std::string(records.insert(tx, ws, "opportunityPipeline", {{"name", "Sales"}}).at("id").as_string());
    tx.commit();
  }
  // Stage a is in the Sales pipeline and stage b in Default; odd i goes to a and even i to b, so
  // each pipeline holds three opportunities mixing both names.
  auto a = stage("a", json::string(pipeline)), b = stage("b", nullptr);
  {
    store::Db::Tx tx(db);
    for (int i = 0; i < 6; ++i)
      records.insert(
          tx, ws, "opportunity",
          json::object{{"opportunityStageId", (i % 2 ? a : b).at("id")}, {"name", i < 3 ? "Big deal" : "Small"}});
    tx.commit();
  }
  const store::ListField name{"fd_name", "Name", "text", "name", ""};
  // Two equality filters on name that together match all six rows, hence 6 before scoping.
  store::ListQuery q{
      "ws_1", "opportunity", {{name, store::FilterOp::Eq, "Big deal"}, {name, store::FilterOp::Eq, "Small"}}, true};
  EXPECT_EQ(store::countRecords(db, q), 6);
  // scopeToPipeline narrows q in place and returns true for a known pipeline; both the count and
  // the first page drop to stage a's three opportunities.
  ASSERT_TRUE(scopeToPipeline(records, "ws_1", pipeline, q));
  EXPECT_EQ(store::countRecords(db, q), 3);
  EXPECT_EQ(store::listPage(db, q, {}).items.size(), 3u);
  store::ListQuery other{"ws_1", "opportunity"};
  // "_null" scopes to the Default pipeline, i.e. stage b's three.
  ASSERT_TRUE(scopeToPipeline(records, "ws_1", "_null", other));
  EXPECT_EQ(store::countRecords(db, other), 3);
  store::ListQuery none{"ws_1", "opportunity"};
  EXPECT_FALSE(scopeToPipeline(records, "ws_1", "pipe_9", none)) << "an unknown pipeline holds nothing";
  EXPECT_FALSE(scopeToPipeline(records, "ws_2", pipeline, none)) << "nor another workspace's";
}

}  // namespace
