/*
 * Turns a JSON array of stored filters into a store::ListQuery for one workspace and object type.
 * Each filter is shape-checked, its operator parsed, and its facetDefinitionId looked up among
 * that object type's facetDefinition records. The definition alone decides what is compared: a
 * record column for static fields, or the value key its data type maps to.
 */
#include "facets/filters.hpp"

#include <algorithm>

#include "core/json_util.hpp"
#include "facets/types.hpp"

namespace json = boost::json;

namespace tsr::facets {

namespace {

// An absent or non-string entry reads as an empty string instead of throwing.
std::string text(const json::object& row, std::string_view key) {
  auto* v = row.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

}  // namespace

store::ListQuery resolveFilters(store::Records& records, const std::string& workspaceId, const std::string& objectType,
                                const json::array& filters, bool matchAny) {
  store::ListQuery q{workspaceId, objectType, {}, matchAny};
  // An empty list returns a query with no conditions without reading any definitions.
  if (filters.empty()) return q;
  if (filters.size() > kMaxFilters) throw ApiError(400, "At most " + std::to_string(kMaxFilters) + " filters");
  // Definitions are read once per call and only for this object type, so an id belonging to
  // another object type is reported as unknown.
  auto definitions = records.list(workspaceId, "facetDefinition", "targetObjectType", objectType);
  for (auto& item : filters) {
    if (!item.is_object()) throw ApiError(400, "Each filter must be an object");
    Fields f(item.as_object());
    std::string id = f.requireString("facetDefinitionId", 200);
    std::string opText = f.requireString("operator", 10);
    const json::value* value = f.optValue("value");
    f.finish();
    auto op = store::parseFilterOp(opText);
    if (!op) throw ApiError(400, "Unknown filter operator \"" + opText + "\"", "INVALID_FILTER");
    // Linear search per filter, bounded by kMaxFilters filters.
    auto def = std::find_if(definitions.begin(), definitions.end(), [&](auto& d) { return text(d, "id") == id; });
    if (def == definitions.end()) throw ApiError(400, "Unknown filter field \"" + id + "\"", "UNKNOWN_FILTER_FIELD");
    store::ListField field{id, labelOf(*def), text(*def, "dataType"), "", ""};
    // Any storage value other than "static_field" is treated as a stored value, compared under the
    // key its data type maps to.
    if (text(*def, "storage") == "static_field") {
      field.recordColumn = text(*def, "columnName");
      if (!store::filterableColumn(objectType, field.recordColumn))
        throw ApiError(400, "The field \"" + field.label + "\" cannot be filtered", "INVALID_FILTER");
    } else {
      field.valueColumn = std::string(valueKeyOf(*def));
    }
    // A filter without a value gets JSON null.
    q.conditions.push_back({std::move(field), *op, value ? *value : json::value(nullptr)});
  }
  return q;
}

}  // namespace tsr::facets
