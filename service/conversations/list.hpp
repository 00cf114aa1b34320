#pragma once
// One page of an inbox's or an outbound's conversations, read in one statement:
// each conversation with its contact and its last message joined in, in list
// order (the latest message first, a conversation without messages by its
// creation, then by id), so a page costs the same in a large inbox as in a small one.
#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/db.hpp"

namespace tsr::conversations {

enum class ListOwner { Inbox, Outbound };

struct ListRequest {
  std::string workspaceId;
  ListOwner owner = ListOwner::Inbox;
  std::string ownerId;
  // Any of these values when not empty; none of the excluded ones. A conversation
  // without a sentiment is never "any of" a sentiment and always "none of" them.
  std::vector<std::string> sentiments, statuses;
  std::vector<std::string> excludedSentiments, excludedStatuses;
  std::optional<std::string> conversationId;  // just this one, if it belongs to the owner
  // Where the page starts: after the item with this sort key (lastMessageAt, else createdAt) and id.
  std::optional<std::string> beforeKey, beforeId;
  int64_t limit = 25;
};

// The conversations' rows, each with `contact` (the live contact's row, without
// field values) when there is one and `lastMessage` (id, channelType, preview,
// messageAt, role) when there is one.
std::vector<boost::json::object> readList(store::Db& db, const ListRequest& request);

// The SQL plan of readList, for tests that check that a page stops early.
std::vector<std::string> explainList(store::Db& db, const ListRequest& request);

}  // namespace tsr::conversations
