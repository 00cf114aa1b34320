// The figures of outbounds, from their recipients and the touch log.
//
//   GET /outbounds/stats                          totalRecipients, contacted, responded, skipped, meetingsBooked
//   GET /outbounds/{id}/stats                     totalRecipients, contacted, responded, meetingsBooked
//   GET /outbounds/{id}/stats/daily               [{date "YYYY-MM-DD" in the workspace's zone, count}], last year
//   GET /outbounds/{id}/stats/status-breakdown    [{status, count}]
//
// A contact counts as contacted once its first message went out and as
// responded once it answered; a day's count is the distinct contacts the
// outbound's messages reached that day.
#include "core/clock.hpp"
#include "outbounds/stats.hpp"

namespace json = boost::json;

namespace tsr::api {

namespace {

std::string requireOutbound(Call& c) {
  std::string id = c.param("id");
  auto row = c.app.records.get(c.workspaceId(), "outbound", id);
  if (!row || !row->at("deletedAt").is_null()) throw ApiError(404, "Outbound not found");
  return id;
}

}  // namespace

void addOutboundStatsRoutes(Routes& r) {
  r.add("GET", "/outbounds/stats", Access::Workspace,
        [](Call& c) { return http::Response::json(200, outbounds::workspaceStats(c.app, c.workspaceId())); });

  r.add("GET", "/outbounds/:id/stats", Access::Workspace, [](Call& c) {
    auto id = requireOutbound(c);
    return http::Response::json(200, outbounds::outboundStats(c.app, c.workspaceId(), id));
  });

  r.add("GET", "/outbounds/:id/stats/daily", Access::Workspace, [](Call& c) {
    auto id = requireOutbound(c);
    return http::Response::json(200, outbounds::dailyActivity(c.app, c.workspaceId(), id, nowMs()));
  });

  r.add("GET", "/outbounds/:id/stats/status-breakdown", Access::Workspace, [](Call& c) {
    auto id = requireOutbound(c);
    return http::Response::json(200, outbounds::statusBreakdown(c.app, c.workspaceId(), id));
  });
}

}  // namespace tsr::api
