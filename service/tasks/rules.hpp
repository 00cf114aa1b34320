#pragma once
// Task rules as functions of values: due dates as calendar dates, the bounds a
// list is asked for, the list's order and its cursor, and the due date a
// suggestion's hint stands for. The handlers read the rows; these decide.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tsr::tasks {

// A due date is a calendar date kept as midnight UTC of that date, so it reads
// the same day in every zone. "yyyy-MM-dd" of a real date → its stored instant.
std::optional<std::string> dueDateOf(std::string_view yyyyMmDd);

// The bounds of a due-date range, both inclusive. A date covers its whole day
// (from its midnight UTC through the last millisecond before the next); an ISO
// instant is taken as it is. The answer is the stored instant to compare with,
// nullopt when the text is neither.
std::optional<std::string> lowerBoundOf(std::string_view dateOrInstant);
std::optional<std::string> upperBoundOf(std::string_view dateOrInstant);

// Where a task stands in every task list: due date ascending with undated tasks
// last, then creation, then id. Every task has its own place, so a page that
// starts after a place never skips or repeats a task.
struct ListPlace {
  std::optional<std::string> dueDate;  // stored instant; none sorts after every date
  std::string createdAt, id;
};
bool comesBefore(const ListPlace& a, const ListPlace& b);
// The cursor handed out after a page's last task, and read back from a request;
// nullopt for text that no page gave out.
std::string cursorOf(const ListPlace& place);
std::optional<ListPlace> placeOfCursor(std::string_view cursor);

// The status values a task takes.
bool isStatus(std::string_view status);

// The due date (stored instant) a suggestion's hint stands for, counted from
// today in the zone: today, tomorrow, this_week (the coming Friday, or today
// once Friday has passed: weeks begin on Monday) and next_week (next Monday).
// nullopt for no hint or one not known.
std::optional<std::string> dueDateForHint(std::string_view hint, const std::string& zone, int64_t nowMs);

}  // namespace tsr::tasks
