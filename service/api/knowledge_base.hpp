#pragma once
// Knowledge entries: the rules the endpoints and the expiry sweep share.
#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/app.hpp"

namespace tsr::api {

// An expiry date is a calendar day ("2026-03-04"), stored as that day's
// midnight UTC so every reader gets the same day back. An instant is taken as
// its UTC day. null clears it. Throws ApiError(400) for anything else.
std::optional<std::string> parseExpiryDate(const boost::json::value& v);

// An entry applies through its expiry day and is expired once that day has
// ended in every time zone (at UTC-12), so it never stops early for anyone.
bool expiryPassed(std::string_view storedExpiry, int64_t nowMs);

// Marks the live entries whose expiry has passed as "expired", of one workspace
// or (with an empty id) of all; answers how many changed.
int expireKnowledgeEntries(App& app, const std::string& workspaceId, int64_t nowMs);

}  // namespace tsr::api
