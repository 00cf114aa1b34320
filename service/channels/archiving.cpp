/*
 * Finishes archiving of channel resources: each row of the four kinds that has sat in "archiving"
 * status for at least kArchivingPeriodMs moves to its kind's end status with an archivedAt stamp,
 * all in one transaction, and the count of moved rows is returned.
 */
#include "channels/archiving.hpp"

#include "core/clock.hpp"

namespace json = boost::json;

namespace tsr::channels {

namespace {

struct Kind {
  const char* entity;
  const char* endStatus;
};

// Phone numbers end as "released"; every other kind ends as "archived".
constexpr Kind kKinds[] = {{"channelPhoneNumber", "released"},
                           {"channelEmailDomain", "archived"},
                           {"inboxReceiver", "archived"},
                           {"outboundSender", "archived"}};

}  // namespace

int sweepArchiving(api::App& app, int64_t now) {
  struct Due {
    const Kind* kind;
    std::string id, workspaceId;
  };
  std::vector<Due> due;
  // Stored instants share one fixed-width UTC form, so text order is time order.
  std::string cutoff = isoFromMs(now - kArchivingPeriodMs);
  for (auto& kind : kKinds) {
    const auto* table = store::tables().byEntity(kind.entity);
    auto& st =
        app.db.prepare("SELECT \"id\", \"workspaceId\" FROM " + store::sqlQuote(table->def->table) +
                       " WHERE \"status\" = 'archiving' AND \"deletedAt\" IS NULL AND \"archivingStartedAt\" <= ?");
    st.bindAll(cutoff);
    while (st.step()) due.push_back({&kind, st.getText(0), st.getText(1)});
  }
  // When nothing is due no transaction is opened.
  if (due.empty()) return 0;
  store::Db::Tx tx(app.db);
  std::string at = isoFromMs(now);
  for (auto& d : due)
    app.records.update(tx, {d.workspaceId, std::nullopt}, d.kind->entity, d.id,
                       json::object{{"status", d.kind->endStatus}, {"archivedAt", at}});
  tx.commit();
  return static_cast<int>(due.size());
}

}  // namespace tsr::channels
