#pragma once
#include <boost/json.hpp>
#include <string>

#include "api/app.hpp"

namespace tsr::demo {

// Creates the demo accounts and "Demo Workspace" with its records, once.
void seed(api::App& app);
// Makes one piece of activity happen in a workspace; answers the ids written.
boost::json::object simulate(api::App& app, const std::string& kind, const std::string& workspaceId);

}  // namespace tsr::demo
