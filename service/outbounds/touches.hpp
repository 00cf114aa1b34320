#pragma once
// The touch log: one row per message the campaign runner sent for one step of
// one recipient. It lives only in the service (the mirror has the recipients
// and the messages); the daily activity is read from it, and its UNIQUE
// (recipient, step) is what keeps a step from ever being sent twice: a touch
// is written in the same transaction as its message, so a crash leaves both
// or neither.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/app.hpp"
#include "conversations/send.hpp"

namespace tsr::outbounds {

// The touch log, the runner's own state per outbound and the indexes the
// runner and the statistics read by; idempotent, run at start.
void createTables(store::Db& db);

struct Touch {
  std::string workspaceId, outboundId, recipientId, contactId;
  int64_t step = 1;     // 1 for the opening message, then each follow-up
  std::string channel;  // sms or email
  std::string senderId, messageId, channelMessageId;
  int64_t touchedAtMs = 0;
};

// Writes the touch in the caller's transaction. False when the recipient's
// step was already done: the caller must then write nothing else.
bool recordTouch(store::Db& db, const Touch& touch);
// The moment the recipient's step was done, if it was.
std::optional<int64_t> stepDoneAt(store::Db& db, const std::string& recipientId, int64_t step);
// The recipient's touches at or after `sinceMs`, and the earliest of them.
struct TouchWindow {
  int64_t count = 0;
  int64_t earliestMs = 0;
};
TouchWindow touchesSince(store::Db& db, const std::string& recipientId, int64_t sinceMs);

// Adds to counters of the outbound's statistics row (made when missing).
void countOn(api::App& app, store::Db::Tx& tx, const store::Actor& actor, const std::string& outboundId,
             std::initializer_list<std::pair<const char*, int64_t>> steps);

// What the carrier's steps mean for the outbound whose touch the message is
// (delivered counts once, written down by the next flushDelivered); nothing
// for a message that is no touch.
conversations::CarrierListener carrierListener(api::App& app, const store::Actor& actor, const std::string& entity,
                                               const std::string& channelMessageId);
// Adds the deliveries counted since the last call to the outbounds' statistics.
void flushDelivered(api::App& app);

// The past of a live outbound, for the demo: each contact becomes a recipient
// touched on some of the last `days` days (every stamp written under the
// story's moment, see StoryTime), most completed, some answered, some still
// going, a few skipped or unreachable; the touch log and the statistics row
// follow. Writes in the caller's transaction; answers the recipients written.
int64_t seedHistory(api::App& app, store::Db::Tx& tx, const store::Actor& actor, const std::string& outboundId,
                    const std::vector<std::string>& contactIds, int days);

}  // namespace tsr::outbounds
