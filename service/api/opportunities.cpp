// Opportunities, their pipelines and stages in the active workspace (the list
// and its count are in record_lists.cpp).
//
//   GET    /opportunities/pipelines        the named pipelines, oldest first
//   POST   /opportunities/pipelines        {name} → the pipeline
//   PATCH  /opportunities/pipelines/{id}   {name} → the pipeline
//   DELETE /opportunities/pipelines/{id}   with its stages → {success}; 409 while they hold opportunities
//   GET    /opportunities/stages           includeArchived, pipelineId (an id or "_null") → stages by order
//   POST   /opportunities/stages           {iconColor, iconName, isClosed, isWon, key, name,
//                                           opportunityPipelineId} → the stage, after the last of its group
//   PATCH  /opportunities/stages/{id}      any of iconColor, iconName, name, status, order, isClosed, isWon
//   POST   /opportunities                  {contactId | null, opportunityStageId} → the opportunity
//   GET    /opportunities/{id}             the opportunity with its facetValues
//   PATCH  /opportunities/{id}             {opportunityStageId}: the move is its activity
//   DELETE /opportunities/{id}             soft deletion, with its stored values → {success}
//
// A stage or contact named by a request must be live in the active workspace
// (400 otherwise), and a stage must be active to take opportunities (409).
// Keys are unique per workspace and pipeline, the Default pipeline included,
// archived stages included (409). A stage still open is never won: its isWon
// is stored false. System stages are never archived (409).
#include <algorithm>

#include "api/app.hpp"
#include "core/limits.hpp"
#include "facets/types.hpp"
#include "facets/values.hpp"
#include "opportunities/stages.hpp"

namespace json = boost::json;

namespace tsr::api {

namespace {

using opportunities::kDefaultPipeline;

// A missing row and a soft-deleted one are treated alike.
bool live(const std::optional<json::object>& row) { return row && row->at("deletedAt").is_null(); }

// Answers an empty string for a missing or non-text field. Checks such as status != "active"
// therefore treat a stage with no status as not active.
std::string text(const json::object& row, std::string_view key) {
  auto* v = row.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// Every opportunity response goes through here, so each carries the facetValues of that
// opportunity.
json::object payload(Call& c, json::object row) {
  row["facetValues"] = facets::recordFacetValues(c.app.records, c.workspaceId(), "opportunity", row);
  return row;
}

// 404 for the pipeline a path names, 400 for one a body names.
json::object requirePipeline(Call& c, const std::string& id, int status = 404) {
  auto row = c.app.records.get(c.workspaceId(), "opportunityPipeline", id);
  if (!live(row)) throw ApiError(status, "Pipeline not found.", "PIPELINE_NOT_FOUND");
  return *row;
}

// Used only by the stage PATCH, where the id comes from the path, hence 404.
json::object requireStage(Call& c, const std::string& id) {
  auto row = c.app.records.get(c.workspaceId(), "opportunityStage", id);
  if (!live(row)) throw ApiError(404, "Stage not found.", "STAGE_NOT_FOUND");
  return *row;
}

// The stage an opportunity is put in: live in this workspace and active.
std::string usableStage(Call& c, const std::string& id) {
  // Missing is 400 because the stage is named in a body; archived is 409. The id is returned
  // unchanged so it can go straight into the stored fields.
  auto row = c.app.records.get(c.workspaceId(), "opportunityStage", id);
  if (!live(row)) throw ApiError(400, "Stage not found.", "STAGE_NOT_FOUND");
  if (text(*row, "status") != "active")
    throw ApiError(409, "This stage is archived. Choose another stage.", "STAGE_ARCHIVED");
  return id;
}

std::string pipelineName(Fields& f) {
  // The read allows four times kLabel before trimming. checkText then holds the trimmed name to
  // kLabel.
  std::string name = trim(f.requireString("name", limits::kLabel * 4));
  if (name.empty()) throw ApiError(400, "Pipeline name is required.");
  limits::checkText(name, limits::kLabel, "The pipeline name");
  return name;
}

// Takes the raw value so the stage POST can pass null for an absent name, which fails here as
// "name must be text".
std::string stageName(const json::value& v) {
  if (!v.is_string()) throw ApiError(400, "name must be text");
  std::string name = trim(v.as_string());
  if (name.empty()) throw ApiError(400, "Stage name is required.");
  limits::checkText(name, limits::kLabel, "The stage name");
  return name;
}

// The value must equal an entry of facets::palette(); the list in the message is fixed text.
std::string iconColor(const json::value& v) {
  auto& palette = facets::palette();
  if (!v.is_string() || std::find(palette.begin(), palette.end(), v.as_string()) == palette.end())
    throw ApiError(400, "iconColor must be one of gray, red, orange, amber, green, teal, blue, indigo, purple, pink");
  return std::string(v.as_string());
}

std::string iconName(const json::value& v) {
  if (!v.is_string() || !opportunities::isStageIcon(v.as_string()))
    throw ApiError(400, "iconName must be one of " + std::string(opportunities::kStageIcons));
  return std::string(v.as_string());
}

// Only a JSON boolean passes; strings such as "true" and numbers are a 400.
bool flag(const json::value& v, std::string_view key) {
  if (!v.is_bool()) throw ApiError(400, std::string(key) + " must be true or false");
  return v.as_bool();
}

}  // namespace

void addOpportunityRoutes(Routes& r) {
  // Before "/opportunities/:id", which would read "pipelines" and "stages" as ids.
  r.add("GET", "/opportunities/pipelines", Access::Workspace, [](Call& c) {
    json::array out;
    // Returned in the order records.list yields them, with no sorting here.
    for (auto& row : c.app.records.list(c.workspaceId(), "opportunityPipeline")) out.push_back(std::move(row));
    return http::Response::json(200, out);
  });

  r.add("POST", "/opportunities/pipelines", Access::Workspace, [](Call& c) {
    auto f = c.body();
    std::string name = pipelineName(f);
    f.finish();
    auto actor = c.actor();
    store::Db::Tx tx(c.app.db);
    auto row = c.app.records.insert(tx, actor, "opportunityPipeline", json::object{{"name", name}});
    tx.commit();
    return http::Response::json(200, row);
  });

  r.add("PATCH", "/opportunities/pipelines/:id", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    auto f = c.body();
    std::string name = pipelineName(f);
    f.finish();
    // The body is checked before the pipeline lookup, so a bad name answers 400 even for an
    // unknown pipeline.
    requirePipeline(c, id);
    auto actor = c.actor();
    store::Db::Tx tx(c.app.db);
    auto row = c.app.records.update(tx, actor, "opportunityPipeline", id, json::object{{"name", name}});
    tx.commit();
    return http::Response::json(200, row);
  });

