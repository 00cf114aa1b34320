#pragma once
// What an outbound's settings may hold and who may change them, checked before
// anything is written. Pure functions: callers look up the records.
#include <boost/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/json_util.hpp"

namespace tsr::outbounds {

bool isAutoAdd(std::string_view v);             // none, daily, weekly
bool isAssignmentStrategy(std::string_view v);  // round_robin, contact_owner_round_robin

// {maxTouches 1-50, period day | week | month}, or null. Answers the value to
// store; throws ApiError(400) naming cadence otherwise.
boost::json::value checkCadence(const boost::json::value& v);

// An ISO-8601 instant with its zone, or null; answers it in the stored form.
boost::json::value checkScheduledAt(const boost::json::value& v);

// The sending address of an e-mail sender: a prefix of letters, digits, dots,
// underscores and hyphens, "@", and the domain. Answers it with the domain
// lower-cased and the prefix as typed; throws ApiError(400) "Invalid email
// prefix" (or naming fromEmail when the domain differs).
std::string checkSenderAddress(std::string_view fromEmail, std::string_view domain);

// The name a new outbound gets from its goal: whom it reaches, as a person would
// label the campaign ("Follow up with customers whose leases are expiring in the
// next 90 days to schedule a test drive" is "Leases expiring in the next 90
// days"), at most 40 characters and never empty.
std::string nameFromGoal(std::string_view goal);

// Who is asking, as far as an outbound's rules care.
struct Caller {
  bool creator = false;       // created the outbound
  bool owner = false;         // an outbound member with role "owner"
  std::string workspaceRole;  // owner, admin or member
};

// Why the caller may not change the outbound's settings or senders now, or
// nullopt when it may: only the creator, and only while it is a draft.
std::optional<ApiError> settingsRefusal(std::string_view status, const Caller& caller);
// Publishing, unpublishing, archiving and unarchiving: the creator, an owner
// member, or a workspace owner or admin.
bool mayChangeStatus(const Caller& caller);
// Adding and removing members: owner members only.
bool mayManageMembers(const Caller& caller);

}  // namespace tsr::outbounds
