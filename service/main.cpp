// tessarind-service: the local stand-in for the hosted service.
#include <iostream>

#include "api/app.hpp"
#include "api/conversations.hpp"
#include "api/upkeep.hpp"
#include "contacts/summary.hpp"
#include "demo/demo.hpp"
#include "http/server.hpp"
#include "imports/job.hpp"
#include "outbounds/runner.hpp"
#include "tasks/reminders.hpp"

int main(int argc, char** argv) {
  tsr::Settings settings;
  try {
    settings = tsr::parseCommandLine(argc, argv);
  } catch (const std::invalid_argument& e) {
    // An invalid_argument with an empty message prints only the usage; a bad command line exits
    // with 2, a later failure with 1.
    if (*e.what()) std::cerr << e.what() << "\n";
    std::cerr << tsr::usage();
    return 2;
  }
  try {
    // Both run before App is built from the same settings.
    tsr::protectDataFolder(settings.dataDir);
    tsr::loadOrCreateSecrets(settings);
    tsr::api::App app(settings);
    app.upgradeWorkspaces();
    // Seeding runs only with the demo flag, and only after the workspaces are upgraded.
    if (settings.demo) tsr::demo::seed(app);
    // Queued work from the last run is picked up again before the HTTP server starts taking
    // requests.
    tsr::contacts::resumeQueuedSummaries(app.db, app.records, app.deferred, app.accounts.organizationIds());
    tsr::api::startUpkeep(app);
    tsr::tasks::resumeReminders(app);
    tsr::api::resumeReplyDeliveries(app);
    tsr::imports::resumeJobs(app);
    if (settings.demo && settings.dev) tsr::demo::startLiveActivity(app);
    tsr::outbounds::startRunner(app, tsr::demo::runnerOptions(app));
    tsr::http::StaticSite site(settings.uiDir);
    // Returns when the server stops; an exception from startup or serving is caught below.
    tsr::http::runServer(app, site);
    std::cout << "[service] stopped" << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "tessarind-service: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
