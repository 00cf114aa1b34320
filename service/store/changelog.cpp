/*
 * Serves clients' incremental sync and initial snapshot reads. readSyncPage pages through one
 * workspace's change_log rows after a cursor, while readSnapshotPage walks the record tables in
 * snapshot order and resumes at the (table index, rowid) position the previous page returned. Both
 * cap a page by row count and by the summed size of the rows' JSON text. Both render through
 * toJson, which splices the stored row text in as it is instead of reparsing it. Every cached
 * statement is reset once it has been read, so the next caller finds it free.
 */
#include "store/changelog.hpp"

#include <boost/json.hpp>

#include "core/json_util.hpp"
#include "store/tables.hpp"

namespace json = boost::json;

namespace tsr::store {

// A page stops early once its rows add up to this much: large documents must
// not turn one page into tens of megabytes that hold up every other request.
static constexpr size_t kPageBytes = 4 * 1024 * 1024;

// MAX over a workspace with no entries yields NULL, which is reported as 0.
int64_t logHead(Db& db, const std::string& ws) {
  auto& s = db.prepare("SELECT MAX(id) FROM change_log WHERE workspaceId = ?").bindAll(ws);
  s.step();
  int64_t v = s.isNull(0) ? 0 : s.getInt(0);
  s.reset();
  return v;
}

int64_t globalLogHead(Db& db) {
  // Reads the AUTOINCREMENT counter, which spans every workspace and keeps the highest id ever
  // issued; no row there means nothing was ever logged.
  auto& s = db.prepare("SELECT seq FROM sqlite_sequence WHERE name = 'change_log'");
  int64_t v = s.step() ? s.getInt(0) : 0;
  s.reset();
  return v;
}

SyncPage readSyncPage(Db& db, const std::string& ws, int64_t cursor, int limit) {
  // Any position from 0 to the global head is accepted, even one beyond this workspace's own last
  // entry; only negative or never-issued positions are refused.
  if (cursor < 0 || cursor > globalLogHead(db)) throw ApiError(400, "Unknown cursor");
  SyncPage page;
  page.cursor = cursor;
  auto& s = db.prepare(
                  "SELECT id, entity, operation, rowId, syncVersion, data FROM change_log WHERE workspaceId = ? AND "
                  "id > ? ORDER BY id LIMIT ?")
                .bindAll(ws, cursor, int64_t(limit) + 1);
  size_t bytes = 0;
  while (s.step()) {
    // The checks run before a row is added, so a page holds at least one entry and may pass
    // kPageBytes by its last row. With limit 100, the 101st row sets hasMore; with a 5 MB first
    // row, that row is sent and the second sets hasMore.
    if (static_cast<int>(page.entries.size()) == limit || bytes >= kPageBytes) {
      page.hasMore = true;
      break;
    }
    page.entries.push_back({s.getInt(0), s.getText(1), s.getText(2), s.getText(3), s.getInt(4), s.getText(5)});
    bytes += page.entries.back().dataJson.size();
  }
  s.reset();
  // An empty page echoes the given cursor, so the client resumes from the same place.
  if (!page.entries.empty()) page.cursor = page.entries.back().id;
  return page;
}

size_t snapshotTableCount() { return tables().snapshotOrder().size(); }

// Probes for any row at or after the position: past afterRowid in the first table, from rowid 0 in
// later ones, stopping at the first hit.
static bool rowsFrom(Db& db, const std::string& ws, size_t tableIndex, int64_t afterRowid) {
  auto& order = tables().snapshotOrder();
  for (size_t i = tableIndex; i < order.size(); ++i) {
    auto& s = db.prepare("SELECT 1 FROM " + sqlQuote(order[i]->def->table) +
                         " WHERE \"workspaceId\" = ? AND rowid > ? LIMIT 1")
                  .bindAll(ws, i == tableIndex ? afterRowid : int64_t(0));
    bool any = s.step();
    s.reset();
    if (any) return true;
  }
  return false;
}

SnapshotPage readSnapshotPage(Db& db, const std::string& ws, int64_t tableIndex, int64_t rowOffset, int limit,
                              int64_t cursor) {
  auto& order = tables().snapshotOrder();
  // An index equal to the table count is allowed and means the walk is finished: the loop is
  // skipped and an empty page with hasMore false comes back.
  if (tableIndex < 0 || tableIndex > static_cast<int64_t>(order.size())) throw ApiError(400, "Invalid tableIndex");
  if (rowOffset < 0) throw ApiError(400, "Invalid rowOffset");
  SnapshotPage page;
  page.cursor = cursor;
  size_t ti = static_cast<size_t>(tableIndex);
  int64_t ro = rowOffset;
  // Rows are walked in insertion order, and the row position handed to the
  // client is the rowid of the last row sent: the next page seeks straight to
  // it, and rows inserted or changed meanwhile cannot shift anything.
  size_t bytes = 0;
  while (ti < order.size() && static_cast<int>(page.entries.size()) < limit && bytes < kPageBytes) {
    const Table& t = *order[ti];
    // Each table is asked only for the rows the page still lacks.
    int64_t want = limit - static_cast<int64_t>(page.entries.size());
    auto& s = db.prepare("SELECT " + t.selectList + ", rowid FROM " + sqlQuote(t.def->table) +
                         " WHERE \"workspaceId\" = ? AND rowid > ? ORDER BY rowid LIMIT ?")
                  .bindAll(ws, ro, want);
    int64_t got = 0;
    int64_t lastRowid = ro;
    // The rowid is selected after every column, so its position is the column count.
    const int rowidCol = static_cast<int>(t.allColumns.size());
    bool full = false;
    while (s.step()) {
      // The row already stepped is not sent and lastRowid is not advanced, so that row opens the
      // next page.
      if (bytes >= kPageBytes) {
        full = true;
        break;
      }
      lastRowid = s.getInt(rowidCol);
      json::object row;
      for (size_t i = 0; i < t.allColumns.size(); ++i)
        row[t.allColumns[i].name] = columnToJson(t.allColumns[i], s, static_cast<int>(i));
      std::string id(row["id"].as_string());
      int64_t version = row["syncVersion"].as_int64();
      page.entries.push_back({0, t.def->entity, "upsert", std::move(id), version, json::serialize(row)});
      bytes += page.entries.back().dataJson.size();
      ++got;
    }
    s.reset();
    // Fewer rows than asked, without a byte cut, means the table is exhausted: move to the next
    // table from its start. Otherwise resume after the last row sent.
    if (got < want && !full) {
      ++ti;
      ro = 0;
    } else {
      ro = lastRowid;
    }
  }
  page.nextTableIndex = static_cast<int64_t>(ti);
  page.nextRowOffset = ro;
  // hasMore is probed rather than inferred, because a table that ended exactly at `want` still
  // points into itself. When nothing remains, the position becomes (table count, 0), the finished
  // state the check above accepts.
  page.hasMore = ti < order.size() && rowsFrom(db, ws, ti, ro);
  if (!page.hasMore) {
    page.nextTableIndex = static_cast<int64_t>(order.size());
    page.nextRowOffset = 0;
  }
  return page;
}

// dataJson is spliced in as raw text; the string fields go through json::string so they come out
// escaped and quoted.
static void appendEntries(std::string& out, const std::vector<SyncEntry>& entries) {
  out += "\"entries\":[";
  bool first = true;
  for (auto& e : entries) {
    if (!first) out += ',';
    first = false;
    out += "{\"id\":" + std::to_string(e.id) + ",\"table\":" + json::serialize(json::string(e.table)) +
           ",\"operation\":" + json::serialize(json::string(e.operation)) +
           ",\"rowId\":" + json::serialize(json::string(e.rowId)) +
           ",\"syncVersion\":" + std::to_string(e.syncVersion) + ",\"data\":" + e.dataJson + "}";
  }
  out += "]";
}

std::string toJson(const SyncPage& page) {
  std::string out = "{";
  appendEntries(out, page.entries);
  out += ",\"hasMore\":" + std::string(page.hasMore ? "true" : "false") + ",\"cursor\":" + std::to_string(page.cursor) +
         "}";
  return out;
}

// The snapshot body adds the position the client sends back for the next page.
std::string toJson(const SnapshotPage& page) {
  std::string out = "{";
  appendEntries(out, page.entries);
  out += ",\"hasMore\":" + std::string(page.hasMore ? "true" : "false") + ",\"cursor\":" + std::to_string(page.cursor) +
         ",\"nextTableIndex\":" + std::to_string(page.nextTableIndex) +
         ",\"nextRowOffset\":" + std::to_string(page.nextRowOffset) + "}";
  return out;
}

}  // namespace tsr::store
