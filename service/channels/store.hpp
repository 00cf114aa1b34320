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

// The form an entry is matched in: an e-mail address in normal form and
// lower-cased whole (a block list errs on the side of blocking), a phone number
// in E.164 with national forms read in `country`. Throws ApiError(400) with the
// reason when the text is neither.
std::string blockKey(std::string_view channelType, std::string_view raw, std::string_view country);
// "email" or "phone"; throws ApiError(400) otherwise.
std::string checkChannelType(std::string_view channelType);

// Adds an entry; ApiError(409) when the workspace already blocks that address in any spelling.
// `country` reads national numbers; an international one needs none.
Suppression addSuppression(store::Db& db, const std::string& workspaceId, const std::string& channelType,
                           const std::string& identifier, const std::string& reason, std::string_view country = "US");
// The workspace's entries, newest first; `search` keeps identifiers that hold it, ignoring case.
std::vector<Suppression> listSuppressions(store::Db& db, const std::string& workspaceId,
                                          const std::optional<std::string>& channelType, const std::string& search);
// False when the workspace has no such entry.
bool removeSuppression(store::Db& db, const std::string& workspaceId, const std::string& id);

// What a send to an address may do. Every message the service sends asks
// first and sends only to `address`, the normal form; an address that has
// none is never sent to.
struct Recipient {
  enum class Verdict { Send, Blocked, Unusable } verdict;
  std::string address;  // the normal form (Send and Blocked)
  std::string problem;  // why there is none (Unusable)
};
// `channelType` is "email" or "phone"; national numbers are read in `country`.
Recipient checkRecipient(store::Db& db, const std::string& workspaceId, std::string_view channelType,
                         std::string_view address, std::string_view country);

}  // namespace tsr::channels
