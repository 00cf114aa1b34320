// Field definitions (facets), their values and the values the AI suggests,
// in the active workspace.
//
//   GET   /facets                          ?includeArchived&targetObjectType
//   POST  /facets                          create a custom field
//   PATCH /facets/{id}                     edit (configJson, description, label) or archive (status alone)
//
// An edit carries the syncVersion of the field it was made from (required with
// configJson): one made from an older version answers 409, so a stale copy of
// the options never replaces newer ones. An option whose value some record
// holds is not removed (409 naming it) unless the edit says removeOptionsInUse.
//   POST  /facets/values/batch             write values of one record, all or none
//   PUT   /facets/{id}/values              write one value of one record
//   GET   /facets/suggestions              ?targetObjectId&targetObjectType: the pending ones
//   POST  /facets/suggestions/{id}/approve write the suggested value
//   POST  /facets/suggestions/{id}/reject
#include <algorithm>
#include <map>

#include "api/app.hpp"
#include "core/json_util.hpp"
#include "facets/types.hpp"
#include "facets/values.hpp"

namespace json = boost::json;

namespace tsr::api {

namespace {

// Returns an empty string when the key is missing or not a string, so callers compare status or
// type against "" rather than checking presence.
std::string text(const json::object& o, std::string_view key) {
  auto* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// Absent, empty, "false" and "0" read as false, "true" and "1" as true; anything else, such as
// "yes", is a 400.
bool queryFlag(const http::Request& req, std::string_view name) {
  auto v = req.queryParam(name);
  if (!v || v->empty() || *v == "false" || *v == "0") return false;
  if (*v == "true" || *v == "1") return true;
  throw ApiError(400, std::string(name) + " must be true or false.");
}

// An empty value counts as missing.
std::string requireQuery(const http::Request& req, std::string_view name) {
  auto v = req.queryParam(name);
  if (!v || v->empty()) throw ApiError(400, "Missing query parameter: " + std::string(name));
  return *v;
}

// Soft-deleted definitions count as not found; archived ones are still returned.
json::object requireDefinition(Call& c, const std::string& id) {
  auto row = c.app.records.get(c.workspaceId(), "facetDefinition", id);
  if (!row || !row->at("deletedAt").is_null()) throw ApiError(404, "Field not found.");
  return *row;
}

// The 409 names the current status, for example "This suggestion was already approved.".
json::object requireSuggestion(Call& c, const std::string& id) {
  auto row = c.app.records.get(c.workspaceId(), "facetSuggestion", id);
  if (!row || !row->at("deletedAt").is_null()) throw ApiError(404, "Suggestion not found.");
  std::string status = text(*row, "status");
  if (status != "pending") throw ApiError(409, "This suggestion was already " + status + ".");
  return *row;
}

// Approve and reject carry an empty object, or no body at all.
void refuseBodyFields(Call& c) {
  if (c.req.body.empty()) return;
  c.body().finish();
}

// Every write of the request goes through one transaction, and commit comes only after writeValues
// has returned for all of them.
json::array writeAndCommit(Call& c, const facets::Target& target, const std::vector<facets::ValueWrite>& writes) {
  store::Db::Tx tx(c.app.db);
  auto stored = facets::writeValues(c.app.records, tx, c.actor(), target, writes);
  tx.commit();
  return stored;
}

// Options that are not objects are skipped; a missing value or label becomes an empty string.
std::vector<std::pair<std::string, std::string>> optionsOf(const json::value& config) {
  std::vector<std::pair<std::string, std::string>> out;  // value, label
  auto* options = config.is_object() ? config.as_object().if_contains("options") : nullptr;
  if (options && options->is_array())
    for (auto& o : options->as_array())
      if (o.is_object()) out.emplace_back(text(o.as_object(), "value"), text(o.as_object(), "label"));
  return out;
}

// A record's value that no option names any more would show as a bare value
// and match no filter; that is for the user to choose, never a side effect.
void refuseRemovingOptionsInUse(Call& c, const json::object& def, const json::value& edited) {
  // An option counts as removed when its value is absent from the edited config; matching is by
  // value only, so relabelling an option does not remove it.
  auto kept = optionsOf(edited);
  std::vector<std::string> removed;
  std::map<std::string, std::string> labels;
  for (auto& [value, label] : optionsOf(def.at("configJson"))) {
    bool stays = std::any_of(kept.begin(), kept.end(), [&](auto& k) { return k.first == value; });
    if (!stays) removed.push_back(value), labels[value] = label;
  }
  if (removed.empty()) return;
  // Only the removed values are counted, and only the ones some record holds come back, each with
  // its count.
  auto inUse = facets::optionValuesInUse(c.app.db, c.workspaceId(), text(def, "id"), removed);
  if (inUse.empty()) return;
  std::string list;
  // Builds a list such as "Silver" (3 records), "Bronze" (1 record), using the labels from the
  // stored config.
  for (auto& [value, count] : inUse)
    list += (list.empty() ? "" : ", ") +
            ("\"" + labels[value] + "\" (" + std::to_string(count) + (count == 1 ? " record)" : " records)"));
  throw ApiError(409, "Options in use cannot be removed: " + list + ".", "OPTION_IN_USE");
}

http::Response listDefinitions(Call& c) {
  bool includeArchived = queryFlag(c.req, "includeArchived");
  auto target = c.req.queryParam("targetObjectType");
  // The type is checked before listing, so an unknown type is refused instead of giving an empty
  // list.
  if (target && !target->empty()) facets::checkTargetObjectType(*target);
  json::array out;
  for (auto& row : c.app.records.list(c.workspaceId(), "facetDefinition")) {
    if (target && !target->empty() && text(row, "targetObjectType") != *target) continue;
    if (!includeArchived && text(row, "status") == "archived") continue;
    out.push_back(row);
  }
  return http::Response::json(200, out);
}

http::Response createDefinition(Call& c) {
  auto f = c.body();
  std::string key = f.requireString("key", 1000);
  std::string label = facets::checkLabel(f.requireString("label", 10000));
  std::string dataType = f.requireString("dataType", 100);
  std::string target = f.requireString("targetObjectType", 100);
  auto description = facets::checkDescription(f.optString("description", 100000));
  const json::value* config = f.optValue("configJson");
  bool required = f.optBool("required").value_or(false);
  bool showOnForm = f.optBool("showOnForm").value_or(false);
  f.finish();
  facets::checkTargetObjectType(target);
  facets::checkKey(key);
  facets::checkDataType(dataType);
  // A missing configJson is passed to checkConfig as null, which decides what the data type
  // allows.
  json::value configJson = facets::checkConfig(dataType, target, config ? *config : json::value(nullptr));

  // Keys stay unique per object type, archived fields included.
  for (auto& row : c.app.records.list(c.workspaceId(), "facetDefinition", "targetObjectType", target))
    if (text(row, "key") == key) throw ApiError(409, "A field with a similar name already exists.");
  store::Db::Tx tx(c.app.db);
  auto row =
      c.app.records.insert(tx, c.actor(), "facetDefinition",
                           json::object{{"key", key},
                                        {"label", label},
                                        {"dataType", dataType},
                                        {"targetObjectType", target},
                                        {"description", description ? json::value(*description) : json::value(nullptr)},
                                        {"configJson", configJson},
                                        {"required", required},
                                        {"showOnForm", showOnForm}});
  tx.commit();
  return http::Response::json(200, row);
}

http::Response changeDefinition(Call& c) {
  auto def = requireDefinition(c, c.param("id"));
  auto f = c.body();
  // A status change is its own kind of edit: the body must hold status and nothing else, checked
  // through the raw object's size.
  bool statusChange = f.has("status");
  json::object changes;
  if (statusChange) {
    if (f.raw().size() != 1) throw ApiError(400, "Change status on its own, without other fields.");
    std::string status = f.requireString("status", 100);
    if (status != "active" && status != "archived") throw ApiError(400, "status must be active or archived.");
    if (def.at("createdBySystem").as_bool() || text(def, "storage") == "static_field")
      throw ApiError(403, "System fields cannot be archived or unarchived.");
    // Asking for the status the field already has answers the stored row without writing.
    if (status == text(def, "status")) return http::Response::json(200, def);
    changes["status"] = status;
  } else {
    auto label = f.optString("label", 10000);
    // Presence is read apart from the value, so a description of null clears it while an absent
    // key leaves it as it is.
    bool hasDescription = f.has("description");
    auto description = f.optString("description", 100000);
    const json::value* config = f.optValue("configJson");
    auto basedOn = f.optInt("syncVersion");
    bool removeOptionsInUse = f.optBool("removeOptionsInUse").value_or(false);
    f.finish();
    if (text(def, "storage") == "static_field")
      throw ApiError(403, "Built-in fields that live on the record cannot be edited.");
    if (text(def, "status") == "archived") throw ApiError(409, "Unarchive this field before editing.");
    // Only configJson needs syncVersion; a label or description edit may leave it out, but when
    // given it is still checked.
    if (config && !basedOn)
      throw ApiError(400, "A change of configJson needs the syncVersion of the field it was made from.");
    // For example, a field at syncVersion 5 edited from a copy at 4 gets 409 FIELD_CHANGED and
    // nothing is written.
    if (basedOn && *basedOn != def.at("syncVersion").to_number<int64_t>())
      throw ApiError(409,
                     "Someone else changed this field since you opened it. Open it again to see their changes, then "
                     "make yours.",
                     "FIELD_CHANGED");
    if (label) changes["label"] = facets::checkLabel(*label);
    if (hasDescription) {
      auto d = facets::checkDescription(description);
      changes["description"] = d ? json::value(*d) : json::value(nullptr);
    }
    if (config) {
      std::string dataType = text(def, "dataType");
      json::value edited = facets::checkConfig(dataType, text(def, "targetObjectType"), *config);
      // The edit is checked against the stored config before the in-use check, which is skipped
      // only when removeOptionsInUse is true.
      facets::checkConfigEdit(dataType, def.at("configJson"), edited);
      if (!removeOptionsInUse) refuseRemovingOptionsInUse(c, def, edited);
      changes["configJson"] = edited;
    }
    // A body that changes nothing, such as {}, answers the stored row without a write.
    if (changes.empty()) return http::Response::json(200, def);
  }
  store::Db::Tx tx(c.app.db);
  auto row = c.app.records.update(tx, c.actor(), "facetDefinition", text(def, "id"), changes);
  tx.commit();
  return http::Response::json(200, row);
}

http::Response writeBatch(Call& c) {
  auto f = c.body();
  facets::Target target{f.requireString("targetObjectType", 100), f.requireString("targetObjectId", 200)};
  const json::value* values = f.optValue("values");
  f.finish();
  if (!values) throw ApiError(400, "Missing field: values");
  auto writes = facets::parseWriteItems(*values);
  return http::Response::json(200, writeAndCommit(c, target, writes));
}

// PUT /facets/{id}/values takes the record and one value key, the same keys as
// a batch's write items: {"targetObjectId", "targetObjectType", "valueText": "…"}.
// Answers the stored value, or null when the value was cleared.
http::Response writeOne(Call& c) {
  auto f = c.body();
  facets::Target target{f.requireString("targetObjectType", 100), f.requireString("targetObjectId", 200)};
  // The field id comes from the path, and only the value keys the body has are copied, so the one
  // item has the same shape as a batch item.
  json::object item{{"facetDefinitionId", c.param("id")}};
  for (auto key : facets::valueKeys())
    if (auto* v = f.optValue(key); v && f.has(key)) item[key] = *v;
  f.finish();
  auto writes = facets::parseWriteItems(json::array{item});
  auto stored = writeAndCommit(c, target, writes);
  // No stored value means the write cleared the value, answered as null.
  return http::Response::json(200, stored.empty() ? json::value(nullptr) : stored.front());
}

http::Response listSuggestions(Call& c) {
  std::string targetId = requireQuery(c.req, "targetObjectId");
  std::string targetType = requireQuery(c.req, "targetObjectType");
  facets::checkTargetObjectType(targetType);
  const std::string& ws = c.workspaceId();
  json::array out;
  // Listed by record id, then filtered by type and pending status; each row gets its definition
  // attached.
  for (auto& row : c.app.records.list(ws, "facetSuggestion", "targetObjectId", targetId)) {
    if (text(row, "targetObjectType") != targetType || text(row, "status") != "pending") continue;
    auto def = c.app.records.get(ws, "facetDefinition", text(row, "facetDefinitionId"));
    // A suggestion outlives a removed field; screens show it as an unknown one.
    row["facetDefinition"] = def && def->at("deletedAt").is_null() ? json::value(*def) : json::value(nullptr);
    out.push_back(std::move(row));
  }
  return http::Response::json(200, out);
}

http::Response approveSuggestion(Call& c) {
  refuseBodyFields(c);
  auto suggestion = requireSuggestion(c, c.param("id"));
  auto def = c.app.records.get(c.workspaceId(), "facetDefinition", text(suggestion, "facetDefinitionId"));
  // Applying would write nothing; saying "applied" then would be untrue.
  if (!def || !def->at("deletedAt").is_null())
    throw ApiError(409, "The field of this suggestion no longer exists; dismiss it instead.");
  // valueKeyOf names the suggestion column that holds the value for this field's data type, and
  // the same key is read from the suggestion.
  facets::ValueWrite w{text(suggestion, "facetDefinitionId"), std::string(facets::valueKeyOf(*def)), nullptr, {}};
  w.value = suggestion.at(w.key);
  if (text(*def, "dataType") == "address" && suggestion.at("valueJson").is_object()) {
    // Suggested addresses may come as parts only; the text joins them.
    w.address = suggestion.at("valueJson").as_object();
    if (w.value.is_null()) {
      std::string line;
      // Only non-empty parts are joined, in this order: a city of "Lyon" and a country of "France"
      // give "Lyon, France"; no parts at all leave the value null.
      for (auto part : {"street", "city", "state", "zip", "country"}) {
        std::string s = text(*w.address, part);
        if (!s.empty()) line += (line.empty() ? "" : ", ") + s;
      }
      w.value = line.empty() ? json::value(nullptr) : json::value(line);
    }
  }
  facets::Target target{text(suggestion, "targetObjectType"), text(suggestion, "targetObjectId")};
  store::Db::Tx tx(c.app.db);
  // The value write and the status update share one transaction, so the suggestion is marked
  // approved only together with its value.
  facets::writeValues(c.app.records, tx, c.actor(), target, {w});
  auto row = c.app.records.update(tx, c.actor(), "facetSuggestion", text(suggestion, "id"),
                                  json::object{{"status", "approved"}});
  tx.commit();
  return http::Response::json(200, row);
}

// No definition check here, so a suggestion whose field was removed can still be rejected.
http::Response rejectSuggestion(Call& c) {
  refuseBodyFields(c);
  auto suggestion = requireSuggestion(c, c.param("id"));
  store::Db::Tx tx(c.app.db);
  auto row = c.app.records.update(tx, c.actor(), "facetSuggestion", text(suggestion, "id"),
                                  json::object{{"status", "rejected"}});
  tx.commit();
  return http::Response::json(200, row);
}

}  // namespace

void addFacetRoutes(Routes& r) {
  r.add("GET", "/facets", Access::Workspace, listDefinitions);
  r.add("POST", "/facets", Access::Workspace, createDefinition);
  r.add("POST", "/facets/values/batch", Access::Workspace, writeBatch);
  r.add("GET", "/facets/suggestions", Access::Workspace, listSuggestions);
  r.add("POST", "/facets/suggestions/:id/approve", Access::Workspace, approveSuggestion);
  r.add("POST", "/facets/suggestions/:id/reject", Access::Workspace, rejectSuggestion);
  r.add("PATCH", "/facets/:id", Access::Workspace, changeDefinition);
  r.add("PUT", "/facets/:id/values", Access::Workspace, writeOne);
}

}  // namespace tsr::api
