// Change-log pages of the active workspace.
#include "api/app.hpp"
#include "store/changelog.hpp"

namespace tsr::api {

static constexpr int64_t kMaxPage = 1000;

static http::Response rawJson(std::string body) {
  http::Response res;
  res.body = std::move(body);
  res.setHeader("Content-Type", "application/json");
  return res;
}

void addSyncRoutes(Routes& r) {
  r.add("GET", "/sync", Access::Workspace, [](Call& c) {
    int64_t cursor = queryInt(c.req, "cursor", 0, 0, INT64_MAX);
    int64_t limit = queryInt(c.req, "limit", 500, 1, kMaxPage);
    auto page = store::readSyncPage(c.app.db, c.workspaceId(), cursor, static_cast<int>(limit));
    return rawJson(store::toJson(page));
  });

  r.add("GET", "/sync/snapshot", Access::Workspace, [](Call& c) {
    int64_t limit = queryInt(c.req, "limit", 500, 1, kMaxPage);
    int64_t tableIndex = queryInt(c.req, "tableIndex", 0, 0, INT32_MAX);
    int64_t rowOffset = queryInt(c.req, "rowOffset", 0, 0, INT64_MAX);
    const std::string& ws = c.workspaceId();
    // The snapshot's cursor is the log position when its first page was read:
    // anything that changes while the client walks the tables is fetched again
    // by the sync pages that follow.
    std::string key = c.session().id + "/" + ws;
    int64_t cursor;
    if (tableIndex == 0 && rowOffset == 0) {
      cursor = store::logHead(c.app.db, ws);
      c.app.snapshotStarts[key] = cursor;
    } else {
      auto it = c.app.snapshotStarts.find(key);
      cursor = it != c.app.snapshotStarts.end() ? it->second : store::logHead(c.app.db, ws);
    }
    auto page = store::readSnapshotPage(c.app.db, ws, tableIndex, rowOffset, static_cast<int>(limit), cursor);
    return rawJson(store::toJson(page));
  });
}

}  // namespace tsr::api