  // Its stages go with it, but never from under an opportunity.
  r.add("DELETE", "/opportunities/pipelines/:id", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    requirePipeline(c, id);
    auto actor = c.actor();
    store::Db::Tx tx(c.app.db);
    auto stages = opportunities::stagesOf(c.app.records, c.workspaceId(), id);
    // Every stage is checked before any is removed, so a 409 leaves the pipeline and all its
    // stages in place.
    for (auto& stage : stages)
      if (opportunities::stageHoldsOpportunities(c.app.db, c.workspaceId(), text(stage, "id")))
        throw ApiError(409, "This pipeline's stages still hold opportunities. Move or delete them first.",
                       "PIPELINE_NOT_EMPTY");
    for (auto& stage : stages) c.app.records.remove(tx, actor, "opportunityStage", text(stage, "id"));
    c.app.records.remove(tx, actor, "opportunityPipeline", id);
    tx.commit();
    return http::Response::json(200, json::object{{"success", true}});
  });

  r.add("GET", "/opportunities/stages", Access::Workspace, [](Call& c) {
    auto archived = c.req.queryParam("includeArchived");
    // Only "true" or "1" include archived stages; any other value hides them.
    bool includeArchived = archived && (*archived == "true" || *archived == "1");
    auto pipeline = c.req.queryParam("pipelineId");
    std::vector<json::object> stages;
    // With no pipelineId, every stage of the workspace comes back across all pipelines.
    // kDefaultPipeline selects the stages stored with no pipeline.
    if (!pipeline || pipeline->empty())
      stages = c.app.records.list(c.workspaceId(), "opportunityStage");
    else if (*pipeline == kDefaultPipeline)
      stages = opportunities::stagesOf(c.app.records, c.workspaceId(), std::nullopt);
    else
      stages = opportunities::stagesOf(c.app.records, c.workspaceId(), *pipeline);
    // Sorted first, then filtered, so the active stages keep their relative order.
    opportunities::sortStages(stages);
    json::array out;
    for (auto& s : stages)
      if (includeArchived || text(s, "status") == "active") out.push_back(std::move(s));
    return http::Response::json(200, out);
  });

