/*
 * Delivers task reminders through deferred timers. scheduleReminder queues deliverReminder after
 * the remaining delay, and resumeReminders queues every pending row again at start.
 * deliverReminder claims the row inside a transaction, records the change through Records, and
 * notifies the member when the task is live.
 */
#include "tasks/reminders.hpp"

#include <algorithm>
#include <chrono>
#include <vector>

#include "api/rows.hpp"
#include "core/clock.hpp"
#include "store/activity_recorder.hpp"

namespace tsr::tasks {

bool deliverReminder(api::App& app, const std::string& ws, const std::string& id) {
  store::Db::Tx tx(app.db);
  // The claim: only the one that turns it from pending to sent goes on.
  app.db
      .prepare(
          "UPDATE task_reminders SET \"status\" = 'sent' WHERE \"id\" = ? AND \"workspaceId\" = ? AND \"status\" = "
          "'pending' AND \"deletedAt\" IS NULL")
      .bindAll(id, ws)
      .run();
  // Zero changes means another delivery already claimed the reminder, or it is deleted or absent;
  // the function returns before commit.
  if (app.db.changes() != 1) return false;
  // The service does it, so the member is told even when they set the reminder themselves.
  store::Actor system{ws, std::nullopt};
  // The raw claim bypasses Records; this update writes the same status through it, so syncVersion,
  // the change log and the announcement follow.
  auto reminder = app.records.update(tx, system, "taskReminder", id, {{"status", "sent"}});
  auto task = app.records.get(ws, "task", api::text(reminder, "taskId"));
  if (api::live(task)) {
    std::string taskId = api::text(*task, "id");
    store::notify(app.records, tx, system,
                  {api::text(reminder, "workspaceUserId"), "task_reminder", "Task reminder", api::text(*task, "title"),
                   "/tasks/" + taskId, std::string("task"), taskId});
  }
  tx.commit();
  return true;
}

void scheduleReminder(api::App& app, const std::string& ws, const std::string& id, int64_t remindAtMs) {
  // A time already passed gives a delay of zero.
  auto delay = std::chrono::milliseconds(std::max<int64_t>(0, remindAtMs - nowMs()));
  app.deferred.after(delay, "task reminder", [&app, ws, id] { deliverReminder(app, ws, id); });
}

size_t resumeReminders(api::App& app) {
  struct Pending {
    std::string ws, id, at;
  };
  std::vector<Pending> pending;
  auto& st = app.db.prepare(
      "SELECT \"workspaceId\", \"id\", \"remindAt\" FROM task_reminders WHERE \"status\" = 'pending' AND "
      "\"deletedAt\" IS NULL");
  // prepare hands back a statement by reference, so it is reset before reading and again after,
  // leaving it ready for its next use.
  st.reset();
  while (st.step()) pending.push_back({st.getText(0), st.getText(1), st.getText(2)});
  st.reset();
  // A remindAt that cannot be read becomes 0, which is in the past, so that reminder is delivered
  // at once.
  for (auto& p : pending) scheduleReminder(app, p.ws, p.id, msFromIso(p.at).value_or(0));
  return pending.size();
}

}  // namespace tsr::tasks
