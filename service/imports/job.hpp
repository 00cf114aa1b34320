#pragma once
// The import job: once confirmed, an import's rows become contacts in batches,
// each batch one transaction (its records, their change-log entries, the rows'
// outcomes, the counters and the job's place), so the mirror fills while it
// runs and a stop loses at most the batch under way. Batches run on the
// server's loop one at a time, with the loop free between them.
#include <boost/json.hpp>
#include <chrono>
#include <string>

#include "api/app.hpp"

namespace tsr::imports {

// A batch ends after this long (or this many rows, which it hardly reaches), so
// that no other request waits long behind one; then the loop is left alone for
// a moment, as a request takes several turns of it (its head, its body, its
// answer) and would otherwise wait a batch at each. Those turns follow each
// other at once, so the moment need not be as long as the request: a third of
// the pause it once had ran the job about a third faster, and the contact list
// answered no slower meanwhile.
inline constexpr int64_t kBatchRows = 2000;
inline constexpr std::chrono::milliseconds kBatchTime{25};
inline constexpr std::chrono::milliseconds kBatchPause{5};

// Starts the job: the import must be in review, and the check and the change
// to processing are one statement, so only one confirmation ever starts it
// (409 for the others).
boost::json::object confirm(api::App& app, const std::string& workspaceId, const std::string& importId,
                            const std::string& duplicateStrategy, bool createMissingSelectOptions);

// From mapping, review or processing (409 otherwise); a running job stops at
// the end of its batch.
boost::json::object cancel(api::App& app, const std::string& workspaceId, const std::string& importId);

// Runs one batch; answers whether the job has more to do.
bool processBatch(api::App& app, const std::string& importId);

// Runs the job's batches on the loop until it ends, the first after `delay`.
void schedule(api::App& app, const std::string& importId,
              std::chrono::milliseconds delay = std::chrono::milliseconds(0));

// Jobs that a stop left processing go on from their last committed batch.
void resumeJobs(api::App& app);

}  // namespace tsr::imports
