#pragma once
// Who holds a number or an address: an inbox receiver or an outbound sender
// keeps it from the moment it is added until it is archived, so no two of them
// ever send from or listen on the same one.
#include <optional>
#include <string>

#include "store/records.hpp"

namespace tsr::channels {

// Refuses, with a 400 or 409 whose message the dialogs show, a number that is
// not the workspace's to give: unknown, not assigned, reserved for appointment
// reminders, or held by an inbox receiver or an outbound sender.
void checkNumberFree(store::Records& records, const std::string& workspaceId, const std::string& numberId);

// "outbound" or "inbox" when one of them holds the (lower-cased) address, else nullopt.
std::optional<std::string> addressHolder(store::Records& records, const std::string& workspaceId,
                                         const std::string& address);

}  // namespace tsr::channels
