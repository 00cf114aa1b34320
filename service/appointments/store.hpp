#pragma once
// Reads of appointments shared by the members' endpoints and the public
// booking page: payloads with their participants, and members' busy time.
#include <boost/json.hpp>
#include <map>
#include <string>
#include <vector>

#include "api/app.hpp"
#include "appointments/calendar.hpp"

namespace tsr::appointments {

// Live appointments of the workspace overlapping the span, earliest first.
std::vector<boost::json::object> overlapping(api::App& app, const std::string& workspaceId, Span span);

// Each appointment with its `participants`; a contact participant carries `contactName`.
boost::json::array withParticipants(api::App& app, const std::string& workspaceId,
                                    std::vector<boost::json::object> appointments);

struct Block {
  std::string appointmentId, title;
  Span span;
};
// What keeps each member busy within the span: their appointments that are not
// cancelled and not transparent, the one being edited (`excludeId`) left out.
std::map<std::string, std::vector<Block>> busyOf(api::App& app, const std::string& workspaceId,
                                                 const std::vector<std::string>& workspaceUserIds, Span span,
                                                 const std::string& excludeId = {});

}  // namespace tsr::appointments
