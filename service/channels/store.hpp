#pragma once
// What the service keeps about channels beyond the synced records: the rule
// that a number has one owner at a time, and the block list.
#include <boost/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/db.hpp"

namespace tsr::channels {

// The block list's table and the index that lets no two workspaces own one
// number; idempotent, run at start.
void createTables(store::Db& db);

// Statuses in which a number belongs to a workspace.
inline constexpr const char* kOwnedStatuses[] = {"assigned", "archiving"};

// Whether any workspace owns the number now.
bool numberOwned(store::Db& db, const std::string& phoneNumber);

// ---- block list ----

struct Suppression {
  std::string id, workspaceId, channelType, identifier, reason, suppressedAt;
  boost::json::object toJson() const;
};

// The form an address is kept and compared in: e-mail lower-cased, phone
// numbers as "+" and digits. Throws ApiError(400) when it is not one.
std::string normalizeIdentifier(std::string_view channelType, std::string_view raw);
// "email" or "phone"; throws ApiError(400) otherwise.
std::string checkChannelType(std::string_view channelType);

// Adds an entry; ApiError(409) when the workspace already blocks it.
Suppression addSuppression(store::Db& db, const std::string& workspaceId, const std::string& channelType,
                           const std::string& identifier, const std::string& reason);
// The workspace's entries, newest first; `search` keeps identifiers that hold it, ignoring case.
std::vector<Suppression> listSuppressions(store::Db& db, const std::string& workspaceId,
                                          const std::optional<std::string>& channelType, const std::string& search);
// False when the workspace has no such entry.
bool removeSuppression(store::Db& db, const std::string& workspaceId, const std::string& id);

// Whether a send to this address must not happen: every message the service
// sends (replies, campaigns) asks first. An address with "@" is an e-mail
// address, anything else a phone number; one that is neither is not blocked.
bool isBlocked(store::Db& db, const std::string& workspaceId, std::string_view address);

}  // namespace tsr::channels
