#pragma once
// Timed upkeep of the records: archiving periods that end and knowledge
// entries whose expiry passes, in every workspace.
#include <chrono>
#include <cstdint>

#include "api/app.hpp"

namespace tsr::api {

inline constexpr std::chrono::seconds kUpkeepInterval{60};

// One round; answers how many records changed.
int runUpkeep(App& app, int64_t nowMs);
// Runs a round at once and then every interval, on the server's loop.
void startUpkeep(App& app);

}  // namespace tsr::api
