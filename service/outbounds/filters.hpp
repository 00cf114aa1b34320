#pragma once
// Which contacts an outbound targets: its stored `contactFilters` document
// ({prompt?, filters: [{facetDefinitionId, operator, value}], logic "and" | "or",
// mode "prompt" | "manual"}) read into the same query the contact list runs, so
// the runner selects exactly the contacts the settings page counts.
#include <boost/json.hpp>
#include <optional>
#include <string>

#include "api/app.hpp"
#include "store/record_query.hpp"

namespace tsr::outbounds {

// The contacts the document selects, or nullopt when it selects none (null, or
// no filters: an outbound without a target reaches nobody, never everyone).
// Throws ApiError(400) when a stored filter no longer resolves (its field was
// deleted) or its value no longer fits its field's type.
std::optional<store::ListQuery> contactQueryOf(api::App& app, const std::string& workspaceId,
                                               const boost::json::value& contactFilters);

// A document sent by a client, checked whole: the value to store (null stays
// null; logic defaults to "and", mode to "prompt"). Each filter must name a live
// contact field of the workspace and use an operator and value its type takes.
// Throws ApiError(400) with a message that begins "contactFilters".
boost::json::value checkContactFilters(api::App& app, const std::string& workspaceId, const boost::json::value& v);

}  // namespace tsr::outbounds
