/*
 * Builds the API port's routing table on the first call by letting each resource file's add
 * function register its routes into one Routes object, then returns that same table on every later
 * call.
 */
#include "api/app.hpp"

namespace tsr::api {

// The API port's routing table: each resource file adds its own routes.
const Routes& apiRoutes() {
  // A function-local static set by an immediately called lambda is initialised once, and C++ runs
  // that initialisation only once even when threads reach it together.
  static const Routes routes = [] {
    Routes r;
    addHealthRoutes(r);
    addAuthRoutes(r);
    addOrganizationRoutes(r);
    addSyncRoutes(r);
    addRealtimeRoutes(r);
    addWaitlistRoutes(r);
    addReleaseRoutes(r);
    addDevRoutes(r);
    addWorkspaceRoutes(r);
    addViewRoutes(r);
    addRecordListRoutes(r);
    addFacetRoutes(r);
    addContactRoutes(r);
    addOpportunityRoutes(r);
    addAgentRoutes(r);
    addKnowledgeBaseRoutes(r);
    addChannelRoutes(r);
    addSuppressionRoutes(r);
    addOutboundStatsRoutes(r);
    addInboxRoutes(r);
    addOutboundRoutes(r);
    addAppointmentTypeRoutes(r);
    addAvailabilityRoutes(r);
    addAppointmentRoutes(r);
    addBookingRoutes(r);
    addActivityRoutes(r);
    addNoteRoutes(r);
    addNotificationRoutes(r);
    addConversationRoutes(r);
    addRecordingRoutes(r);
    addImportRoutes(r);
    addTaskRoutes(r);
    addTaskSuggestionRoutes(r);
    return r;
  }();
  return routes;
}

}  // namespace tsr::api
