#pragma once
// Where a call's recording is served: GET /recordings/{callMessageId} on the API
// port, to signed-in members of the call's workspace only (the audio element
// sends the session cookie).
#include <boost/json.hpp>
#include <optional>
#include <string>

#include "api/app.hpp"

namespace tsr::api {

// The absolute address of the call's recording, or nullopt when the call has none
// this service can play. `details` are the call's service-side details.
std::optional<std::string> recordingUrlOf(Call& c, const std::string& callMessageId,
                                          const boost::json::object& details);

}  // namespace tsr::api
