/*
 * Tests the one JSON nesting limit, limits::kJsonDepth, shared by request parsing through
 * Fields::parse, limits::checkDocument, and documents stored in workspacePreference rows. It
 * checks how depth is counted and the exact 400 messages. It also checks that a document at the
 * limit is saved and read back whole, and that a stored document too deep or malformed is reported
 * as a 500 on read and not returned empty.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/json_util.hpp"
#include "core/limits.hpp"
#include "store/records.hpp"

namespace json = boost::json;
using namespace tsr;
using namespace tsr::store;

namespace {

// A list nested `levels` deep around one number, as JSON text.
std::string nestedText(size_t levels) { return std::string(levels, '[') + "1" + std::string(levels, ']'); }

// The raised max_depth lets the test build values deeper than the limit it checks.
json::value nested(size_t levels) { return json::parse(nestedText(levels), {}, {.max_depth = 1000}); }

// Runs f and returns the ApiError's status and message, or 200 with an empty message when nothing
// is thrown.
template <class F>
std::pair<int, std::string> refusal(F&& f) {
  try {
    f();
  } catch (const ApiError& e) {
    return {e.status, e.what()};
  }
  return {200, ""};
}

TEST(JsonDepth, RequestsAndStoredDocumentsShareOneLimit) {
  struct Case {
    const char* text;
    size_t depth;
  };
  // Each list or object adds one level and a scalar has depth 0; {"a":[1,{}]} counts the outer
  // object, the list and the inner object, giving 3.
  for (auto& c : std::initializer_list<Case>{{"1", 0}, {"[]", 1}, {"{\"a\":[1,{}]}", 3}, {"[[],[[[]]],{}]", 4}})
    EXPECT_EQ(limits::depth(json::parse(c.text)), c.depth) << c.text;

  // The wrapping object adds one level, so kJsonDepth - 1 lists inside it make exactly kJsonDepth,
  // the most allowed.
  std::string deepest = "{\"a\":" + nestedText(limits::kJsonDepth - 1) + "}";
  EXPECT_NO_THROW(Fields::parse(deepest));
  auto [status, message] = refusal([&] { Fields::parse("{\"a\":" + nestedText(limits::kJsonDepth) + "}"); });
  EXPECT_EQ(status, 400);
  EXPECT_EQ(message, "The request body is nested too deeply (at most 64 levels of lists and objects).");
  EXPECT_EQ(refusal([] { Fields::parse("{\"a\":"); }).second, "Malformed JSON body");
  EXPECT_EQ(refusal([&] { limits::checkDocument(nested(limits::kJsonDepth + 1), 1 << 20, "tableLayout"); }).second,
            "tableLayout is nested too deeply (at most 64 levels).");
}

struct Stored : ::testing::Test {
  Db db{":memory:"};
  Records records{db, [](const ChangeEvent&) {}};
  Actor actor{"ws_1", "wu_1"};
  void SetUp() override { Records::createTables(db); }

  json::object save(json::object data) {
    Db::Tx tx(db);
    auto row = records.insert(tx, actor, "workspacePreference", {{"workspaceUserId", "wu_1"}, {"data", data}});
    tx.commit();
    return row;
  }
};

TEST_F(Stored, ADocumentAsDeepAsTheLimitReadsBackWhole) {
  // The data object adds one level above tableLayout, so the whole document is exactly at the
  // limit; one more level is refused below.
  auto row = save({{"homeView", "contacts"}, {"tableLayout", nested(limits::kJsonDepth - 1)}});
  auto read = records.get("ws_1", "workspacePreference", std::string(row.at("id").as_string()));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->at("data").at("homeView"), "contacts");
  EXPECT_EQ(read->at("data").at("tableLayout"), nested(limits::kJsonDepth - 1));
  EXPECT_EQ(refusal([&] {
              save({{"tableLayout", nested(limits::kJsonDepth)}});
            }).first,
            400)
      << "the write path refuses what could not be read back";
}

// Reading an unreadable document as null or empty would let the next save
// write that loss over what is stored.
TEST_F(Stored, ADocumentThatCannotBeReadIsAnErrorNotAnEmptyDocument) {
  auto id = std::string(save({{"homeView", "contacts"}}).at("id").as_string());
  for (auto& broken : {nestedText(limits::kJsonDepth + 1), std::string("{\"homeView\":")}) {
    SCOPED_TRACE(broken.substr(0, 20));
    // Writes raw text straight into the column, past every check on the insert path, to simulate
    // an unreadable stored document.
    db.prepare("UPDATE \"workspace_preferences\" SET \"data\" = ? WHERE \"id\" = ?").bindAll(broken, id).run();
    auto [status, message] = refusal([&] { records.get("ws_1", "workspacePreference", id); });
    EXPECT_EQ(status, 500);
    EXPECT_NE(message.find("The stored data could not be read"), std::string::npos) << message;
    EXPECT_EQ(refusal([&] { records.list("ws_1", "workspacePreference"); }).first, 500);
  }
}

}  // namespace
