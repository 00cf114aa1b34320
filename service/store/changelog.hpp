#pragma once
// Reading the change log: sync pages from a cursor, and snapshot pages that
// walk the record tables in a fixed order.
#include <cstdint>
#include <string>
#include <vector>

#include "store/db.hpp"

namespace tsr::store {

struct SyncEntry {
  int64_t id;  // change-log position; 0 in snapshot pages
  std::string table;
  std::string operation;
  std::string rowId;
  int64_t syncVersion;
  std::string dataJson;  // JSON text of the row, or "null"
};

struct SyncPage {
  std::vector<SyncEntry> entries;
  bool hasMore = false;
  int64_t cursor = 0;
};

struct SnapshotPage {
  std::vector<SyncEntry> entries;
  bool hasMore = false;
  int64_t cursor = 0;
  int64_t nextTableIndex = 0;
  int64_t nextRowOffset = 0;
};

// Newest change-log position of the workspace (0 when it has none).
int64_t logHead(Db& db, const std::string& workspaceId);
// Newest position of the whole log; cursors beyond it are unknown.
int64_t globalLogHead(Db& db);
// Entries after `cursor`, at most `limit`. Throws ApiError(400) for a cursor the log never issued.
SyncPage readSyncPage(Db& db, const std::string& workspaceId, int64_t cursor, int limit);
// Up to `limit` rows starting at (tableIndex, rowOffset), where rowOffset is the
// position after the last row already sent from that table (0 at its start);
// `cursor` is echoed in the page.
SnapshotPage readSnapshotPage(Db& db, const std::string& workspaceId, int64_t tableIndex, int64_t rowOffset, int limit,
                              int64_t cursor);
size_t snapshotTableCount();
// Page bodies are assembled as text: row data is already JSON in the log.
std::string toJson(const SyncPage& page);
std::string toJson(const SnapshotPage& page);

}  // namespace tsr::store
