#pragma once
// The figures of outbounds, computed from their recipients and the touch log
// with aggregate statements over indexes that hold every column they read, so
// an outbound of 100,000 recipients answers about as fast as one of 100.
#include <boost/json.hpp>
#include <cstdint>
#include <string>

#include "api/app.hpp"

namespace tsr::outbounds {

// The workspace's IANA time zone (its default "America/Toronto" when none is set).
std::string workspaceTimeZone(api::App& app, const std::string& workspaceId);
// How far the zone's wall clock is ahead of UTC at the moment (whole minutes).
int64_t zoneOffsetMs(const std::string& timeZone, int64_t ms);
// The year-month-day the moment falls on in the zone.
std::string localDateKey(const std::string& timeZone, int64_t ms);

// {totalRecipients, contacted, responded, skipped, meetingsBooked} over every outbound of the workspace.
boost::json::object workspaceStats(api::App& app, const std::string& workspaceId);
// {totalRecipients, contacted, responded, meetingsBooked} of one outbound.
boost::json::object outboundStats(api::App& app, const std::string& workspaceId, const std::string& outboundId);
// [{date, count}]: for each day of the last year (in the workspace's zone) on
// which the outbound reached anyone, how many distinct contacts it reached.
boost::json::array dailyActivity(api::App& app, const std::string& workspaceId, const std::string& outboundId,
                                 int64_t nowMs);
// [{status, count}] of the outbound's recipients, one item per status they are in.
boost::json::array statusBreakdown(api::App& app, const std::string& workspaceId, const std::string& outboundId);

}  // namespace tsr::outbounds
