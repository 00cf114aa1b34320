// The demo workspace's import history: a trade-show list brought in three
// weeks ago (one bad address, one person already known), and an export from
// an old system that failed ten days ago when its field was archived before
// the job began.
// Both go through the same steps as a person's import.
#include <fstream>

#include "api/app.hpp"
#include "core/clock.hpp"
#include "core/ids.hpp"
#include "imports/job.hpp"
#include "imports/store.hpp"

namespace json = boost::json;

namespace tsr::demo {

namespace {

constexpr int64_t kDay = 24LL * 3600 * 1000;

const char* kTradeShow =
    "First Name,Last Name,E-mail,Phone,Type\n"
    "Nadia,Petrov,nadia.petrov@example.com,(512) 555-0161,Lead\n"
    "Samuel,Okoye,samuel.okoye@example.com,512-555-0164,Lead\n"
    "Avery,Collins,avery.collins@example.com,,Customer\n"
    "Hugo,Lambert,hugo.lambert@,(512) 555-0165,Lead\n"
    "Chloe,Ward,chloe.ward@example.org,+1 512 555 0166,lead\n"
    "Mateo,Rossi,mateo.rossi@example.net,,Lead\n";

const char* kOldCrm =
    "Given Name,Family Name,Email Address,Segment\n"
    "Irene,Castillo,irene.castillo@example.com,Gold\n"
    "Peter,Lindgren,peter.lindgren@example.com,Silver\n"
    "Wanda,Frost,wanda.frost@example.com,Gold\n";

std::string text(const json::object& o, const char* key) {
  auto* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// Uploads, maps each column to its suggestion (or `extra` by header) and validates.
std::string prepare(api::App& app, const store::Actor& actor, const std::string& fileName, const std::string& csv,
                    const std::map<std::string, std::string>& extra = {}) {
  std::string id = newId("imp");
  std::string path = imports::filesDir(app.settings) + "/" + id + ".csv";
  std::ofstream(path, std::ios::binary) << csv;
  {
    store::Db::Tx tx(app.db);
    imports::createFromFile(app, actor, id, fileName, static_cast<int64_t>(csv.size()), id + ".csv", path);
    tx.commit();
  }
  std::vector<imports::ColumnChoice> choices;
  for (auto& c : imports::columns(app.db, id)) {
    auto& col = c.as_object();
    std::optional<std::string> field;
    if (auto it = extra.find(text(col, "columnHeader")); it != extra.end())
      field = it->second;
    else if (col.at("suggestedFacetDefinitionId").is_string())
      field = text(col, "suggestedFacetDefinitionId");
    choices.push_back({text(col, "id"), field, field ? "mapped" : "skipped"});
  }
  imports::saveColumns(app, actor.workspaceId, id, choices);
  imports::validate(app, actor.workspaceId, id);
  return id;
}

void runToEnd(api::App& app, const std::string& id) {
  while (imports::processBatch(app, id)) {}
}

}  // namespace

void seedImports(api::App& app, const std::string& ws, const std::string& ownerWu, int64_t now) {
  store::Actor actor{ws, ownerWu};
  {
    StoryTime moment(now - 21 * kDay);
    std::string id = prepare(app, actor, "trade-show-leads.csv", kTradeShow);
    imports::confirm(app, ws, id, "skip", false);
    runToEnd(app, id);
  }
  {
    StoryTime moment(now - 10 * kDay);
    std::string segment;
    {
      store::Db::Tx tx(app.db);
      json::array options;
      for (const char* label : {"Gold", "Silver"})
        options.push_back(json::object{{"label", label}, {"value", lowercase(label)}, {"color", "amber"}});
      segment = text(app.records.insert(tx, actor, "facetDefinition",
                                        {{"key", "legacy_segment"},
                                         {"label", "Legacy Segment"},
                                         {"dataType", "single_select"},
                                         {"targetObjectType", "contact"},
                                         {"configJson", json::object{{"options", options}}}}),
                     "id");
      tx.commit();
    }
    std::string id = prepare(app, actor, "old-crm-export.csv", kOldCrm, {{"Segment", segment}});
    imports::confirm(app, ws, id, "update", false);
    // The field was archived while the import waited to start, so the job refused to guess.
    store::Db::Tx tx(app.db);
    app.records.update(tx, actor, "facetDefinition", segment, json::object{{"status", "archived"}});
    tx.commit();
    runToEnd(app, id);
  }
}

}  // namespace tsr::demo
