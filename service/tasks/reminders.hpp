#pragma once
// Task reminders: each pending reminder is delivered once, at its time, as a
// notification to its member. Delivery claims the reminder (pending → sent) in
// one statement, so two timers for the same reminder never both deliver.
#include <cstdint>
#include <string>

#include "api/app.hpp"

namespace tsr::tasks {

// Delivers the reminder when it is still pending (and its task still live);
// answers whether it did.
bool deliverReminder(api::App& app, const std::string& workspaceId, const std::string& reminderId);
// Queues the delivery on the server's loop for `remindAtMs` (at once when it has passed).
void scheduleReminder(api::App& app, const std::string& workspaceId, const std::string& reminderId, int64_t remindAtMs);
// Queues every pending reminder again, as the service starts: those whose time
// passed while it was stopped are delivered at once. Answers how many.
size_t resumeReminders(api::App& app);

}  // namespace tsr::tasks
