// Record lists of the active workspace, filtered by stored filters and paged
// by cursor.
//
//   GET /contacts         after | before, limit, facetFilters, facetFilterLogic → {items, pageInfo}
//   GET /contacts/count   facetFilters, facetFilterLogic → {count}
//   GET /opportunities, GET /opportunities/count   the same, and pipelineId (a
//                         pipeline id, or "_null" for the Default pipeline)
//
// facetFilters is a JSON list of {facetDefinitionId, operator, value} (or the
// parameter repeated with one filter each). Each filter names a field
// definition of the record type; the definition, never the request, decides
// which column or stored value is compared.
#include "api/app.hpp"
#include "facets/filters.hpp"
#include "facets/types.hpp"
#include "opportunities/stages.hpp"
#include "store/record_query.hpp"

namespace json = boost::json;

namespace tsr::api {

namespace {

constexpr size_t kMaxFilterText = 64 * 1024;

std::string text(const json::object& row, std::string_view key) {
  auto* v = row.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

json::array filterParams(const http::Request& req) {
  json::array out;
  for (auto& [key, value] : req.query) {
    if (key != "facetFilters" || value.empty()) continue;
    if (value.size() > kMaxFilterText) throw ApiError(400, "facetFilters is too long");
    json::error_code ec;
    auto parsed = parseJson(value, ec);
    if (ec) throw ApiError(400, "facetFilters must be a JSON list of filters");
    if (parsed.is_array())
      for (auto& f : parsed.as_array()) out.push_back(f);
    else
      out.push_back(parsed);
  }
  if (out.size() > facets::kMaxFilters)
    throw ApiError(400, "At most " + std::to_string(facets::kMaxFilters) + " filters");
  return out;
}

store::ListQuery listQuery(Call& c, const std::string& objectType) {
  bool matchAny = false;
  if (auto logic = c.req.queryParam("facetFilterLogic"); logic && !logic->empty()) {
    if (*logic != "and" && *logic != "or") throw ApiError(400, "facetFilterLogic must be and or or");
    matchAny = *logic == "or";
  }
  return facets::resolveFilters(c.app.records, c.workspaceId(), objectType, filterParams(c.req), matchAny);
}

// A built-in field's value as the record payloads carry it: the record's column
// seen as a facet value, with the record's version and times (the same shape
// the single-record answers give).
json::object columnValue(const json::object& def, const json::object& record, const std::string& objectType) {
  std::string defId = text(def, "id"), recordId = text(record, "id");
  json::object v{{"id", defId + ":" + recordId},
                 {"object", "facetValue"},
                 {"workspaceId", record.at("workspaceId")},
                 {"syncVersion", record.at("syncVersion")},
                 {"createdAt", record.at("createdAt")},
                 {"updatedAt", record.at("updatedAt")},
                 {"deletedAt", nullptr},
                 {"createdByWorkspaceUserId", record.at("createdByWorkspaceUserId")},
                 {"updatedByWorkspaceUserId", record.at("updatedByWorkspaceUserId")},
                 {"facetDefinitionId", defId},
                 {"resolvedAt", record.at("updatedAt")},
                 {"sourceChecksum", nullptr},
                 {"targetObjectId", recordId},
                 {"targetObjectType", objectType}};
  for (auto key :
       {"valueBoolean", "valueDate", "valueDateTime", "valueJson", "valueNumber", "valueText", "valueTextArray"})
    v[key] = nullptr;
  v[facets::valueKeyOf(def)] = record.at(text(def, "columnName"));
  return v;
}

// facetValues of a whole page: the definitions and the stored values read once
// for all rows rather than once per row.
void attachFacetValues(Call& c, const std::string& objectType, std::vector<json::object>& rows) {
  std::vector<json::object> columns;
  for (auto& def : c.app.records.list(c.workspaceId(), "facetDefinition", "targetObjectType", objectType))
    if (text(def, "storage") == "static_field") columns.push_back(std::move(def));
  std::vector<std::string> ids;
  for (auto& row : rows) ids.push_back(text(row, "id"));
  auto stored = store::valuesOfRecords(c.app.db, c.workspaceId(), objectType, ids);
  for (auto& row : rows) {
    json::array values;
    for (auto& def : columns) {
      auto* column = row.if_contains(text(def, "columnName"));
      if (column && !column->is_null()) values.push_back(columnValue(def, row, objectType));
    }
    if (auto it = stored.find(text(row, "id")); it != stored.end())
      for (auto& v : it->second) values.push_back(std::move(v));
    row["facetValues"] = std::move(values);
  }
}

std::optional<std::string> cursorParam(const http::Request& req, std::string_view name) {
  auto v = req.queryParam(name);
  if (!v || v->empty()) return std::nullopt;
  return v;
}

// Narrows a list by what its request names besides filters; answers false when
// nothing can match, and the list is then empty without being read.
using ListScope = std::function<bool(Call&, store::ListQuery&)>;

void addList(Routes& r, const std::string& path, const std::string& objectType, ListScope scope = {}) {
  r.add("GET", path, Access::Workspace, [objectType, scope](Call& c) {
    auto q = listQuery(c, objectType);
    store::PageRequest req{cursorParam(c.req, "after"), cursorParam(c.req, "before"),
                           static_cast<int>(queryInt(c.req, "limit", 25, 1, 200))};
    store::ListPage page;
    if (!scope || scope(c, q))
      page = store::listPage(c.app.db, q, req);
    else
      store::checkQuery(q);
    attachFacetValues(c, objectType, page.items);
    json::array items;
    for (auto& row : page.items) items.push_back(std::move(row));
    auto cursor = [](const std::optional<std::string>& v) { return v ? json::value(*v) : json::value(nullptr); };
    json::object pageInfo{{"after", cursor(page.after)},
                          {"before", cursor(page.before)},
                          {"hasNextPage", page.hasNextPage},
                          {"hasPreviousPage", page.hasPreviousPage}};
    return http::Response::json(200, json::object{{"items", std::move(items)}, {"pageInfo", std::move(pageInfo)}});
  });

  r.add("GET", path + "/count", Access::Workspace, [objectType, scope](Call& c) {
    auto q = listQuery(c, objectType);
    int64_t count = 0;
    if (!scope || scope(c, q))
      count = store::countRecords(c.app.db, q);
    else
      store::checkQuery(q);
    return http::Response::json(200, json::object{{"count", count}});
  });
}

}  // namespace

// Registered before the single-record routes, so "/contacts/count" is not read as a contact id.
void addRecordListRoutes(Routes& r) {
  addList(r, "/contacts", "contact");
  addList(r, "/opportunities", "opportunity", [](Call& c, store::ListQuery& q) {
    auto pipeline = c.req.queryParam("pipelineId");
    if (!pipeline || pipeline->empty()) return true;
    return opportunities::scopeToPipeline(c.app.records, c.workspaceId(), *pipeline, q);
  });
}

}  // namespace tsr::api
