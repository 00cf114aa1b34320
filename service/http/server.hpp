#pragma once
#include "api/app.hpp"
#include "http/static_files.hpp"

namespace tsr::http {

// Serves the hosted copy on the app port and the API plus the real-time
// channel on the API port, both on 127.0.0.1, until SIGTERM or SIGINT.
void runServer(api::App& app, const StaticSite& site);

}  // namespace tsr::http