  r.add("POST", "/opportunities/stages", Access::Workspace, [](Call& c) {
    auto f = c.body();
    // The defaults stay when iconColor or iconName is absent or null.
    json::object fields{{"iconColor", "gray"},
                        {"iconName", "dashed_circle"},
                        {"status", "active"},
                        {"createdBySystem", false},
                        {"version", 1}};
    if (auto* v = f.optValue("iconColor"); v && !v->is_null()) fields["iconColor"] = iconColor(*v);
    if (auto* v = f.optValue("iconName"); v && !v->is_null()) fields["iconName"] = iconName(*v);
    bool closed = f.optBool("isClosed").value_or(false);
    bool won = f.optBool("isWon").value_or(false);
    std::string key = f.requireString("key", limits::kLabel * 4);
    const json::value* name = f.optValue("name");
    std::optional<std::string> pipeline = f.optString("opportunityPipelineId", 200);
    f.finish();
    if (!opportunities::validStageKey(key))
      throw ApiError(400, "The key must be 1 to 200 characters of a-z, 0-9 and _.", "INVALID_KEY");
    // A missing name reaches stageName as null and is rejected there.
    fields["name"] = stageName(name ? *name : json::value(nullptr));
    // A pipeline named in the body answers 400, not 404.
    if (pipeline) requirePipeline(c, *pipeline, 400);
    auto actor = c.actor();
    store::Db::Tx tx(c.app.db);
    auto siblings = opportunities::stagesOf(c.app.records, c.workspaceId(), pipeline);
    std::optional<opportunities::Order> last;
    for (auto& s : siblings) {
      if (text(s, "key") == key)
        throw ApiError(409, "A stage with this key already exists. Try a different name.", "STAGE_KEY_TAKEN");
      // last tracks the highest stored order among the siblings with the same isClosed. value_or
      // seeds it with the current sibling the first time. If the group has no stage, last stays
      // empty and orderAfter receives nullopt, placing the stage first in its group.
      if (s.at("isClosed").as_bool() == closed)
        last = std::max(last.value_or(opportunities::storedOrder(s)), opportunities::storedOrder(s));
    }
    // Checked after the key scan, so a duplicate key answers with the key conflict even when the
    // pipeline is full. Every sibling counts toward the limit, open or closed.
    if (siblings.size() >= opportunities::kMaxStagesPerPipeline)
      throw ApiError(409,
                     "A pipeline holds at most " + std::to_string(opportunities::kMaxStagesPerPipeline) + " stages.");
    fields["key"] = key;
    fields["isClosed"] = closed;
    // An open stage is stored with isWon false even when the body asked for true.
    fields["isWon"] = closed && won;
    fields["order"] = opportunities::formatOrder(opportunities::orderAfter(last));
    // A stage outside any pipeline is stored with a null pipeline id; this is the Default group.
    fields["opportunityPipelineId"] = pipeline ? json::value(*pipeline) : json::value(nullptr);
    auto row = c.app.records.insert(tx, actor, "opportunityStage", fields);
    tx.commit();
    return http::Response::json(200, row);
  });

