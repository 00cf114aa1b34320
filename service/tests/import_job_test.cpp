// An import from file to contacts: reading, mapping, validation, the one
// confirmation, duplicates by each strategy, missing options, cancellation and
// a job that a stop cut short going on where it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "api/app.hpp"
#include "core/json_util.hpp"
#include "facets/system.hpp"
#include "imports/job.hpp"
#include "imports/store.hpp"

namespace json = boost::json;
using namespace tsr;
using namespace std::chrono_literals;

namespace {

// Yields the string stored under the key, or an empty string when the key is absent or holds a
// non-string, so a missing field compares equal to "" instead of throwing.
std::string text(const json::object& row, const char* key) {
  auto* v = row.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// Uses at(), so a missing key throws; any JSON number kind is converted to int64_t, which is how
// counters such as totalRows are compared.
int64_t number(const json::object& row, const char* key) { return row.at(key).to_number<int64_t>(); }

// Each test gets its own data directory, named from the process id and the test name, and a fresh
// App over a SQLite file in it; SetUp also adds a contact facet whose only option has label Gold
// and value gold, which the tests use for option matching.
struct ImportFixture : ::testing::Test {
  std::string dir;
  std::unique_ptr<api::App> app;
  const std::string ws = "ws_1";
  // Id of the tier facet definition created in SetUp; tierOf finds values by it.
  std::string tier;

  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("import-test-" + std::to_string(::getpid()) + "-" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears whatever an earlier run with the same process id and test name left, so each test
    // starts from an empty store.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    open();
    store::Db::Tx tx(app->db);
    // System facet definitions are added first, in the same transaction as the tier facet; imports
    // map columns to them and the mapping test looks one up by its key.
    facets::ensureSystemFacets(app->records, tx, ws);
    json::array options;
    options.push_back(json::object{{"label", "Gold"}, {"value", "gold"}});
    tier = text(app->records.insert(tx, {ws, std::nullopt}, "facetDefinition",
                                    {{"key", "tier"},
                                     {"label", "Tier"},
                                     {"dataType", "single_select"},
                                     {"targetObjectType", "contact"},
                                     {"configJson", json::object{{"options", options}}}}),
                "id");
    // Commits the facet definitions so the imports, which open their own transactions, find them.
    tx.commit();
  }
  void TearDown() override {
    // The App goes first so the database file it opened is released before its directory is
    // removed.
    app.reset();
    std::filesystem::remove_all(dir);
  }
  // Builds an App over dir/service.sqlite with dataDir set to dir; calling it again after
  // app.reset() reopens the same file, which is how the resume test imitates a restart.
  void open() {
    Settings s;
    s.dataDir = dir;
    app = std::make_unique<api::App>(s, dir + "/service.sqlite");
  }

  // Uploads, maps each column to its suggestion and validates.
  std::string prepare(const std::string& csv) {
    // Ids come from the fixture counter, so they run imp_1, imp_2 and on within a test, and the
    // CSV is stored under the import files directory as <id>.csv before createFromFile reads it.
    std::string id = "imp_" + std::to_string(++count);
    std::string path = imports::filesDir(app->settings) + "/" + id + ".csv";
    // Binary mode keeps the given line endings and bytes unchanged.
    std::ofstream(path, std::ios::binary) << csv;
    store::Db::Tx tx(app->db);
    imports::createFromFile(*app, {ws, std::nullopt}, id, "people.csv", static_cast<int64_t>(csv.size()), id + ".csv",
                            path);
    tx.commit();
    std::vector<imports::ColumnChoice> choices;
    // Each column with a suggested facet is mapped to it and every other column is skipped, so
    // which columns import depends entirely on the suggestions.
    for (auto& c : imports::columns(app->db, id)) {
      auto& col = c.as_object();
      auto suggested = col.at("suggestedFacetDefinitionId");
      choices.push_back({text(col, "id"),
                         suggested.is_null() ? std::nullopt : std::optional(text(col, "suggestedFacetDefinitionId")),
                         suggested.is_null() ? "skipped" : "mapped"});
    }
    imports::saveColumns(*app, ws, id, choices);
    // Validation runs after the mapping is saved; the per-column valid and failed counts that the
    // first test checks come from this step.
    imports::validate(*app, ws, id);
    return id;
  }
  // Confirms with the given duplicate strategy and option choice, then calls processBatch until it
  // returns false, and returns the import as require reports it.
  json::object run(const std::string& id, const std::string& strategy = "skip", bool createOptions = false) {
    imports::confirm(*app, ws, id, strategy, createOptions);
    while (imports::processBatch(*app, id)) {}
    return imports::require(app->db, ws, id);
  }
  std::vector<json::object> contacts() { return app->records.list(ws, "contact"); }
  std::optional<json::object> contactByEmail(const std::string& email) {
    for (auto& c : contacts())
      if (lowercase(text(c, "email")) == lowercase(email)) return c;
    return std::nullopt;
  }
  // Returns the valueText of the contact's facet value for the tier facet, or an empty string when
  // the contact has none.
  std::string tierOf(const std::string& contactId) {
    for (auto& v : app->records.list(ws, "facetValue", "targetObjectId", contactId))
      if (text(v, "facetDefinitionId") == tier) return text(v, "valueText");
    return {};
  }
  // Reads the per-row outcome straight from the import_rows table in row order, with an empty
  // string in place of a null failure reason.
  std::vector<std::pair<std::string, std::string>> rows(const std::string& id) {
    auto& st = app->db.prepare(
        "SELECT status, coalesce(failureReason, '') FROM import_rows WHERE importId = ? ORDER BY rowNumber");
    st.bindAll(id);
    std::vector<std::pair<std::string, std::string>> out;
    while (st.step()) out.emplace_back(st.getText(0), st.getText(1));
    return out;
  }
  // A new fixture is built for each test, so the counter starts again at zero.
  int count = 0;
};

// Of the eight data lines, the two whose cells are all empty are not rows, and the quoted note
// with a line break belongs to Cy's single row, giving five rows: Ada, Bob, Cy, Di and Ed.
TEST_F(ImportFixture, RowsBecomeContactsWithTheirValuesAndReasonsForTheRest) {
  std::string id = prepare(
      "First Name,Last Name,E-mail Address,Phone,Tier,Notes\n"
      "Ada,Lovelace,ADA@Example.com,(512) 555-0142,gold,first\n"
      "Bob,,bob@,,,bad address\n"
      ",,,,,\n"
      "Cy,Young,cy@example.com,,Gold,\"line one\nline two\"\n"
      "Di,,,,Platinum,unknown option\n"
      ",,,,,,\n"
      "Ed,,ed@example.com,,,,extra\n");
  auto detail = imports::require(app->db, ws, id);
  EXPECT_EQ(number(detail, "totalRows"), 5) << "blank lines are no rows";
  auto cols = imports::columns(app->db, id);
  // The e-mail column has three readable addresses and one bad one; Di's empty cell counts as
  // neither.
  EXPECT_EQ(number(cols[2].as_object(), "validCellCount"), 3);
  EXPECT_EQ(number(cols[2].as_object(), "failedCellCount"), 1);
  auto values = imports::columnValues(app->db, id, text(cols[2].as_object(), "id"), 100);
  // columnValues lists at most 100 values of the column, failed ones first.
  EXPECT_EQ(text(values["values"].as_array()[0].as_object(), "rawValue"), "bob@") << "failed values first";

  auto done = run(id);
  EXPECT_EQ(text(done, "status"), "completed");
  EXPECT_EQ(number(done, "processedRows"), 5);
  // Ada and Cy are created; Bob's address, Di's unknown option and Ed's extra value fail their
  // rows.
  EXPECT_EQ(number(done, "succeededRows"), 2);
  EXPECT_EQ(number(done, "failedRows"), 3);
  auto outcome = rows(id);
  EXPECT_EQ(outcome[0].first, "created");
  EXPECT_EQ(outcome[1].first, "failed");
  // A failure reason is prefixed with the header of the column whose cell failed.
  EXPECT_NE(outcome[1].second.find("E-mail Address: "), std::string::npos) << outcome[1].second;
  EXPECT_EQ(outcome[3].first, "failed");
  EXPECT_NE(outcome[3].second.find("Platinum"), std::string::npos);
  EXPECT_EQ(outcome[4].first, "failed");
  // Ed's line has seven cells against six headers, and the reason states the count.
  EXPECT_NE(outcome[4].second.find("7 values"), std::string::npos) << outcome[4].second;

  auto ada = contactByEmail("ADA@example.com");
  ASSERT_TRUE(ada);
  EXPECT_EQ(text(*ada, "firstName"), "Ada");
  // The phone cell is stored in E.164 form, +1 followed by the ten digits.
  EXPECT_EQ(text(*ada, "phoneNumber"), "+15125550142");
  EXPECT_EQ(tierOf(text(*ada, "id")), "gold");
  auto cy = contactByEmail("cy@example.com");
  ASSERT_TRUE(cy);
  EXPECT_EQ(tierOf(text(*cy, "id")), "gold") << "an option named by its label";
  EXPECT_EQ(contacts().size(), 2u);
}

TEST_F(ImportFixture, DuplicatesAreSkippedUpdatedOrCreatedAsChosen) {
  run(prepare("Email,First Name,Phone\nada@example.com,Ada,+1 512 555 0142\n"));
  struct Case {
    const char* strategy;
    size_t contacts;
    const char* firstName;
    const char* rowStatus;
  };
  // One after the other: the update renames Ada, and create then adds two more.
  const Case cases[] = {
      {"skip", 1, "Ada", "skipped"}, {"update", 1, "Augusta", "updated"}, {"create", 3, "Augusta", "created"}};
  // Each pass imports the same two rows into a new import, so later passes see what earlier ones
  // did to Ada.
  for (auto& c : cases) {
    // Matched by e-mail in any case, and by phone number in any spelling when the address is missing.
    auto id = prepare("Email,First Name,Phone\nADA@example.com,Augusta,\n,Augusta,(512) 555-0142\n");
    // The first row matches Ada by e-mail and the second, having no address, by phone; both rows
    // end with the status the strategy names.
    auto done = run(id, c.strategy);
    EXPECT_EQ(text(done, "status"), "completed") << c.strategy;
    EXPECT_EQ(rows(id)[0].first, c.rowStatus) << c.strategy;
    EXPECT_EQ(rows(id)[1].first, c.rowStatus) << c.strategy;
    // Under create the two matched rows become two new contacts, so the count goes from one to
    // three.
    EXPECT_EQ(contacts().size(), c.contacts) << c.strategy;
    ASSERT_TRUE(contactByEmail("ada@example.com")) << c.strategy;
    EXPECT_EQ(text(*contactByEmail("ada@example.com"), "firstName"), c.firstName) << c.strategy;
  }
}

TEST_F(ImportFixture, AnImportedContactsFeedHoldsItsCreationAndAnUpdatedOneItsChanges) {
  // Collects, for each audit activity linked to the contact, its action and the field names in its
  // metadata changes, in the order the links are listed.
  auto feedOf = [&](const std::string& contactId) {
    std::vector<std::pair<std::string, json::value>> feed;  // action, changed fields
    for (auto& link : app->records.list(ws, "auditActivityEntity", "entityId", contactId)) {
      auto a = *app->records.get(ws, "auditActivity", text(link, "auditActivityId"));
      // An activity without a changes entry yields an empty field list, which is what a creation
      // is expected to have.
      json::value fields = json::array{};
      if (auto* changes = a.at("metadata").as_object().if_contains("changes"))
        for (auto& c : changes->as_array()) fields.as_array().push_back(c.at("field"));
      feed.emplace_back(text(a, "action"), fields);
    }
    return feed;
  };
  using Feed = std::vector<std::pair<std::string, json::value>>;
  run(prepare("Email,First Name,Tier\nada@example.com,Ada,gold\n"));
  auto ada = text(*contactByEmail("ada@example.com"), "id");
  EXPECT_EQ(feedOf(ada), (Feed{{"created", json::array{}}})) << "its values are part of its creation";

  // Ada's Gold names the option she already has and her e-mail matches, so only firstName differs;
  // Bo is new and gets a creation entry.
  run(prepare("Email,First Name,Tier\nada@example.com,Augusta,Gold\nbo@example.com,Bo,gold\n"), "update");
  EXPECT_EQ(feedOf(ada), (Feed{{"created", json::array{}}, {"field_changed", json::array{"firstName"}}}))
      << "an existing contact shows what the import changed, and only that";
  EXPECT_EQ(feedOf(text(*contactByEmail("bo@example.com"), "id")), (Feed{{"created", json::array{}}}));
}

TEST_F(ImportFixture, MissingOptionsAreAddedOnlyWhenAsked) {
  // Without createOptions the unknown option fails its row.
  auto without = run(prepare("Email,Tier\na@example.com,Platinum\n"));
  EXPECT_EQ(number(without, "failedRows"), 1);
  // With createOptions, Platinum and platinum are read as one missing option, added once.
  auto with = run(prepare("Email,Tier\nb@example.com,Platinum\nc@example.com,platinum\n"), "skip", true);
  EXPECT_EQ(number(with, "succeededRows"), 2);
  auto def = *app->records.get(ws, "facetDefinition", tier);
  auto& options = def["configJson"].as_object()["options"].as_array();
  // Gold plus the one added option.
  ASSERT_EQ(options.size(), 2u) << "one option for both spellings";
  // The first spelling met gives the label, and both rows store the value platinum.
  EXPECT_EQ(text(options[1].as_object(), "label"), "Platinum");
  EXPECT_EQ(tierOf(text(*contactByEmail("c@example.com"), "id")), "platinum");
}

TEST_F(ImportFixture, OnlyOneConfirmationStartsTheJobAndCancelStopsIt) {
  std::string csv = "Email\n";
  // 700 rows are more than one batch handles, which the bounds below check: some but not all rows
  // are written after one batch.
  for (int i = 0; i < 700; ++i) csv += "p" + std::to_string(i) + "@example.com\n";
  auto id = prepare(csv);
  imports::confirm(*app, ws, id, "skip", false);
  // The import is already confirmed, so a second confirmation is refused with ApiError.
  EXPECT_THROW(imports::confirm(*app, ws, id, "skip", false), ApiError) << "a second confirmation";
  EXPECT_TRUE(imports::processBatch(*app, id));
  int64_t written = static_cast<int64_t>(contacts().size());
  EXPECT_GT(written, 0);
  EXPECT_LT(written, 700);
  // Cancelling between batches leaves written contacts in place, and processedRows then equals the
  // number written.
  imports::cancel(*app, ws, id);
  EXPECT_FALSE(imports::processBatch(*app, id)) << "the job stops at its next batch";
  auto cancelled = imports::require(app->db, ws, id);
  EXPECT_EQ(text(cancelled, "status"), "cancelled");
  EXPECT_EQ(number(cancelled, "processedRows"), written);
  EXPECT_EQ(static_cast<int64_t>(contacts().size()), written);
  EXPECT_THROW(imports::cancel(*app, ws, id), ApiError) << "an ended import cannot be cancelled";
  // require scopes the lookup to the workspace, so another workspace gets ApiError for the same
  // id.
  EXPECT_THROW(imports::require(app->db, "ws_other", id), ApiError) << "another workspace's import is not found";
}

TEST_F(ImportFixture, AJobCutShortGoesOnWhereItsLastBatchEnded) {
  std::string csv = "Email,First Name\n";
  // The create strategy never merges rows, so any row written twice after the restart would show
  // as an extra contact.
  for (int i = 0; i < 1000; ++i) csv += "p" + std::to_string(i) + "@example.com,P" + std::to_string(i) + "\n";
  auto id = prepare(csv);
  imports::confirm(*app, ws, id, "create", false);
  imports::processBatch(*app, id);
  auto before = contacts().size();
  // Destroying the App between batches leaves the job in the database with status processing.
  app.reset();  // the service stops between batches
  open();
  EXPECT_EQ(text(imports::require(app->db, ws, id), "status"), "processing");
  // resumeJobs schedules the unfinished job's remaining batches as deferred work.
  imports::resumeJobs(*app);
  // Batches wait a moment for the loop between them; here the moment is skipped.
  for (int i = 0; i < 100 && app->deferred.pending(); ++i) app->deferred.runDue(DeferredWork::Clock::now() + 1h);
  auto done = imports::require(app->db, ws, id);
  EXPECT_EQ(text(done, "status"), "completed");
  EXPECT_EQ(number(done, "processedRows"), 1000);
  EXPECT_EQ(number(done, "succeededRows"), 1000);
  EXPECT_EQ(contacts().size(), 1000u) << "every row once, though " << before << " were written before the stop";
}

// Column 0, Email, was mapped to the e-mail facet by prepare; the cases try to map column 1, Other
// Email, in ways saveColumns must refuse with status 400.
TEST_F(ImportFixture, MappingRefusesFieldsTwiceAndFieldsAFileCannotFill) {
  auto id = prepare("Email,Other Email\na@example.com,b@example.com\n");
  auto cols = imports::columns(app->db, id);
  // The facet Email was mapped to, so the first case maps the same field a second time.
  std::string email = text(cols[0].as_object(), "facetDefinitionId");
  std::string source;
  for (auto& d : app->records.list(ws, "facetDefinition"))
    if (text(d, "key") == "source") source = text(d, "id");
  struct Case {
    std::vector<imports::ColumnChoice> choices;
    int status;
  };
  // Refused in turn: the e-mail field again, the source field, a facet id that does not exist, a
  // column id not in this import, and a mapped choice with no facet.
  const Case cases[] = {
      {{{text(cols[1].as_object(), "id"), email, "mapped"}}, 400},
      {{{text(cols[1].as_object(), "id"), source, "mapped"}}, 400},
      {{{text(cols[1].as_object(), "id"), "fd_nowhere", "mapped"}}, 400},
      {{{"impc_other", std::nullopt, "skipped"}}, 400},
      {{{text(cols[1].as_object(), "id"), std::nullopt, "mapped"}}, 400},
  };
  for (auto& c : cases) {
    try {
      imports::saveColumns(*app, ws, id, c.choices);
      // Reached only when saveColumns returns without throwing.
      ADD_FAILURE() << "accepted";
    } catch (const ApiError& e) {
      EXPECT_EQ(e.status, c.status) << e.what();
    }
  }
  run(id);
  // Once the import has run, even an empty mapping is refused.
  EXPECT_THROW(imports::saveColumns(*app, ws, id, {}), ApiError) << "not after the job ran";
}

TEST_F(ImportFixture, FilesWithoutHeadersOrTextAreRefused) {
  // Refused files: empty, only line breaks, a first line that is data and not headers, headers
  // that are all empty, a quote that is never closed, and bytes that are not text.
  const std::string files[] = {"",
                               "\n\n",
                               "a@example.com,12\nb@example.com,13\n",
                               "\"\",\"\",\"\"\n1,2,3\n",
                               "\"never closed,a\n1,2\n",
                               std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)};
  for (auto& f : files) {
    // Each case overwrites the same file and reuses the id imp_bad, which works because each is
    // expected to be refused.
    std::string path = imports::filesDir(app->settings) + "/bad.csv";
    std::ofstream(path, std::ios::binary) << f;
    store::Db::Tx tx(app->db);
    try {
      imports::createFromFile(*app, {ws, std::nullopt}, "imp_bad", "bad.csv", 1, "bad.csv", path);
      ADD_FAILURE() << "accepted " << f;
    } catch (const ApiError& e) {
      EXPECT_EQ(e.status, 400) << f;
    }
  }
}

}  // namespace
