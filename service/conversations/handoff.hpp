#pragma once
// Who takes a new conversation of an inbox: the agent, or a person of the
// inbox's team, by the inbox's routing settings. Pure choices over values, so
// the rules are tested without a store; the simulated agent applies them.
#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tsr::conversations {

// A moment of the week in the workspace's zone: 0 = Sunday, minutes since midnight.
struct WeekMoment {
  int weekday = 0;
  int minute = 0;
};

// The moment `ms` falls on in the IANA zone (UTC when the zone is unknown).
WeekMoment weekMomentIn(const std::string& timeZone, int64_t ms);

// Whether the business hours (null, or {"schedule": [{day, start, end}]}) cover the
// moment; no hours or an empty schedule covers every moment, both ends count.
bool withinBusinessHours(const boost::json::value& businessHours, WeekMoment at);

struct Routing {
  int agentTrafficPercent = 100;
  std::string assignmentStrategy = "round_robin";  // round_robin, load_balanced, contact_owner_round_robin
  boost::json::value businessHours;                // null: always open
};

// Whether the agent answers: the traffic share (roll is 0-99, the agent takes
// rolls below its percentage) and the business hours must both let it.
enum class FirstResponder { Agent, PersonByTraffic, PersonOutsideHours };
FirstResponder firstResponder(const Routing& routing, WeekMoment at, int roll);

struct Candidate {
  std::string memberId, workspaceUserId;
  bool canBeAssigned = true, isActive = true;
  int64_t activeConversationCount = 0;
  int64_t weight = 1;
  std::string lastAssignedAt;  // ISO time, empty when never assigned
};

// The inbox member a hand-off goes to, or nullopt when nobody can be assigned.
// Round robin: the one assigned longest ago (never first), in team order on ties.
// First available (load_balanced): the fewest active conversations for its
// weight, then as round robin. Contact owner first: the contact's owner when
// assignable, else round robin.
std::optional<std::string> chooseMember(const std::vector<Candidate>& team, const std::string& strategy,
                                        const std::string& contactOwnerWorkspaceUserId);

}  // namespace tsr::conversations
