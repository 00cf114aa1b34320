/*
 * Tests knowledge entry expiry: parseExpiryDate turns a date or an instant into the stored
 * UTC-midnight string, or nullopt for null, expiryPassed compares a stored day with a time in
 * milliseconds, and expireKnowledgeEntries marks passed active entries expired within one
 * workspace or, given an empty workspace, in all of them.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "api/knowledge_base.hpp"
#include "core/clock.hpp"

namespace json = boost::json;
using namespace tsr;

namespace {

// Returns the ApiError message, or an empty string when the value is accepted.
std::string refusal(const json::value& v) {
  try {
    api::parseExpiryDate(v);
  } catch (const ApiError& e) {
    return e.what();
  }
  return "";
}

TEST(KnowledgeExpiry, ACalendarDayIsStoredAsThatDayWhateverItCameAs) {
  struct Case {
    json::value given;
    std::optional<std::string> stored;
  };
  // Surrounding spaces are trimmed; 23:30 at -02:00 is 01:30 on the 5th in UTC, so the 5th is
  // stored.
  const Case cases[] = {
      {json::value("2026-03-04"), "2026-03-04T00:00:00.000Z"},
      {json::value(" 2028-02-29 "), "2028-02-29T00:00:00.000Z"},
      // An instant counts as its UTC day, never the day before or after.
      {json::value("2026-03-04T00:00:00.000Z"), "2026-03-04T00:00:00.000Z"},
      {json::value("2026-03-04T23:30:00-02:00"), "2026-03-05T00:00:00.000Z"},
      {json::value(nullptr), std::nullopt},
  };
  for (auto& c : cases) EXPECT_EQ(api::parseExpiryDate(c.given), c.stored) << json::serialize(c.given);

  // Invalid days such as 2027-02-29, single-digit months and other formats all get the same
  // message; a JSON number is refused too.
  for (auto bad : {"2026-02-30", "2027-02-29", "2026-13-01", "2026-3-4", "04/03/2026", "tomorrow", ""})
    EXPECT_EQ(refusal(json::value(bad)), "expiresAt must be a date (YYYY-MM-DD) or null") << bad;
  EXPECT_NE(refusal(json::value(20260304)), "");
}

TEST(KnowledgeExpiry, AnEntryAppliesThroughItsWholeExpiryDayInEveryZone) {
  auto day = *api::parseExpiryDate(json::value("2026-03-04"));
  auto at = [](const char* iso) { return *msFromIso(iso); };
  // Late on the 4th in Honolulu it is already the 5th in UTC: still in force.
  EXPECT_FALSE(api::expiryPassed(day, at("2026-03-05T09:00:00Z")));
  EXPECT_FALSE(api::expiryPassed(day, at("2026-03-05T11:59:59Z")));
  EXPECT_TRUE(api::expiryPassed(day, at("2026-03-05T12:00:00Z")));
  // A stored value that cannot be read as a time never counts as passed.
  EXPECT_FALSE(api::expiryPassed("not a time", at("2030-01-01T00:00:00Z")));
}

TEST(KnowledgeExpiry, TheSweepMarksOnlyPassedEntriesAndKeepsTheirLastEditor) {
  // An in-memory database, so the test leaves no file behind.
  api::App app(Settings{}, ":memory:");
  int64_t now = *msFromIso("2026-06-10T12:00:00Z");
  auto put = [&](const std::string& ws, const char* title, json::value expires, const char* status = "active") {
    store::Db::Tx tx(app.db);
    auto row = app.records.insert(
        tx, {ws, "wu_editor"}, "knowledgeEntry",
        json::object{{"title", title}, {"content", "text"}, {"expiresAt", expires}, {"status", status}});
    tx.commit();
    return std::string(row["id"].as_string());
  };
  auto past = put("ws_1", "Old offer", json::value("2026-06-01T00:00:00.000Z"));
  auto today = put("ws_1", "Ends today", json::value("2026-06-10T00:00:00.000Z"));
  auto never = put("ws_1", "Opening hours", json::value(nullptr));
  auto otherWorkspace = put("ws_2", "Old offer", json::value("2026-06-01T00:00:00.000Z"));

  // At noon on 10 June only the 1 June entry has passed; the entry for the 10th runs until noon
  // UTC on the 11th, and one without a date never expires.
  EXPECT_EQ(api::expireKnowledgeEntries(app, "ws_1", now), 1);
  auto status = [&](const std::string& ws, const std::string& id) {
    return std::string(app.records.get(ws, "knowledgeEntry", id)->at("status").as_string());
  };
  EXPECT_EQ(status("ws_1", past), "expired");
  EXPECT_EQ(status("ws_1", today), "active");
  EXPECT_EQ(status("ws_1", never), "active");
  EXPECT_EQ(status("ws_2", otherWorkspace), "active") << "a workspace's sweep stays in that workspace";
  EXPECT_EQ(app.records.get("ws_1", "knowledgeEntry", past)->at("updatedByWorkspaceUserId"), "wu_editor");

  // An empty workspace sweeps all of them and finds the ws_2 entry; a second sweep finds nothing
  // left to mark.
  EXPECT_EQ(api::expireKnowledgeEntries(app, "", now), 1) << "the sweep of all workspaces finds the rest";
  EXPECT_EQ(api::expireKnowledgeEntries(app, "", now), 0) << "nothing is written twice";
}

}  // namespace
