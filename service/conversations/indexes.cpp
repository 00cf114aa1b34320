#include "conversations/indexes.hpp"

namespace tsr::conversations {

void createIndexes(store::Db& db) {
  // The list orders by the latest message, or the creation for a conversation
  // without one, then by id: the same expression here lets a page stop early.
  db.exec(
      "CREATE INDEX IF NOT EXISTS \"conversations_inbox_list_idx\" ON \"conversations\" (\"workspaceId\", "
      "\"inboxId\", COALESCE(\"lastMessageAt\", \"createdAt\") DESC, \"id\" DESC) WHERE \"deletedAt\" IS NULL");
  db.exec(
      "CREATE INDEX IF NOT EXISTS \"conversations_outbound_list_idx\" ON \"conversations\" (\"workspaceId\", "
      "\"outboundId\", COALESCE(\"lastMessageAt\", \"createdAt\") DESC, \"id\" DESC) WHERE \"deletedAt\" IS NULL");
  db.exec(
      "CREATE INDEX IF NOT EXISTS \"conversation_messages_latest_idx\" ON \"conversation_messages\" "
      "(\"workspaceId\", \"conversationId\", \"messageAt\" DESC, \"sequence\" DESC) WHERE \"deletedAt\" IS NULL");
}

}  // namespace tsr::conversations
