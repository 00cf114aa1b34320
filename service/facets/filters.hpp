#pragma once
// Stored filters ({facetDefinitionId, operator, value}) resolved against the
// workspace's field definitions into the list engine's query: the definition,
// never the filter, decides which column or stored value is compared.
#include <boost/json.hpp>
#include <string>

#include "store/record_query.hpp"
#include "store/records.hpp"

namespace tsr::facets {

inline constexpr size_t kMaxFilters = 50;

// Throws ApiError(400) for a filter that is not an object, an unknown operator,
// a field the record type does not have, or a built-in field that cannot be
// filtered. Operator and value are checked against the field's type when the
// query runs (or by store::checkQuery).
store::ListQuery resolveFilters(store::Records& records, const std::string& workspaceId, const std::string& objectType,
                                const boost::json::array& filters, bool matchAny);

}  // namespace tsr::facets
