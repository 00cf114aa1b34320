/*
 * Tests how a stored outbound target (contactFilters) becomes a contact query and how a new target
 * is checked before it is stored. An App over an in-memory database holds five ws_1 contacts with
 * Type and Mileage values, an archived field, an opportunity field and a Type field of ws_2. count
 * turns a filter document into a query and counts it, while doc and f build the JSON text of a
 * document and of one filter.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "api/app.hpp"
#include "core/json_util.hpp"
#include "outbounds/filters.hpp"
#include "store/record_query.hpp"

namespace json = boost::json;
using namespace tsr;

namespace {

// Five contacts with a select field and a number field; a field of another
// workspace and an archived field that no new target may name.
struct OutboundFilters : ::testing::Test {
  api::App app{Settings{}, ":memory:"};
  const std::string ws = "ws_1";
  std::string type, mileage, archived, foreign, opportunityField;

  // Inserts a row for the workspace with no user, in its own committed transaction, and returns
  // the new id.
  std::string put(const std::string& workspace, const char* entity, json::object fields) {
    store::Db::Tx tx(app.db);
    auto row = app.records.insert(tx, {workspace, std::nullopt}, entity, fields);
    tx.commit();
    return std::string(row.at("id").as_string());
  }
  // Creates a facet definition stored as facet values, keyed by the lowercased label; by default
  // it is an active contact field.
  std::string field(const std::string& workspace, const char* label, const char* dataType,
                    const char* target = "contact", const char* status = "active") {
    return put(workspace, "facetDefinition",
               {{"key", lowercase(label)},
                {"label", label},
                {"dataType", dataType},
                {"targetObjectType", target},
                {"storage", "facet_value"},
                {"status", status}});
  }
  // Stores one value of def for a ws_1 contact in the named column, such as valueText or
  // valueNumber.
  void value(const std::string& contact, const std::string& def, const char* column, json::value v) {
    put(ws, "facetValue",
        {{"facetDefinitionId", def},
         {"targetObjectType", "contact"},
         {"targetObjectId", contact},
         {"resolvedAt", "2026-03-01T00:00:00.000Z"},
         {column, v}});
  }
  void SetUp() override {
    type = field(ws, "Type", "single_select");
    mileage = field(ws, "Mileage", "number");
    archived = field(ws, "Old tier", "text", "contact", "archived");
    opportunityField = field(ws, "Stage note", "text", "opportunity");
    foreign = field("ws_2", "Type", "single_select");
    const std::pair<const char*, double> people[] = {
        {"customer", 12000}, {"customer", 90000}, {"lead", 70000}, {"churned", 5000}, {"lead", 0}};
    for (auto& [kind, miles] : people) {
      auto id = put(ws, "contact", {{"firstName", kind}});
      value(id, type, "valueText", kind);
      // Only miles above zero are stored, so the last lead has no Mileage value and no mileage
      // filter matches it.
      if (miles > 0) value(id, mileage, "valueNumber", miles);
    }
    // A ws_2 contact that no ws_1 target may count.
    put("ws_2", "contact", {{"firstName", "elsewhere"}});
  }
  int64_t count(const char* contactFilters) {
    auto q = outbounds::contactQueryOf(app, ws, json::parse(contactFilters));
    // -1 stands for contactQueryOf returning no query at all.
    return q ? store::countRecords(app.db, *q) : -1;
  }
  std::string doc(const std::string& filters, const char* logic = "and") {
    return R"({"filters":)" + filters + R"(,"logic":")" + logic + R"(","mode":"manual"})";
  }
  std::string f(const std::string& id, const char* op, const char* value) {
    return R"({"facetDefinitionId":")" + id + R"(","operator":")" + op + R"(","value":)" + value + "}";
  }
};

// Traced on the fixture: "in customer, lead" with mileage over 50000 keeps the 90000 customer and
// the 70000 lead (2). "or" with churned adds the 5000 churned contact (3). Mileage below 10000
// keeps only that churned contact, since the 0-mile lead has no value.
TEST_F(OutboundFilters, StoredTargetsSelectExactlyTheContactsTheListCounts) {
  // -1: no target at all, which reaches nobody rather than everyone.
  const std::pair<std::string, int64_t> cases[] = {
      {"null", -1},
      {R"({"prompt":"Everyone","filters":[],"logic":"and","mode":"prompt"})", -1},
      {doc("[" + f(type, "eq", R"("customer")") + "]"), 2},
      {doc("[" + f(type, "in", R"(["customer","lead"])") + "," + f(mileage, "gt", "50000") + "]"), 2},
      {doc("[" + f(type, "eq", R"("churned")") + "," + f(mileage, "gt", "50000") + "]", "or"), 3},
      {doc("[" + f(type, "neq", R"("customer")") + "]"), 3},
      {doc("[" + f(mileage, "lt", "10000") + "]"), 1},
  };
  for (auto& [filters, expected] : cases) EXPECT_EQ(count(filters.c_str()), expected) << filters;
}

// Each filter here fails to resolve: a field of another workspace, an unknown operator, a text
// value for a number field, or an extra key. contactQueryOf throws status 400 instead of dropping
// the filter and widening the audience.
TEST_F(OutboundFilters, AStoredFilterThatNoLongerResolvesIsRefusedNotWidened) {
  auto refused = [&](const std::string& contactFilters) {
    try {
      outbounds::contactQueryOf(app, ws, json::parse(contactFilters));
    } catch (const ApiError& e) {
      return e.status;
    }
    // 200 marks that nothing was thrown.
    return 200;
  };
  EXPECT_EQ(refused(doc("[" + f(foreign, "eq", R"("customer")") + "]")), 400);
  EXPECT_EQ(refused(doc("[" + f(type, "like", R"("cust")") + "]")), 400);
  EXPECT_EQ(refused(doc("[" + f(mileage, "gt", R"("lots")") + "]")), 400);
  EXPECT_EQ(refused(doc(R"([{"facetDefinitionId":")" + type + R"(","operator":"eq","value":"lead","sql":"1=1"}])")),
            400);
}

// checkContactFilters refuses archived fields, fields of another object type or workspace, and an
// operator the field type does not take. Its message begins with "contactFilters".
TEST_F(OutboundFilters, ANewTargetNamesLiveContactFieldsOnly) {
  auto status = [&](const std::string& contactFilters) {
    try {
      outbounds::checkContactFilters(app, ws, json::parse(contactFilters));
    } catch (const ApiError& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with("contactFilters")) << e.what();
      return e.status;
    }
    return 200;
  };
  EXPECT_EQ(status(doc("[" + f(archived, "eq", R"("gold")") + "]")), 400);
  EXPECT_EQ(status(doc("[" + f(opportunityField, "eq", R"("x")") + "]")), 400);
  EXPECT_EQ(status(doc("[" + f(foreign, "eq", R"("customer")") + "]")), 400);
  EXPECT_EQ(status(doc("[" + f(type, "gt", R"("customer")") + "]")), 400);
  EXPECT_EQ(status(doc("[" + f(type, "eq", R"("customer")") + "]")), 200);

  // An accepted target comes back normalized: the prompt trimmed, missing logic and mode filled
  // with "and" and "prompt". Comparing serializations also fixes the key order.
  auto stored = outbounds::checkContactFilters(
      app, ws, json::parse(R"({"prompt":"  Big drivers  ","filters":[)" + f(mileage, "gte", "60000") + "]}"));
  EXPECT_EQ(json::serialize(stored),
            json::serialize(json::parse(R"({"prompt":"Big drivers","filters":[)" + f(mileage, "gte", "60000") +
                                        R"(],"logic":"and","mode":"prompt"})")));
}

}  // namespace