  r.add("PATCH", "/opportunities/stages/:id", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    auto f = c.body();
    json::object fields;
    // Unlike the POST, a null iconColor or iconName here is a 400 rather than a fallback to the
    // default.
    if (auto* v = f.optValue("iconColor")) fields["iconColor"] = iconColor(*v);
    if (auto* v = f.optValue("iconName")) fields["iconName"] = iconName(*v);
    if (auto* v = f.optValue("name")) fields["name"] = stageName(*v);
    if (auto* v = f.optValue("status")) {
      if (!v->is_string() || (v->as_string() != "active" && v->as_string() != "archived"))
        throw ApiError(400, "status must be active or archived");
      fields["status"] = v->as_string();
    }
    if (auto* v = f.optValue("order")) fields["order"] = opportunities::formatOrder(opportunities::requireOrder(*v));
    if (auto* v = f.optValue("isClosed")) fields["isClosed"] = flag(*v, "isClosed");
    if (auto* v = f.optValue("isWon")) fields["isWon"] = flag(*v, "isWon");
    f.finish();
    // The body is validated in full before the stage lookup.
    auto stage = requireStage(c, id);
    if (fields.contains("status") && fields["status"] == "archived" && stage.at("createdBySystem").as_bool())
      throw ApiError(409, "A stage provided by the system cannot be archived.", "SYSTEM_STAGE");
    // closed and won combine the request with the stored stage. Example: a stage stored closed and
    // won gets {isClosed:false}. won is true from the store and closed is false, so isWon is
    // written false and the stage ends open and not won.
    bool closed = fields.contains("isClosed") ? fields["isClosed"].as_bool() : stage.at("isClosed").as_bool();
    bool won = fields.contains("isWon") ? fields["isWon"].as_bool() : stage.at("isWon").as_bool();
    if (won && !closed) fields["isWon"] = false;
    if (fields.empty()) return http::Response::json(200, stage);
    auto* version = stage.if_contains("version");
    // A stored version of 3 becomes 4. A missing or non-integer version counts as 0, so it becomes
    // 1.
    fields["version"] = (version && version->is_int64() ? version->as_int64() : 0) + 1;
    auto actor = c.actor();
    store::Db::Tx tx(c.app.db);
    auto row = c.app.records.update(tx, actor, "opportunityStage", id, fields);
    tx.commit();
    return http::Response::json(200, row);
  });

  r.add("POST", "/opportunities", Access::Workspace, [](Call& c) {
    auto f = c.body();
    std::optional<std::string> contact = f.optString("contactId", 200);
    std::string stage = f.requireString("opportunityStageId", 200);
    f.finish();
    // The stage is checked before the contact, so a bad stage and a bad contact together report
    // the stage.
    json::object fields{{"opportunityStageId", usableStage(c, stage)}};
    if (contact) {
      if (!live(c.app.records.get(c.workspaceId(), "contact", *contact)))
        throw ApiError(400, "Contact not found.", "CONTACT_NOT_FOUND");
      fields["contactId"] = *contact;
    }
    auto actor = c.actor();
    store::Db::Tx tx(c.app.db);
    auto row = c.app.records.insert(tx, actor, "opportunity", fields);
    tx.commit();
    return http::Response::json(200, payload(c, std::move(row)));
  });

  r.add("GET", "/opportunities/:id", Access::Workspace, [](Call& c) {
    return http::Response::json(
        200, payload(c, facets::requireRecord(c.app.records, c.workspaceId(), {"opportunity", c.param("id")})));
  });

  r.add("PATCH", "/opportunities/:id", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    auto f = c.body();
    std::string stage = f.requireString("opportunityStageId", 200);
    f.finish();
    // The opportunity answers 404 first. The stage is then checked even when unchanged, so
    // re-sending its current stage after that stage was archived answers 409.
    auto row = facets::requireRecord(c.app.records, c.workspaceId(), {"opportunity", id});
    usableStage(c, stage);
    // An unchanged stage writes nothing and records no move.
    if (text(row, "opportunityStageId") == stage) return http::Response::json(200, payload(c, std::move(row)));
    auto actor = c.actor();
    store::Db::Tx tx(c.app.db);
    row = c.app.records.update(tx, actor, "opportunity", id, json::object{{"opportunityStageId", stage}});
    tx.commit();
    return http::Response::json(200, payload(c, std::move(row)));
  });

  r.add("DELETE", "/opportunities/:id", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    facets::requireRecord(c.app.records, c.workspaceId(), {"opportunity", id});
    auto actor = c.actor();
    store::Db::Tx tx(c.app.db);
    // Its values go with it, so no mirror keeps values of an opportunity that is gone.
    for (auto& value : c.app.records.list(c.workspaceId(), "facetValue", "targetObjectId", id))
      if (value.at("targetObjectType") == "opportunity")
        c.app.records.remove(tx, actor, "facetValue", text(value, "id"));
    c.app.records.remove(tx, actor, "opportunity", id);
    tx.commit();
    return http::Response::json(200, json::object{{"success", true}});
  });
}

}  // namespace tsr::api
