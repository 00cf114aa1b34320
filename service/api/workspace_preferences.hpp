#pragma once
// The keys of the preference documents that the service checks before storing,
// and how a user's own preferences are laid over the workspace defaults.
#include <boost/json.hpp>
#include <string>
#include <string_view>

namespace tsr::api {

enum class PreferenceDocument { WorkspaceDefaults, User };

// Checks every key of a change and returns it ready to merge (texts trimmed);
// throws ApiError(400) naming the first key whose value is refused.
boost::json::object checkPreferenceChanges(const boost::json::object& changes, PreferenceDocument into);

// The stored keys with the changes applied; a null value removes the key.
// Throws ApiError(400) when the result would outgrow the document limit.
boost::json::object mergePreferences(boost::json::object stored, const boost::json::object& changes);

// The user's own keys over the workspace defaults.
boost::json::object effectivePreferences(const boost::json::object& defaults, const boost::json::object& own);

// Whether a name is a time zone of the system's time zone database.
bool knownTimeZone(std::string_view name);

}  // namespace tsr::api
