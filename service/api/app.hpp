#pragma once
// The application object every handler receives, the per-request Call with
// its resolved session and workspace, and the routing table.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auth/accounts.hpp"
#include "auth/outbox.hpp"
#include "core/deferred.hpp"
#include "core/json_util.hpp"
#include "core/settings.hpp"
#include "http/cors.hpp"
#include "http/message.hpp"
#include "http/router.hpp"
#include "realtime/hub.hpp"
#include "store/db.hpp"
#include "store/records.hpp"

namespace tsr::api {

struct App {
  explicit App(Settings settings, const std::string& dbPath = {});
  Settings settings;
  store::Db db;
  auth::Accounts accounts;
  auth::Outbox outbox;
  realtime::Hub hub;
  store::Records records;
  http::CorsPolicy cors;
  // Work handed over by requests to be done a moment later, on the server's loop.
  DeferredWork deferred;
  // Change-log position at which each session started its current snapshot.
  std::map<std::string, int64_t> snapshotStarts;

  // Who each channel signature was issued to, so access can be withdrawn from
  // live connections when a membership or a session ends.
  struct ChannelGrant {
    std::string socketId, channel, userId, sessionId;
  };
  std::vector<ChannelGrant> channelGrants;
  // Brings the built-in records of every workspace up to date; run at start.
  void upgradeWorkspaces();

  void recordGrant(ChannelGrant g);
  void withdrawGrants(const std::function<bool(const ChannelGrant&)>& match);
};

// Who may call a route.
enum class Access {
  Public,     // anyone
  SignedIn,   // a valid session
  Workspace,  // a session whose active workspace has the user as a member
  Admin,      // a platform operator (user role "admin")
};

class Call {
 public:
  Call(App& app, const http::Request& req, http::PathParams params) : app(app), req(req), params(std::move(params)) {}
  App& app;
  const http::Request& req;
  http::PathParams params;
  std::vector<std::pair<std::string, std::string>> setCookies;  // Set-Cookie values to send

  std::string param(std::string_view name) const;
  Fields body() const { return Fields::parse(req.body); }

  // Resolved on demand; each throws a 401/403 ApiError when not satisfied.
  const auth::Session& session();
  const auth::User& user();
  std::optional<auth::Session> optionalSession();
  const std::string& workspaceId();              // active workspace with membership checked
  const auth::Member& member();                  // membership in the active workspace
  std::optional<std::string> workspaceUserId();  // the user's workspace user record, if any
  store::Actor actor();

 private:
  bool sessionLoaded_ = false;
  std::optional<auth::Session> session_;
  std::optional<auth::User> user_;
  std::optional<auth::Member> member_;
  std::string workspaceId_;
};

using Handler = std::function<http::Response(Call&)>;

struct Route {
  std::string method;
  http::PathPattern pattern;
  Access access;
  Handler handler;
};

class Routes {
 public:
  void add(std::string method, std::string_view pattern, Access access, Handler h);
  // Finds the route, checks access, runs it, turns errors into answers.
  http::Response dispatch(App& app, const http::Request& req) const;

 private:
  std::vector<Route> routes_;
};

// Each resource file contributes its routes through one of these.
void addHealthRoutes(Routes& r);
void addAuthRoutes(Routes& r);
void addOrganizationRoutes(Routes& r);
void addSyncRoutes(Routes& r);
void addRealtimeRoutes(Routes& r);
void addWaitlistRoutes(Routes& r);
void addReleaseRoutes(Routes& r);
void addDevRoutes(Routes& r);
void addWorkspaceRoutes(Routes& r);
void addViewRoutes(Routes& r);
void addRecordListRoutes(Routes& r);
void addFacetRoutes(Routes& r);
void addContactRoutes(Routes& r);
void addOpportunityRoutes(Routes& r);
void addAgentRoutes(Routes& r);
void addKnowledgeBaseRoutes(Routes& r);
void addChannelRoutes(Routes& r);
void addSuppressionRoutes(Routes& r);
void addOutboundStatsRoutes(Routes& r);
void addInboxRoutes(Routes& r);
void addOutboundRoutes(Routes& r);
void addAppointmentTypeRoutes(Routes& r);
void addAvailabilityRoutes(Routes& r);
void addAppointmentRoutes(Routes& r);
void addBookingRoutes(Routes& r);
void addActivityRoutes(Routes& r);
void addNoteRoutes(Routes& r);
void addNotificationRoutes(Routes& r);
void addConversationRoutes(Routes& r);
void addRecordingRoutes(Routes& r);
void addImportRoutes(Routes& r);

// Routes whose request body is an uploaded file: it may be as large as
// limits::kUploadBytes allows and reaches the handler written to a file
// (Request::bodyFile) rather than held in memory.
bool takesUpload(std::string_view method, std::string_view path);
// The answer to an upload refused by its head alone (no session, no workspace,
// a foreign origin), so that nothing of its body is written; none when it may go on.
std::optional<http::Response> refuseUpload(App& app, const http::Request& head);
void addTaskRoutes(Routes& r);
void addTaskSuggestionRoutes(Routes& r);

// The full routing table of the API port.
const Routes& apiRoutes();
// Entry point of the API port (CORS, refusal of foreign origins, dispatch).
http::Response handleApi(App& app, const http::Request& req);

// Parses a non-negative whole number from a query parameter; 400 otherwise.
int64_t queryInt(const http::Request& req, std::string_view name, int64_t fallback, int64_t min, int64_t max);

}  // namespace tsr::api
