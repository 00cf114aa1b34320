/*
 * Tests facet definitions and values. It covers checks on keys, labels, descriptions, data types
 * and targets, per-type configuration checks and normalisation, which configuration edits are
 * allowed, the built-in system list, and per-type value checks that turn a JSON value into stored
 * columns. The ValueStore fixture runs writeValues on a real store across two workspaces. Its
 * tests check that a batch writes all or nothing, that built-in fields land in the record's own
 * columns while custom ones get facet_values rows, and that repeated values are skipped and
 * cleared values removed. They also check that foreign, read-only or missing targets are refused
 * with distinct statuses.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/json_util.hpp"
#include "facets/system.hpp"
#include "facets/types.hpp"
#include "facets/values.hpp"
#include "store/changelog.hpp"

namespace json = boost::json;
using namespace tsr;
using namespace tsr::facets;

namespace {

// The message of the ApiError a call throws, or "" when it throws none.
template <class F>
std::string refusal(F&& f) {
  try {
    f();
  } catch (const ApiError& e) {
    return e.what();
  }
  return "";
}

TEST(FacetDefinitions, KeysFollowThePatternAndLabelsAreTrimmed) {
  struct Case {
    std::string key;
    const char* message;
  };
  const Case cases[] = {
      {"nickname", ""},
      {"a1_b2", ""},
      {"", "Field name must include at least one letter or number."},
      {"1st", "Use lowercase letters, numbers, and underscores. Must start with a letter."},
      {"Nickname", "Use lowercase letters, numbers, and underscores. Must start with a letter."},
      {"_x", "Use lowercase letters, numbers, and underscores. Must start with a letter."},
      {"two words", "Use lowercase letters, numbers, and underscores. Must start with a letter."},
      {"x-y", "Use lowercase letters, numbers, and underscores. Must start with a letter."},
      {std::string(65, 'k'), "The key is too long (at most 64 characters)."},
  };
  // Accepted keys start with a lowercase letter followed by lowercase letters, digits or
  // underscores, at most 64 long; an empty key gets its own message.
  for (auto& c : cases) EXPECT_EQ(refusal([&] { checkKey(c.key); }), c.message) << c.key;

  EXPECT_EQ(checkLabel("  Shoe size \n"), "Shoe size");
  EXPECT_EQ(refusal([] { checkLabel(" \t "); }), "Field name is required");
  EXPECT_EQ(refusal([] { checkLabel(std::string(201, 'x')); }), "The field name is too long (at most 200 characters).");
  // Trimming happens before the length check, so 200 characters plus a trailing space pass.
  EXPECT_EQ(checkLabel(std::string(200, 'x') + " "), std::string(200, 'x'));
  // 200 letters of two bytes each are still 200 characters.
  std::string accents;
  // Each é is two bytes in UTF-8, so the label is 400 bytes; it passes because length counts
  // characters.
  for (int i = 0; i < 200; ++i) accents += "é";
  EXPECT_EQ(checkLabel(accents), accents);
  // A description of only whitespace becomes no description.
  EXPECT_FALSE(checkDescription(std::optional<std::string>("   ")));
  EXPECT_EQ(*checkDescription(std::optional<std::string>(" Why it matters ")), "Why it matters");
  EXPECT_EQ(refusal([] { checkDataType("json"); }), "Please select a valid type from the list.");
  EXPECT_EQ(refusal([] { checkTargetObjectType("account"); }), "targetObjectType must be contact or opportunity.");
}

TEST(FacetDefinitions, ConfigurationFitsTheType) {
  struct Case {
    const char* dataType;
    const char* target;
    const char* config;
    const char* message;  // "" when accepted
  };
  const Case cases[] = {
      {"text", "contact", "null", ""},
      {"text", "contact", "{}", ""},
      {"number", "contact", R"({"currencyCode":"USD"})", "Fields of type number take no configuration."},
      {"currency", "opportunity", R"({"currencyCode":"CAD"})", ""},
      {"currency", "opportunity", R"({"currencyCode":"EUR"})", "Please choose a valid currency (USD or CAD)."},
      {"currency", "opportunity", "null", "Please choose a valid currency (USD or CAD)."},
      {"single_select", "contact", R"({"options":[{"label":"Gold","value":"gold","color":"amber","order":1}]})", ""},
      {"multi_select", "contact", R"({"options":[]})", "At least one option is required."},
      {"single_select", "contact", "null", "At least one option is required."},
      {"single_select", "contact", R"({"options":[{"label":"  ","value":"x"}]})",
       "All options must have a non-empty name."},
      {"single_select", "contact",
       R"({"options":[{"label":"Gold","value":"gold"},{"label":" gold ","value":"gold_2"}]})",
       "Duplicate option name: \"gold\"."},
      {"single_select", "contact", R"({"options":[{"label":"A-B","value":"a_b"},{"label":"A B","value":"a_b"}]})",
       "Duplicate option value: \"a_b\"."},
      {"single_select", "contact", R"({"options":[{"label":"Gold","value":"gold","color":"gold"}]})",
       "Please choose a valid color."},
      {"single_select", "contact", R"({"options":[{"label":"Gold","value":"gold","icon":"star"}]})",
       "Unknown field in an option: icon"},
      {"single_select", "contact", R"({"options":[{"label":"Gold","value":"gold"}],"default":"gold"})",
       "Unknown field in configJson: default"},
      {"reference", "contact", R"({"relatedTargetObjectType":"workspace_user","relationMode":"single"})", ""},
      {"reference", "contact", R"({"relatedTargetObjectType":"opportunity","relationMode":"multi"})", ""},
      {"reference", "contact", R"({"relatedTargetObjectType":"contact","relationMode":"single"})",
       "This object type cannot reference itself. Choose a different related type."},
      {"reference", "opportunity", R"({"relatedTargetObjectType":"account","relationMode":"single"})",
       "Please select which object this field references."},
      {"reference", "opportunity", R"({"relatedTargetObjectType":"contact","relationMode":"many"})",
       "relationMode must be single or multi."},
      {"reference", "opportunity", "null", "Please select which object this field references."},
  };
  // The cases show several rules. Text takes null or {}, number takes no configuration, and
  // currency needs USD or CAD. Select option names must be unique ignoring case and surrounding
  // space, values must be unique, and colours and keys come from fixed sets. A reference needs a
  // related type other than its own target and a mode of single or multi.
  for (auto& c : cases)
    EXPECT_EQ(refusal([&] { checkConfig(c.dataType, c.target, json::parse(c.config)); }), c.message)
        << c.dataType << " " << c.config;

  // Labels and values come back trimmed.
  auto options = checkConfig("single_select", "contact",
                             json::parse(R"({"options":[{"label":"  Gold ","value":" gold ","color":"amber"}]})"));
  EXPECT_EQ(json::serialize(options), R"({"options":[{"label":"Gold","value":"gold","color":"amber"}]})");
  // A missing relationMode is filled in as single.
  EXPECT_EQ(
      json::serialize(checkConfig("reference", "contact", json::parse(R"({"relatedTargetObjectType":"opportunity"})"))),
      R"({"relatedTargetObjectType":"opportunity","relationMode":"single"})");
}

TEST(FacetDefinitions, EditsKeepTheReferencedObjectAndEveryOption) {
  auto opts = [](std::initializer_list<const char*> labels) {
    json::array a;
    // Each option's value is its lowercased label.
    for (auto* l : labels) a.push_back(json::object{{"label", l}, {"value", lowercase(l)}});
    return json::value(json::object{{"options", a}});
  };
  json::value contactRef = json::parse(R"({"relatedTargetObjectType":"contact","relationMode":"single"})");
  struct Case {
    const char* dataType;
    json::value stored, edited;
    const char* message;
  };
  const Case cases[] = {
      {"single_select", opts({"Gold", "Silver"}), opts({"Gold", "Silver", "Bronze"}), ""},
      {"single_select", opts({"Gold", "Silver"}), opts({"Platinum", "Gold"}), ""},  // relabelled and reordered
      {"multi_select", opts({"Gold", "Silver"}), opts({"Gold"}), "Options cannot be removed from a field."},
      {"reference", contactRef, contactRef, ""},
      {"reference", contactRef, json::parse(R"({"relatedTargetObjectType":"workspace_user","relationMode":"single"})"),
       "The object a reference field points at cannot change."},
      {"reference", contactRef, json::parse(R"({"relatedTargetObjectType":"contact","relationMode":"multi"})"),
       "The relation mode of a reference field cannot change."},
  };
  // The cases show that adding options, or relabelling and reordering with the same number of
  // options, passes, while a shorter list is refused; a reference's related type and mode must
  // stay as stored.
  for (auto& c : cases)
    EXPECT_EQ(refusal([&] { checkConfigEdit(c.dataType, c.stored, c.edited); }), c.message)
        << json::serialize(c.edited);
}

TEST(FacetDefinitions, TheSystemListIsCheckedWhenLoaded) {
  const auto& list = systemFacets();
  // The built-in list has 13 definitions.
  ASSERT_EQ(list.size(), 13u);
  EXPECT_NO_THROW(checkSystemFacets(list));
  auto bad = list;
  bad[0].key = "First_Name";
  try {
    // Problems in the built-in list throw std::invalid_argument, not ApiError, since they are not
    // caused by a request.
    checkSystemFacets(bad);
    ADD_FAILURE() << "accepted a key outside the pattern";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Invalid system facet key \"First_Name\". Keys must match ^[a-z][a-z0-9_]*$.");
  }
  auto twice = list;
  twice.push_back(list[1]);
  try {
    checkSystemFacets(twice);
    ADD_FAILURE() << "accepted a duplicate";
  } catch (const std::invalid_argument& e) {
    // Duplicates are detected per target and key together, shown as "contact:last_name".
    EXPECT_STREQ(e.what(), "Duplicate system facet definition \"contact:last_name\".");
  }
  auto type = std::find_if(list.begin(), list.end(), [](auto& f) { return f.key == "type"; });
  EXPECT_EQ(json::serialize(type->configJson),
            R"({"options":[{"color":"amber","label":"Lead","order":1,"value":"lead"},)"
            R"({"color":"blue","label":"Customer","order":2,"value":"customer"},)"
            R"({"color":"red","label":"Churned","order":3,"value":"churned"}]})");
}

// A minimal definition with a fixed id and the label "Field", which is the name that appears in
// the messages below.
json::object definition(const char* dataType, const char* config = "null") {
  return {{"id", "fd_1"}, {"label", "Field"}, {"dataType", dataType}, {"configJson", json::parse(config)}};
}

TEST(FacetValues, EachTypeTakesItsOwnKeyAndShape) {
  const char* select = R"({"options":[{"label":"Gold","value":"gold"},{"label":"Silver","value":"silver"}]})";
  const char* multiRef = R"({"relatedTargetObjectType":"contact","relationMode":"multi"})";
  struct Case {
    json::object def;
    const char* key;
    std::string value;
    const char* stored;  // the columns stored, or the refusal's message
  };
  const Case cases[] = {
      {definition("text"), "valueText", R"("Jo")", R"({"valueText":"Jo"})"},
      {definition("text"), "valueText", "5", "Field \"Field\" takes text."},
      {definition("text"), "valueNumber", "5", "Field \"Field\" takes valueText, not valueNumber."},
      {definition("number"), "valueNumber", "3.5", R"({"valueNumber":3.5E0})"},
      {definition("number"), "valueNumber", R"("3")", "Field \"Field\" takes a number."},
      {definition("currency"), "valueNumber", "1e15", "Field \"Field\" takes a number."},
      {definition("boolean"), "valueBoolean", "false", R"({"valueBoolean":false})"},
      {definition("boolean"), "valueBoolean", R"("yes")", "Field \"Field\" takes true or false."},
      {definition("date"), "valueDate", R"("2024-02-29")", R"({"valueDate":"2024-02-29"})"},
      {definition("date"), "valueDate", R"("2023-02-29")", "Field \"Field\" takes a date (yyyy-MM-dd)."},
      {definition("date"), "valueDate", R"("29/02/2024")", "Field \"Field\" takes a date (yyyy-MM-dd)."},
      {definition("datetime"), "valueDateTime", R"("2027-01-31T09:30")",
       R"({"valueDateTime":"2027-01-31T09:30:00.000Z"})"},
      {definition("datetime"), "valueDateTime", R"("2027-01-31T09:30:00.000Z")",
       R"({"valueDateTime":"2027-01-31T09:30:00.000Z"})"},
      {definition("datetime"), "valueDateTime", R"("2027-01-31T25:00")",
       "Field \"Field\" takes a date and time (yyyy-MM-ddTHH:mm)."},
      {definition("time"), "valueDateTime", R"("14:05")", R"({"valueDateTime":"1970-01-01T14:05:00.000Z"})"},
      {definition("time"), "valueDateTime", R"("1970-01-01T14:05:00.000Z")",
       R"({"valueDateTime":"1970-01-01T14:05:00.000Z"})"},
      {definition("time"), "valueDateTime", R"("2pm")", "Field \"Field\" takes a time of day (HH:mm)."},
      {definition("single_select", select), "valueText", R"("gold")", R"({"valueText":"gold"})"},
      {definition("single_select", select), "valueText", R"("Gold")", "Field \"Field\" has no option \"Gold\"."},
      {definition("multi_select", select), "valueTextArray", R"(["silver","gold"])",
       R"({"valueTextArray":["silver","gold"]})"},
      {definition("multi_select", select), "valueTextArray", R"(["gold","gold"])",
       "Field \"Field\" lists \"gold\" twice."},
      {definition("multi_select", select), "valueText", R"("gold")",
       "Field \"Field\" takes valueTextArray, not valueText."},
      {definition("reference", multiRef), "valueTextArray", R"(["ct_1"])", R"({"valueTextArray":["ct_1"]})"},
      {definition("reference", multiRef), "valueText", R"("ct_1")",
       "Field \"Field\" takes valueTextArray, not valueText."},
      {definition("address"), "valueText", R"("1 Main St, Austin")",
       R"({"valueText":"1 Main St, Austin","valueJson":{"street":"1 Main St, Austin"}})"},
      {definition("email"), "valueText", R"("not an address")", R"({"valueText":"not an address"})"},
      {definition("text"), "valueText", "\"" + std::string(10001, 'x') + "\"",
       "Field \"Field\"'s value is too long (at most 10000 characters)."},
  };
  for (auto& c : cases) {
    std::vector<std::string> refs;
    std::string got;
    try {
      // checkValue returns the columns to store; any referenced ids go into refs, which is unused
      // here because existence is only checked in the store tests below.
      got = json::serialize(checkValue(c.def, c.key, json::parse(c.value), refs));
    } catch (const ApiError& e) {
      got = e.what();
    }
    // The cases show several rules. Numbers serialise as doubles (3.5E0), and 1e15 is refused for
    // currency. Dates must exist on the calendar, so 2024-02-29 passes and 2023-02-29 does not.
    // Date-times are normalised to .000Z, and times are stored on 1970-01-01. An address also
    // fills valueJson with a street, while an email is not checked for form.
    EXPECT_EQ(got, c.stored) << c.def.at("dataType").as_string() << " " << c.key << " " << c.value.substr(0, 40);
  }
}

// The value path against a real store: the batch is one unit, static fields
// land in the record's columns, and references stay inside the workspace.
struct ValueStore : ::testing::Test {
  store::Db db{":memory:"};
  std::vector<store::ChangeEvent> published;
  store::Records records{db, [this](const store::ChangeEvent& e) { published.push_back(e); }};
  // Two workspaces, with no workspace user on either actor.
  store::Actor ws1{"ws_1", std::nullopt}, ws2{"ws_2", std::nullopt};
  std::string contact, owner, foreignUser, foreignContact, tier, partner, firstName, ownerField, source;

  std::string put(const store::Actor& a, const char* entity, json::object fields) {
    store::Db::Tx tx(db);
    auto id = std::string(records.insert(tx, a, entity, fields)["id"].as_string());
    tx.commit();
    return id;
  }
  std::string systemField(const char* key) {
    for (auto& d : records.list("ws_1", "facetDefinition", "targetObjectType", std::string("contact")))
      if (d.at("key").as_string() == key) return std::string(d.at("id").as_string());
    return "";
  }
  void SetUp() override {
    store::Records::createTables(db);
    for (auto* a : {&ws1, &ws2}) {
      store::Db::Tx tx(db);
      ensureSystemFacets(records, tx, a->workspaceId);
      tx.commit();
    }
    contact = put(ws1, "contact", {{"firstName", "Ann"}});
    owner = put(ws1, "workspaceUser", {{"displayName", "Owner"}, {"joinedAt", "2026-01-01T00:00:00Z"}});
    foreignUser = put(ws2, "workspaceUser", {{"displayName", "Other"}, {"joinedAt", "2026-01-01T00:00:00Z"}});
    foreignContact = put(ws2, "contact", {{"firstName", "Eve"}});
    tier = put(ws1, "facetDefinition",
               {{"key", "tier"},
                {"label", "Tier"},
                {"dataType", "single_select"},
                {"targetObjectType", "contact"},
                {"configJson", json::parse(R"({"options":[{"label":"Gold","value":"gold"}]})")}});
    // A reference to opportunities, so a write to it must name an opportunity in the same
    // workspace.
    partner =
        put(ws1, "facetDefinition",
            {{"key", "partner"},
             {"label", "Partner"},
             {"dataType", "reference"},
             {"targetObjectType", "contact"},
             {"configJson", json::parse(R"({"relatedTargetObjectType":"opportunity","relationMode":"single"})")}});
    firstName = systemField("first_name");
    ownerField = systemField("owner");
    source = systemField("source");
    // Setup writes publish events too; clearing lets each test count only its own.
    published.clear();
  }
  // The whole batch goes through one transaction, so a refusal anywhere inside it commits nothing.
  json::array write(const store::Actor& a, const std::string& target, std::vector<ValueWrite> writes) {
    store::Db::Tx tx(db);
    auto out = writeValues(records, tx, a, {"contact", target}, writes);
    tx.commit();
    return out;
  }
  static ValueWrite item(const std::string& def, const char* key, json::value v) { return {def, key, v, {}}; }
};

TEST_F(ValueStore, EveryWorkspaceGetsTheBuiltInFieldsOnce) {
  EXPECT_EQ(records.list("ws_2", "facetDefinition").size(), 13u);
  // ws_1 has the 13 built-in definitions plus tier and partner, and ws_2 has only the 13.
  EXPECT_EQ(records.list("ws_1", "facetDefinition").size(), 15u) << "13 built in, tier and partner";
  store::Db::Tx tx(db);
  ensureSystemFacets(records, tx, "ws_1");
  tx.commit();
  // A second ensureSystemFacets on ws_1 publishes no change.
  EXPECT_TRUE(published.empty()) << "an up-to-date workspace is left alone";
}

TEST_F(ValueStore, OneBadItemLeavesNothingWritten) {
  // Captures the change log position so the test can show that no entry was added.
  auto head = store::logHead(db, "ws_1");
  EXPECT_EQ(refusal([&] {
              write(ws1, contact,
                    {item(firstName, "valueText", "Anna"), item(tier, "valueText", "gold"),
                     item(partner, "valueText", "opp_missing")});
            }),
            "Field \"Partner\": no opportunity \"opp_missing\" in this workspace.");
  EXPECT_EQ(store::logHead(db, "ws_1"), head);
  EXPECT_TRUE(published.empty());
  // The earlier valid firstName item did not take effect either.
  EXPECT_EQ(records.get("ws_1", "contact", contact)->at("firstName").as_string(), "Ann");
  EXPECT_TRUE(records.list("ws_1", "facetValue").empty());
}

TEST_F(ValueStore, BuiltInFieldsWriteTheRecordsColumnsAndReadBackAsValues) {
  auto stored = write(ws1, contact,
                      {item(firstName, "valueText", "Anna"), item(ownerField, "valueText", json::string(owner)),
                       item(tier, "valueText", "gold")});
  ASSERT_EQ(stored.size(), 3u);
  auto row = records.get("ws_1", "contact", contact);
  EXPECT_EQ(row->at("firstName").as_string(), "Anna");
  EXPECT_EQ(row->at("ownerWorkspaceUserId").as_string(), owner);
  // firstName and owner land in the contact's own columns; only tier gets a row.
  EXPECT_EQ(records.list("ws_1", "facetValue").size(), 1u) << "only the custom field has a facet_values row";
  // Both column changes arrive as one contact change, and the new tier value as a second event.
  EXPECT_EQ(published.size(), 2u) << "one change of the contact, one new value";

  // Reads columns and facet rows back as one uniform list of values.
  auto values = recordFacetValues(records, "ws_1", "contact", *row);
  std::map<std::string, json::object> byField;
  for (auto& v : values) byField[std::string(v.at("facetDefinitionId").as_string())] = v.as_object();
  EXPECT_EQ(byField[firstName].at("valueText").as_string(), "Anna");
  EXPECT_EQ(byField[ownerField].at("valueText").as_string(), owner);
  EXPECT_EQ(byField[tier].at("valueText").as_string(), "gold");
  EXPECT_EQ(byField.count(systemField("last_name")), 0u) << "an empty column gives no value";

  published.clear();
  write(ws1, contact, {item(firstName, "valueText", "Anna"), item(tier, "valueText", "gold")});
  // Sending the same values again publishes nothing.
  EXPECT_TRUE(published.empty()) << "values sent again unchanged are not written again";

  // A null value clears the column and removes the custom field's row.
  write(ws1, contact, {item(firstName, "valueText", nullptr), item(tier, "valueText", nullptr)});
  EXPECT_TRUE(records.get("ws_1", "contact", contact)->at("firstName").is_null());
  EXPECT_TRUE(records.list("ws_1", "facetValue").empty()) << "a cleared value is removed";
}

TEST_F(ValueStore, RefusesOtherWorkspacesReadOnlyFieldsAndWrongRecords) {
  struct Case {
    const store::Actor* actor;
    std::string target;
    ValueWrite write;
    int status;
    std::string message;
  };
  // Expected results: a member from another workspace gives 400, a contact from another workspace
  // 404, a field from another workspace 404, and the fields kept by the service 403.
  const Case cases[] = {
      {&ws1, contact, item(ownerField, "valueText", json::string(foreignUser)), 400,
       "Field \"Owner\": no member \"" + foreignUser + "\" in this workspace."},
      {&ws1, foreignContact, item(tier, "valueText", "gold"), 404, "Contact not found."},
      {&ws2, foreignContact, item(tier, "valueText", "gold"), 404, "Field not found: " + tier},
      {&ws1, contact, item(source, "valueText", "Website"), 403,
       "Field \"Source\" is kept up to date by the service and cannot be changed."},
      {&ws1, contact, item(systemField("last_interaction"), "valueDateTime", "2026-01-01T10:00"), 403,
       "Field \"Last Interaction\" is kept up to date by the service and cannot be changed."},
  };
  for (auto& c : cases) {
    try {
      write(*c.actor, c.target, {c.write});
      ADD_FAILURE() << "accepted " << c.message;
    } catch (const ApiError& e) {
      EXPECT_EQ(e.status, c.status) << c.message;
      EXPECT_EQ(e.what(), c.message);
    }
  }
  // None of the refused writes published anything.
  EXPECT_TRUE(published.empty());
}

}  // namespace
