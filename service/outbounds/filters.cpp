/*
 * Checks an outbound's contactFilters document sent by a client and reads a stored one into a
 * contact query. checkContactFilters refuses unknown keys and bad types and sets logic and mode to
 * their defaults. It keeps only facetDefinitionId, operator and value of each filter, then
 * resolves them once to prove they fit. contactQueryOf later resolves the stored form through the
 * same facets::resolveFilters and store::checkQuery.
 */
#include "outbounds/filters.hpp"

#include "core/limits.hpp"
#include "facets/filters.hpp"

namespace json = boost::json;

namespace tsr::outbounds {

namespace {

std::string text(const json::object& row, std::string_view key) {
  auto* v = row.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

[[noreturn]] void refuse(const std::string& why) { throw ApiError(400, "contactFilters " + why, "INVALID_FILTER"); }

// The static empty array lets a reference be returned when filters is missing or not an array.
const json::array& filtersOf(const json::object& doc) {
  static const json::array none;
  auto* f = doc.if_contains("filters");
  return f && f->is_array() ? f->as_array() : none;
}

}  // namespace

std::optional<store::ListQuery> contactQueryOf(api::App& app, const std::string& workspaceId,
                                               const json::value& contactFilters) {
  // A non-object document or an empty filters list gives nullopt, so no query is built.
  if (!contactFilters.is_object()) return std::nullopt;
  const auto& doc = contactFilters.as_object();
  const auto& filters = filtersOf(doc);
  if (filters.empty()) return std::nullopt;
  // Any logic other than "or", a missing one included, joins the filters with "and".
  auto q = facets::resolveFilters(app.records, workspaceId, "contact", filters, text(doc, "logic") == "or");
  store::checkQuery(q);
  return q;
}

json::value checkContactFilters(api::App& app, const std::string& workspaceId, const json::value& v) {
  if (v.is_null()) return nullptr;
  if (!v.is_object()) refuse("must be an object with filters, logic and mode, or null");
  const auto& doc = v.as_object();
  // Unknown keys are refused before any value is read.
  for (auto& [key, _] : doc)
    if (key != "prompt" && key != "filters" && key != "logic" && key != "mode")
      refuse("holds only prompt, filters, logic and mode, not \"" + std::string(key) + "\"");
  json::object out;
  if (auto* p = doc.if_contains("prompt"); p && !p->is_null()) {
    if (!p->is_string()) refuse("prompt must be text");
    // The prompt is trimmed before its length is checked against kNote.
    std::string prompt = trim(p->as_string());
    limits::checkText(prompt, limits::kNote, "contactFilters prompt");
    out["prompt"] = prompt;
  }
  auto* filters = doc.if_contains("filters");
  if (!filters || !filters->is_array()) refuse("needs a filters list");
  if (filters->as_array().size() > facets::kMaxFilters)
    refuse("holds at most " + std::to_string(facets::kMaxFilters) + " filters");
  std::string logic = "and", mode = "prompt";
  if (auto* l = doc.if_contains("logic"); l && !l->is_null()) {
    if (!l->is_string() || (l->as_string() != "and" && l->as_string() != "or")) refuse("logic must be and or or");
    logic = l->as_string();
  }
  if (auto* m = doc.if_contains("mode"); m && !m->is_null()) {
    if (!m->is_string() || (m->as_string() != "prompt" && m->as_string() != "manual"))
      refuse("mode must be prompt or manual");
    mode = m->as_string();
  }
  json::array kept;
  for (auto& item : filters->as_array()) {
    if (!item.is_object()) refuse("filters must be objects with facetDefinitionId, operator and value");
    const auto& f = item.as_object();
    // An archived field still answers the contact list, but a new target is set only on live ones.
    auto id = text(f, "facetDefinitionId");
    auto def = app.records.get(workspaceId, "facetDefinition", id);
    if (!def || !def->at("deletedAt").is_null() || text(*def, "targetObjectType") != "contact" ||
        text(*def, "status") == "archived")
      refuse("names a field that is not a contact field of this workspace: \"" + id + "\"");
    // Operator and value are copied as sent, null when absent; only the resolve step below checks
    // them.
    json::object stored{{"facetDefinitionId", id}, {"operator", f.contains("operator") ? f.at("operator") : nullptr}};
    stored["value"] = f.contains("value") ? f.at("value") : json::value(nullptr);
    kept.push_back(std::move(stored));
  }
  try {
    auto q = facets::resolveFilters(app.records, workspaceId, "contact", filters->as_array(), logic == "or");
    store::checkQuery(q);
  } catch (const ApiError& e) {
    // The resolver's message gets the "contactFilters: " prefix and keeps its code.
    throw ApiError(400, std::string("contactFilters: ") + e.what(), e.code);
  }
  out["filters"] = std::move(kept);
  out["logic"] = logic;
  out["mode"] = mode;
  return out;
}

}  // namespace tsr::outbounds
