#pragma once
// The campaign runner: every live outbound selects its recipients with its
// stored filters, then reaches each one in a short sequence of messages, within
// its business hours and outreach limit, through the same send path as a
// member's reply. All of its state is in the database (recipients, the touch
// log, outbound_runs), so a restart resumes where it was.
//
// A recipient's assigned member is kept in its `variables`:
// {"assignedOutboundMemberId", "assignedWorkspaceUserId"}.
#include <boost/json.hpp>
#include <cstdint>
#include <functional>
#include <string>

#include "api/app.hpp"

namespace tsr::outbounds {

// The sequence: an opening message, then follow-ups, each some days after the last.
inline constexpr int64_t kSteps = 3;
inline constexpr int64_t kFollowUpAfterMs = 2LL * 24 * 3600 * 1000;

struct RunnerOptions {
  int64_t evaluateBatch = 200;       // recipients looked at per outbound and pass
  int64_t perTransaction = 25;       // recipients taken on in one transaction
  int64_t selectBatch = 500;         // recipients added per transaction
  int64_t selectPerLookUp = 250000;  // matching contacts found per look-up at most
  int64_t passBudgetMs = 150;        // a pass stops adding recipients after this long
  int64_t pacePerMinute = 0;         // touches per outbound and minute at most; 0: every due recipient
  bool onlyWhileWatched = false;     // touch only while a client watches the workspace (the live demo)
  // The workspaces the pace and the watching apply to; every one when empty.
  std::function<bool(const std::string& workspaceId)> paced;
  // Runs once a touch has committed (the simulator answers some of them).
  std::function<void(api::App&, const std::string& workspaceId, const std::string& recipientId)> afterTouch;
};

struct PassReport {
  int64_t published = 0, selected = 0, touched = 0, skipped = 0, waiting = 0;
  bool more = false;  // work was left for the next pass
};

// One pass at `nowMs`: publishes the drafts whose scheduled time has come,
// adds the matching contacts of every live outbound whose selection is due,
// and takes the due recipients a step on.
PassReport runPass(api::App& app, int64_t nowMs, const RunnerOptions& options = {});

// Runs passes on the server's loop: every 2 s, or at once while work is left.
void startRunner(api::App& app, RunnerOptions options = {});

// The first moment at or after `fromMs` that the business hours cover in the
// zone: `fromMs` itself when they cover it or there are none.
int64_t nextOpening(const boost::json::value& businessHours, const std::string& timeZone, int64_t fromMs);

// The outreach limit per contact: null means 3 a week.
struct Cadence {
  int64_t maxTouches = 3;
  int64_t periodMs = 7LL * 24 * 3600 * 1000;
};
Cadence cadenceOf(const boost::json::value& cadence);

// The messages of the sequence, written from the outbound's topic and the contact's first name.
std::string stepMessage(int64_t step, const std::string& topic, const std::string& firstName);

}  // namespace tsr::outbounds
