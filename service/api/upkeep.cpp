#include "api/upkeep.hpp"

#include "api/knowledge_base.hpp"
#include "channels/archiving.hpp"
#include "core/clock.hpp"

namespace tsr::api {

int runUpkeep(App& app, int64_t now) {
  return channels::sweepArchiving(app, now) + expireKnowledgeEntries(app, "", now);
}

void startUpkeep(App& app) {
  // The next round is queued first, so a round that fails does not end them.
  app.deferred.after(std::chrono::milliseconds(0), "upkeep", [&app] {
    app.deferred.after(kUpkeepInterval, "upkeep", [&app] { startUpkeep(app); });
    runUpkeep(app, nowMs());
  });
}

}  // namespace tsr::api
