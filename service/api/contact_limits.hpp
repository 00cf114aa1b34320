#pragma once
// The workspace's limit on how often one contact may be messaged: the keys of
// the preference defaults that hold it, and the check sends make.
#include <boost/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "api/app.hpp"

namespace tsr::api {

// For globalContactLimitEnabled, globalContactLimit (1 to 100) and
// globalContactLimitFrequency (day, week, month, year, total): the value to
// store, or ApiError(400). nullopt for any other key.
std::optional<boost::json::value> checkContactLimitPreference(std::string_view key, const boost::json::value& v);

struct ContactLimit {
  bool enabled = false;
  int64_t maximum = 3;
  std::string frequency = "month";
};

// The limit as the workspace defaults set it, with the defaults where unset.
ContactLimit contactLimitOf(const boost::json::object& workspaceDefaults);

// The instant from which sends count toward the limit, or 0 for "total".
int64_t contactLimitWindowStart(const std::string& frequency, int64_t nowMs);

// Whether the workspace's limit, when on, forbids messaging the contact again:
// its outbound calls, SMS and e-mail within the period have reached the maximum.
bool contactLimitReached(App& app, const std::string& workspaceId, const std::string& contactId, int64_t nowMs);

}  // namespace tsr::api
