#pragma once
// The one write path of every synced record: validate, stamp the next
// syncVersion, write the row, append to the workspace's change log, and
// announce the change once the transaction has committed.
#include <boost/json.hpp>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/db.hpp"
#include "store/tables.hpp"

namespace tsr::store {

struct Actor {
  std::string workspaceId;
  std::optional<std::string> workspaceUserId;  // fills the audit columns
};

struct ChangeEvent {
  int64_t logId;
  std::string workspaceId;
  std::string entity;
  std::string rowId;
  std::string operation;  // insert, update, delete
  int64_t syncVersion;
  std::string dataJson;  // the row after the change, or "null" for a deletion
};

using Publisher = std::function<void(const ChangeEvent&)>;

class Records {
 public:
  // With recordActivities, every change of a record also writes its activities and
  // notifications (store/activity_recorder.hpp); the service always runs with it.
  Records(Db& db, Publisher publish, bool recordActivities = false);
  static void createTables(Db& db);

  boost::json::object insert(Db::Tx& tx, const Actor& actor, std::string_view entity, const boost::json::object& fields,
                             std::optional<std::string> id = std::nullopt);
  // Changes only the given fields; 404 when the row is absent, deleted or in another workspace.
  boost::json::object update(Db::Tx& tx, const Actor& actor, std::string_view entity, const std::string& id,
                             const boost::json::object& fields);
  // Soft deletion: sets deletedAt; the row stays.
  boost::json::object remove(Db::Tx& tx, const Actor& actor, std::string_view entity, const std::string& id);

  std::optional<boost::json::object> get(const std::string& workspaceId, std::string_view entity,
                                         const std::string& id);
  // Live rows of a kind, optionally where one column equals a value, oldest first.
  std::vector<boost::json::object> list(const std::string& workspaceId, std::string_view entity,
                                        const std::string& column = {}, const SqlValue& value = nullptr);

  static std::string idPrefix(std::string_view entity);

  // Service-side details of a record that the mirror does not carry (call
  // transcripts and durations, e-mail bodies, …), kept beside the row.
  void setDetails(const std::string& workspaceId, const std::string& id, const boost::json::object& details);
  std::optional<boost::json::object> details(const std::string& workspaceId, const std::string& id);

 private:
  const Table& table(std::string_view entity) const;
  int64_t nextSyncVersion();
  int64_t appendLog(Db::Tx& tx, const Actor& actor, const Table& t, const std::string& rowId, const char* op,
                    int64_t version, std::string dataJson);
  Db& db_;
  Publisher publish_;
  bool recordActivities_;
};

}  // namespace tsr::store
