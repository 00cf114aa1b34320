#pragma once
// The workspace's tasks in their one order (tasks/rules.hpp), filtered and read
// a page at a time from a cursor, in one statement whose values are all bound.
#include <boost/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "store/db.hpp"
#include "tasks/rules.hpp"

namespace tsr::tasks {

struct TaskFilter {
  std::string workspaceId;
  std::vector<std::string> statuses;          // any of them; empty: every status
  std::optional<std::string> dueFrom, dueTo;  // stored instants, both inclusive
  bool includeNoDueDate = false;              // undated tasks stay when a due bound is given
  std::optional<std::string> completedSince;  // completed tasks finished before it are left out
  bool byAssignee = false;                    // with assignee: that member's; without: unassigned
  std::optional<std::string> assignee;
  std::optional<std::string> linkedContactId, linkedOpportunityId;
};

struct TaskPage {
  std::vector<boost::json::object> items;
  std::optional<std::string> nextCursor;  // none after the last task
};

// At most `limit` tasks after `after` (from the start without one); a limit
// below 1 reads them all.
TaskPage listTasks(store::Db& db, const TaskFilter& filter, const std::optional<ListPlace>& after, int limit);

// The indexes that let a page walk the tasks in their order and stop once full
// (the workspace's, and each assignee's); idempotent, run at start.
void createIndexes(store::Db& db);
// The SQL plan of a page, for tests that check the order needs no sorting.
std::vector<std::string> explainListTasks(store::Db& db, const TaskFilter& filter, bool afterCursor);

}  // namespace tsr::tasks
