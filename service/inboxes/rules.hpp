#pragma once
// What an inbox's settings may hold, checked before anything is written.
#include <boost/json.hpp>
#include <string>
#include <string_view>

namespace tsr::inboxes {

bool isIconColor(std::string_view v);
bool isIconName(std::string_view v);
bool isAssignmentStrategy(std::string_view v);
bool isChannelPreference(std::string_view v);
bool isMemberRole(std::string_view v);
// "+" then 7 to 15 digits, the first not 0.
bool isE164(std::string_view v);

// A business-hours object: null, or {"schedule": [{day 0-6, start "HH:MM", end "HH:MM"}]}.
// Answers the value to store (null stays null); throws a 400 ApiError otherwise.
boost::json::value checkBusinessHours(const boost::json::value& v);

// The name a new inbox gets from the purpose its creator wrote, as a person
// would name it: the subject of its first clause, without the asking ("Answer
// patients' questions about billing and insurance claims" is "Billing and
// insurance"), at most three subjects and 40 characters; "New Inbox" when
// nothing is left.
std::string nameFromPurpose(std::string_view purpose);

// Whether the role of `actor` in an inbox lets it give `role` to another member.
bool mayGrant(std::string_view actorRole, std::string_view role);

}  // namespace tsr::inboxes
