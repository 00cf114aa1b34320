// Development helpers: only with --dev, only from this machine.
#include "api/app.hpp"
#include "core/clock.hpp"
#include "demo/demo.hpp"
#include "opportunities/stages.hpp"
#include "outbounds/touches.hpp"
#include "tasks/rules.hpp"

namespace json = boost::json;

namespace tsr::api {

// Refuses any dev route unless the server runs with --dev and the request came from loopback; the
// dev check comes first, so a server without --dev answers 404 to every caller, as if the route
// did not exist.
static void requireDevLoopback(Call& c) {
  if (!c.app.settings.dev) throw ApiError(404, "Not found");
  if (!c.req.fromLoopback) throw ApiError(403, "Only available from this machine");
}

void addDevRoutes(Routes& r) {
  // Each handler here is Public, so requireDevLoopback is the only gate and runs before the body
  // is read.
  r.add("POST", "/dev/simulate", Access::Public, [](Call& c) {
    requireDevLoopback(c);
    auto f = c.body();
    std::string kind = f.requireString("kind", 40);
    std::string ws = f.requireString("workspaceId", 200);
    demo::SimulateOptions options;
    options.inboxId = f.optString("inboxId", 200).value_or("");
    options.outcome = f.optString("outcome", 20).value_or("");
    options.outboundId = f.optString("outboundId", 200).value_or("");
    options.contactId = f.optString("contactId", 200).value_or("");
    f.finish();
    if (!c.app.accounts.organization(ws)) throw ApiError(404, "Unknown workspace");
    return http::Response::json(200, demo::simulate(c.app, kind, ws, options));
  });

  // Bulk conversations of an inbox in one transaction, for load tests of the lists.
  r.add("POST", "/dev/seed-conversations", Access::Public, [](Call& c) {
    requireDevLoopback(c);
    auto f = c.body();
    std::string ws = f.requireString("workspaceId", 200);
    std::string inbox = f.requireString("inboxId", 200);
    int64_t conversations = f.optInt("conversations").value_or(0);
    int64_t messages = f.optInt("messages").value_or(0);
    int64_t longMessages = f.optInt("longConversationMessages").value_or(0);
    f.finish();
    // Zero is allowed for all three counts, which is also their default when left out.
    if (conversations < 0 || conversations > 50000 || messages < 0 || messages > 1000000 || longMessages < 0 ||
        longMessages > 5000)
      throw ApiError(400, "At most 50000 conversations, 1000000 messages and 5000 in the long conversation");
    if (!c.app.accounts.organization(ws)) throw ApiError(404, "Unknown workspace");
    return http::Response::json(200, demo::seedLoad(c.app, ws, inbox, conversations, messages, longMessages));
  });

  // An outbound's past over the workspace's first `contacts` contacts, for load
  // tests of its figures: recipients and touches spread over `days` days.
  r.add("POST", "/dev/seed-outbound-history", Access::Public, [](Call& c) {
    requireDevLoopback(c);
    auto f = c.body();
    std::string ws = f.requireString("workspaceId", 200);
    std::string outboundId = f.requireString("outboundId", 200);
    // Defaults are 100 contacts over 365 days; both bounds are checked below before any database
    // work.
    int64_t contacts = f.optInt("contacts").value_or(100);
    int64_t days = f.optInt("days").value_or(365);
    f.finish();
    if (contacts < 1 || contacts > 200000 || days < 1 || days > 400)
      throw ApiError(400, "contacts must be between 1 and 200000 and days between 1 and 400");
    if (!c.app.accounts.organization(ws)) throw ApiError(404, "Unknown workspace");
    if (!c.app.records.get(ws, "outbound", outboundId)) throw ApiError(404, "Outbound not found");
    // Takes the workspace's first contacts in rowid order, skipping soft-deleted ones; a workspace
    // with fewer contacts than asked gives fewer ids, and `recipients` reports what seedHistory
    // actually wrote.
    auto& st = c.app.db.prepare(
        "SELECT \"id\" FROM contacts WHERE \"workspaceId\" = ? AND \"deletedAt\" IS NULL ORDER BY rowid LIMIT ?");
    st.bindAll(ws, contacts);
    std::vector<std::string> ids;
    while (st.step()) ids.push_back(st.getText(0));
    store::Db::Tx tx(c.app.db);
    // The cast to int is within range because days was limited to 1..400 above; the actor carries
    // no user.
    int64_t written = outbounds::seedHistory(c.app, tx, {ws, std::nullopt}, outboundId, ids, static_cast<int>(days));
    tx.commit();
    return http::Response::json(200, json::object{{"recipients", written}});
  });

  // Bulk contacts in one transaction, for load tests of the change log. With
  // withFields, contacts get one of ten first names and a value of the
  // single-select field "Load tier" (gold, silver or bronze), for list tests.
  r.add("POST", "/dev/seed-contacts", Access::Public, [](Call& c) {
    requireDevLoopback(c);
    auto f = c.body();
    std::string ws = f.requireString("workspaceId", 200);
    int64_t count = f.optInt("count").value_or(1);
    bool withFields = f.optBool("withFields").value_or(false);
    f.finish();
    if (count < 1 || count > 200000) throw ApiError(400, "count must be between 1 and 200000");
    if (!c.app.accounts.organization(ws)) throw ApiError(404, "Unknown workspace");
    // Ten names, picked by i % 10, so contact 13 is "Dalia".
    static const char* kNames[] = {"Avery", "Bianca", "Carter", "Dalia", "Elliot",
                                   "Farah", "Gideon", "Hana",   "Isaac", "Jade"};
    static const char* kTiers[] = {"gold", "silver", "bronze"};
    store::Db::Tx tx(c.app.db);
    store::Actor actor{ws, std::nullopt};
    std::string tier;
    if (withFields) {
      // Reuses an existing load_tier definition for contacts so repeated calls do not create a
      // second field; if several match, the last one listed wins.
      for (auto& d : c.app.records.list(ws, "facetDefinition", "key", "load_tier"))
        if (d.at("targetObjectType") == "contact") tier = std::string(d.at("id").as_string());
      if (tier.empty()) {
        json::array options;
        for (int i = 0; i < 3; ++i)
          options.push_back(
              json::object{{"label", std::string(1, static_cast<char>(kTiers[i][0] - 32)) + (kTiers[i] + 1)},
                           {"value", kTiers[i]},
                           {"order", i + 1}});
        tier = std::string(c.app.records
                               .insert(tx, actor, "facetDefinition",
                                       json::object{{"key", "load_tier"},
                                                    {"label", "Load tier"},
                                                    {"dataType", "single_select"},
                                                    {"targetObjectType", "contact"},
                                                    {"configJson", json::object{{"options", options}}}})["id"]
                               .as_string());
      }
    }
    json::array ids;
    std::string now = isoNow();
    for (int64_t i = 0; i < count; ++i) {
      auto row = c.app.records.insert(tx, actor, "contact",
                                      json::object{{"firstName", withFields ? kNames[i % 10] : "Load"},
                                                   {"lastName", "Test " + std::to_string(i)},
                                                   {"email", "load" + std::to_string(i) + "@example.com"}});
      // The tier index (i * 7 / 10) % 3 spreads unevenly: i = 0, 1 give gold, 2 silver, 3, 4
      // bronze, 5 gold again.
      if (withFields)
        c.app.records.insert(tx, actor, "facetValue",
                             json::object{{"facetDefinitionId", tier},
                                          {"targetObjectType", "contact"},
                                          {"targetObjectId", row["id"]},
                                          {"resolvedAt", now},
                                          {"valueText", kTiers[(i * 7 / 10) % 3]}});
      // Ids come back only for runs of 100 or fewer; larger runs answer an empty array to keep the
      // response small.
      if (count <= 100) ids.push_back(row["id"]);
    }
    tx.commit();
    json::object out{{"count", count}, {"ids", std::move(ids)}};
    if (withFields) out["tierFacetDefinitionId"] = tier;
    return http::Response::json(200, out);
  });

  // Bulk opportunities in one transaction, for load tests of the board and the
  // table: "Load deal N", spread in turn over the pipeline's active stages
  // (pipelineId an id or "_null", the Default pipeline when absent).
  r.add("POST", "/dev/seed-opportunities", Access::Public, [](Call& c) {
    requireDevLoopback(c);
    auto f = c.body();
    std::string ws = f.requireString("workspaceId", 200);
    int64_t count = f.optInt("count").value_or(1);
    std::string pipeline = f.optString("pipelineId", 200).value_or(std::string(opportunities::kDefaultPipeline));
    f.finish();
    if (count < 1 || count > 200000) throw ApiError(400, "count must be between 1 and 200000");
    if (!c.app.accounts.organization(ws)) throw ApiError(404, "Unknown workspace");
    std::vector<std::string> stages;
    // The default pipeline is passed to stagesOf as no pipeline id; any other value, "_null"
    // included, is passed as given.
    for (auto& s : opportunities::stagesOf(
             c.app.records, ws,
             pipeline == opportunities::kDefaultPipeline ? std::nullopt : std::optional<std::string>(pipeline)))
      if (s.at("status") == "active") stages.emplace_back(s.at("id").as_string());
    // Checked before the transaction opens; it also keeps i % stages.size() below from dividing by
    // zero.
    if (stages.empty()) throw ApiError(409, "The pipeline has no active stages");
    store::Db::Tx tx(c.app.db);
    store::Actor actor{ws, std::nullopt};
    json::array ids;
    for (int64_t i = 0; i < count; ++i) {
      auto row = c.app.records.insert(
          tx, actor, "opportunity",
          json::object{{"name", "Load deal " + std::to_string(i)}, {"opportunityStageId", stages[i % stages.size()]}});
      if (count <= 100) ids.push_back(row["id"]);
    }
    tx.commit();
    return http::Response::json(200, json::object{{"count", count}, {"ids", std::move(ids)}});
  });

  // Bulk tasks in one transaction, for tests of the task list's order: "Load task N", due on
  // the given dates in turn (yyyy-MM-dd, or null for none), most of them written in the same moment.
  r.add("POST", "/dev/seed-tasks", Access::Public, [](Call& c) {
    requireDevLoopback(c);
    auto f = c.body();
    std::string ws = f.requireString("workspaceId", 200);
    int64_t count = f.optInt("count").value_or(1);
    auto* dates = f.optValue("dueDates");
    f.finish();
    if (count < 1 || count > 50000) throw ApiError(400, "count must be between 1 and 50000");
    if (!c.app.accounts.organization(ws)) throw ApiError(404, "Unknown workspace");
    // Starts as one null, so without dueDates every task has no due date; a non-empty array
    // replaces it and is cycled by i % due.size().
    std::vector<json::value> due{nullptr};
    if (dates && dates->is_array() && !dates->as_array().empty()) {
      due.clear();
      for (auto& d : dates->as_array()) {
        // A number or other non-string gives no stored date and, unless it is null, is refused; so
        // is a string dueDateOf rejects.
        auto stored = d.is_string() ? tasks::dueDateOf(d.as_string()) : std::nullopt;
        if (!d.is_null() && !stored) throw ApiError(400, "dueDates must be dates (yyyy-MM-dd) or null");
        due.push_back(stored ? json::value(*stored) : json::value(nullptr));
      }
    }
    store::Db::Tx tx(c.app.db);
    store::Actor actor{ws, std::nullopt};
    // All tasks go into one transaction, committed only after the last insert.
    for (int64_t i = 0; i < count; ++i)
      c.app.records.insert(tx, actor, "task",
                           json::object{{"title", "Load task " + std::to_string(i)},
                                        {"status", "todo"},
                                        {"dueDate", due[static_cast<size_t>(i) % due.size()]}});
    tx.commit();
    return http::Response::json(200, json::object{{"count", count}});
  });

  // Bulk appointments in one transaction, for load tests of the calendar: "Load meeting N",
  // 30 to 90 minutes long, their starts spread evenly from rangeStart to rangeEnd.
  r.add("POST", "/dev/seed-appointments", Access::Public, [](Call& c) {
    requireDevLoopback(c);
    auto f = c.body();
    std::string ws = f.requireString("workspaceId", 200);
    int64_t count = f.optInt("count").value_or(1);
    auto from = msFromIso(f.requireString("rangeStart", 40));
    auto to = msFromIso(f.requireString("rangeEnd", 40));
    f.finish();
    if (count < 1 || count > 50000) throw ApiError(400, "count must be between 1 and 50000");
    if (!from || !to || *to <= *from) throw ApiError(400, "rangeEnd must be an instant after rangeStart");
    if (!c.app.accounts.organization(ws)) throw ApiError(404, "Unknown workspace");
    store::Db::Tx tx(c.app.db);
    store::Actor actor{ws, std::nullopt};
    // Ninety minutes is the longest length below, so taking it off the span keeps every meeting's
    // end at or before rangeEnd; with a range of 90 minutes or less, span is not positive and all
    // meetings start at rangeStart.
    const int64_t minute = 60'000, span = *to - *from - 90 * minute;
    json::array ids;
    for (int64_t i = 0; i < count; ++i) {
      // The offset is span * i / count rounded down to a multiple of 15 minutes from rangeStart:
      // over 10 hours (span 510 minutes) with count 4, meeting 1 gets 127.5 minutes, rounded to
      // 120.
      int64_t start = *from + (span > 0 ? span * i / count : 0) / (15 * minute) * (15 * minute);
      // Lengths cycle 30, 45, 60, 75, 90 minutes by i % 5.
      int64_t length = (30 + 15 * (i % 5)) * minute;
      auto row = c.app.records.insert(tx, actor, "appointment",
                                      json::object{{"title", "Load meeting " + std::to_string(i)},
                                                   {"startTime", isoFromMs(start)},
                                                   {"endTime", isoFromMs(start + length)}});
      if (count <= 100) ids.push_back(row["id"]);
    }
    tx.commit();
    return http::Response::json(200, json::object{{"count", count}, {"ids", std::move(ids)}});
  });
}

}  // namespace tsr::api
