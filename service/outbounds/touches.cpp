/*
 * Keeps the outbound touch log and the counts derived from it and from the recipients.
 * createTables builds the tables and indexes, installs triggers that keep per-status recipient
 * counts in step with every recipient write, and rebuilds all derived counts from their sources at
 * each start. recordTouch writes one touch and, only when it is new, adds it to its quarter-hour
 * and hour buckets; stepDoneAt and touchesSince read one recipient's part of the log. Carrier
 * listeners tally deliveries in a process-wide map that flushDelivered later adds to the
 * statistics rows through countOn, in one transaction. seedHistory writes invented recipients,
 * touches and statistics for a demo outbound with the same functions.
 */
#include "outbounds/touches.hpp"

#include <map>

#include "core/clock.hpp"

namespace json = boost::json;

namespace tsr::outbounds {

namespace {

constexpr int64_t kDayMs = 24LL * 3600 * 1000;
// Touches are bucketed as touchedAt / kQuarterMs and touchedAt / (4 * kQuarterMs). These match the
// 900000 and 3600000 divisors in the rebuild statements, so a rebuilt bucket equals the one
// recordTouch keeps. For example, 5,400,000 ms falls in quarter 6 and hour 1.
constexpr int64_t kQuarterMs = 15LL * 60 * 1000;

// A missing key or a value that is not a string reads as an empty string, so callers test for
// emptiness, not presence.
std::string text(const json::object& row, std::string_view key) {
  auto* v = row.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// A missing or non-numeric value reads as 0, so countOn starts a counter absent from the row at
// zero.
int64_t number(const json::object& row, std::string_view key) {
  auto* v = row.if_contains(key);
  return v && v->is_number() ? v->to_number<int64_t>() : 0;
}

// Deliveries counted since the runner last wrote them down: one transaction
// for many instead of one per message.
std::map<std::pair<std::string, std::string>, int64_t>& deliveredSinceFlush() {
  // A function-local static: one map for the whole process, keyed by (workspaceId, outboundId),
  // filled by carrier listeners and emptied by flushDelivered. Nothing here locks it.
  static std::map<std::pair<std::string, std::string>, int64_t> pending;
  return pending;
}

}  // namespace

// The second statement drops and recreates the three triggers, so each start installs exactly the
// definitions shown. On update, the old row is taken out of its (outboundId, status) bucket unless
// it was already deleted, and the new row is added unless it is now deleted. For example, pending
// with no sentAt moving to in_progress with sentAt set gives pending recipients -1, and
// in_progress recipients +1 and contacted +1. Buckets that fall to zero stay as rows. The rebuild
// runs between BEGIN and COMMIT, so the emptied tables are refilled in one step.
void createTables(store::Db& db) {
  // The UNIQUE (recipientId, step) is the conflict recordTouch relies on. The two recipient
  // indexes are partial, so a query can use them only when its WHERE implies the same deletedAt
  // and status conditions.
  db.exec(
      "CREATE TABLE IF NOT EXISTS outbound_touches ("
      " id INTEGER PRIMARY KEY, workspaceId TEXT NOT NULL, outboundId TEXT NOT NULL, recipientId TEXT NOT NULL,"
      " contactId TEXT NOT NULL, step INTEGER NOT NULL, channel TEXT NOT NULL, senderId TEXT, messageId TEXT,"
      " channelMessageId TEXT, touchedAt INTEGER NOT NULL, UNIQUE (recipientId, step));"
      // The daily activity: one outbound's touches by time, with the contact to count once a day.
      "CREATE INDEX IF NOT EXISTS outbound_touches_daily ON outbound_touches (outboundId, touchedAt, contactId);"
      "CREATE INDEX IF NOT EXISTS outbound_touches_message ON outbound_touches (channelMessageId);"
      // The touches of each quarter of an hour, written with each touch: the
      // daily activity adds up the quarters of a day in whatever zone is asked
      // (every zone's offset is a whole number of quarters).
      "CREATE TABLE IF NOT EXISTS outbound_touch_quarters ("
      " outboundId TEXT NOT NULL, quarter INTEGER NOT NULL, touches INTEGER NOT NULL,"
      " PRIMARY KEY (outboundId, quarter)) WITHOUT ROWID;"
      // And of each hour, a quarter of the rows to read for the zones whose offset is whole hours.
      "CREATE TABLE IF NOT EXISTS outbound_touch_hours ("
      " outboundId TEXT NOT NULL, hour INTEGER NOT NULL, touches INTEGER NOT NULL,"
      " PRIMARY KEY (outboundId, hour)) WITHOUT ROWID;"
      // When each outbound was last matched against its filters, and whether that is still going on.
      "CREATE TABLE IF NOT EXISTS outbound_runs ("
      " outboundId TEXT PRIMARY KEY, workspaceId TEXT NOT NULL, selectedAt INTEGER, selecting INTEGER NOT NULL "
      "DEFAULT 0) WITHOUT ROWID;"
      // The runner finds who is due by the second, and whether a contact is a recipient already.
      "DROP INDEX IF EXISTS outbound_recipients_stats;"
      "DROP INDEX IF EXISTS outbound_recipients_workspace_stats;"
      "CREATE INDEX IF NOT EXISTS outbound_recipients_due ON outbound_recipients"
      " (\"outboundId\", \"nextEvaluateAt\") WHERE \"deletedAt\" IS NULL AND \"status\" IN ('pending', "
      "'in_progress');"
      "CREATE INDEX IF NOT EXISTS outbound_recipients_contact_of ON outbound_recipients"
      " (\"outboundId\", \"contactId\") WHERE \"deletedAt\" IS NULL;");
  // The recipients of each outbound by status, with how many of them were
  // contacted and answered: kept by the database itself on every change of a
  // recipient, whichever code writes it, so the figures read a few rows
  // instead of every recipient. Rebuilt from the recipients at each start.
  db.exec(
      "CREATE TABLE IF NOT EXISTS outbound_recipient_counts ("
      " outboundId TEXT NOT NULL, status TEXT NOT NULL, workspaceId TEXT NOT NULL, recipients INTEGER NOT NULL,"
      " contacted INTEGER NOT NULL, responded INTEGER NOT NULL, PRIMARY KEY (outboundId, status)) WITHOUT ROWID;"
      "CREATE INDEX IF NOT EXISTS outbound_recipient_counts_workspace ON outbound_recipient_counts (workspaceId);"
      "DROP TRIGGER IF EXISTS outbound_recipients_count_insert;"
      "DROP TRIGGER IF EXISTS outbound_recipients_count_update;"
      "DROP TRIGGER IF EXISTS outbound_recipients_count_delete;"
      "CREATE TRIGGER outbound_recipients_count_insert AFTER INSERT ON outbound_recipients"
      " WHEN NEW.\"deletedAt\" IS NULL BEGIN"
      "  INSERT INTO outbound_recipient_counts VALUES (NEW.\"outboundId\", NEW.\"status\", NEW.\"workspaceId\", 1,"
      "   NEW.\"sentAt\" IS NOT NULL, NEW.\"lastReplyAt\" IS NOT NULL)"
      "  ON CONFLICT (outboundId, status) DO UPDATE SET recipients = recipients + 1,"
      "   contacted = contacted + excluded.contacted, responded = responded + excluded.responded;"
      " END;"
      "CREATE TRIGGER outbound_recipients_count_update AFTER UPDATE OF \"status\", \"sentAt\", \"lastReplyAt\","
      " \"deletedAt\", \"outboundId\" ON outbound_recipients BEGIN"
      "  UPDATE outbound_recipient_counts SET recipients = recipients - 1,"
      "   contacted = contacted - (OLD.\"sentAt\" IS NOT NULL), responded = responded - (OLD.\"lastReplyAt\" IS NOT "
      "NULL)"
      "   WHERE OLD.\"deletedAt\" IS NULL AND outboundId = OLD.\"outboundId\" AND status = OLD.\"status\";"
      "  INSERT INTO outbound_recipient_counts SELECT NEW.\"outboundId\", NEW.\"status\", NEW.\"workspaceId\", 1,"
      "   NEW.\"sentAt\" IS NOT NULL, NEW.\"lastReplyAt\" IS NOT NULL WHERE NEW.\"deletedAt\" IS NULL"
      "  ON CONFLICT (outboundId, status) DO UPDATE SET recipients = recipients + 1,"
      "   contacted = contacted + excluded.contacted, responded = responded + excluded.responded;"
      " END;"
      "CREATE TRIGGER outbound_recipients_count_delete AFTER DELETE ON outbound_recipients"
      " WHEN OLD.\"deletedAt\" IS NULL BEGIN"
      "  UPDATE outbound_recipient_counts SET recipients = recipients - 1,"
      "   contacted = contacted - (OLD.\"sentAt\" IS NOT NULL), responded = responded - (OLD.\"lastReplyAt\" IS NOT "
      "NULL)"
      "   WHERE outboundId = OLD.\"outboundId\" AND status = OLD.\"status\";"
      " END;"
      "BEGIN;"
      "DELETE FROM outbound_recipient_counts;"
      "INSERT INTO outbound_recipient_counts SELECT \"outboundId\", \"status\", \"workspaceId\", count(*),"
      " count(\"sentAt\"), count(\"lastReplyAt\") FROM outbound_recipients WHERE \"deletedAt\" IS NULL"
      " GROUP BY \"outboundId\", \"status\";"
      // The touch counts too, from the log, so a log written before they were kept has them.
      "DELETE FROM outbound_touch_quarters;"
      "INSERT INTO outbound_touch_quarters SELECT outboundId, touchedAt / 900000, count(*) FROM outbound_touches"
      " WHERE true GROUP BY 1, 2;"
      "DELETE FROM outbound_touch_hours;"
      "INSERT INTO outbound_touch_hours SELECT outboundId, touchedAt / 3600000, count(*) FROM outbound_touches"
      " WHERE true GROUP BY 1, 2;"
      "COMMIT;");
}

// When the same (recipientId, step) already exists, the insert is skipped and db.changes() is 0.
// The function then returns false before the bucket upserts, so the quarter and hour tables gain
// exactly one per logged row. For example, touchedAtMs 3,600,000 adds to quarter 4 and hour 1.
bool recordTouch(store::Db& db, const Touch& t) {
  auto& st = db.prepare(
      "INSERT INTO outbound_touches (workspaceId, outboundId, recipientId, contactId, step, channel, senderId,"
      " messageId, channelMessageId, touchedAt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
      " ON CONFLICT (recipientId, step) DO NOTHING");
  st.bindAll(t.workspaceId, t.outboundId, t.recipientId, t.contactId, t.step, t.channel, t.senderId, t.messageId,
             t.channelMessageId, t.touchedAtMs);
  st.run();
  if (db.changes() != 1) return false;
  db.prepare(
        "INSERT INTO outbound_touch_quarters (outboundId, quarter, touches) VALUES (?, ?, 1)"
        " ON CONFLICT (outboundId, quarter) DO UPDATE SET touches = touches + 1")
      .bindAll(t.outboundId, t.touchedAtMs / kQuarterMs)
      .run();
  db.prepare(
        "INSERT INTO outbound_touch_hours (outboundId, hour, touches) VALUES (?, ?, 1)"
        " ON CONFLICT (outboundId, hour) DO UPDATE SET touches = touches + 1")
      .bindAll(t.outboundId, t.touchedAtMs / (4 * kQuarterMs))
      .run();
  return true;
}

// prepare hands back a statement by reference. reset() returns it to its start after the single
// step, so the next call can bind it again. The UNIQUE pair allows at most one row.
std::optional<int64_t> stepDoneAt(store::Db& db, const std::string& recipientId, int64_t step) {
  auto& st = db.prepare("SELECT touchedAt FROM outbound_touches WHERE recipientId = ? AND step = ?");
  st.bindAll(recipientId, step);
  std::optional<int64_t> at;
  if (st.step()) at = st.getInt(0);
  st.reset();
  return at;
}

// An aggregate query always yields one row. With no touches, count is 0 and min is NULL, coalesced
// to 0, so earliestMs means something only when count > 0.
TouchWindow touchesSince(store::Db& db, const std::string& recipientId, int64_t sinceMs) {
  auto& st = db.prepare(
      "SELECT count(*), coalesce(min(touchedAt), 0) FROM outbound_touches WHERE recipientId = ? AND touchedAt >= ?");
  st.bindAll(recipientId, sinceMs);
  TouchWindow w;
  if (st.step()) w = {st.getInt(0), st.getInt(1)};
  st.reset();
  return w;
}

// Uses the first outboundStat row listed for the outbound, or inserts one. Each named column
// becomes max(0, current + by), and no other column is written. For example, delivered 5 with by
// -8 is stored as 0.
void countOn(api::App& app, store::Db::Tx& tx, const store::Actor& actor, const std::string& outboundId,
             std::initializer_list<std::pair<const char*, int64_t>> steps) {
  auto rows = app.records.list(actor.workspaceId, "outboundStat", "outboundId", outboundId);
  json::object row = rows.empty() ? app.records.insert(tx, actor, "outboundStat", {{"outboundId", outboundId}})
                                  : std::move(rows.front());
  json::object changes;
  for (auto& [column, by] : steps) changes[column] = std::max<int64_t>(0, number(row, column) + by);
  app.records.update(tx, actor, "outboundStat", text(row, "id"), changes);
}

// The returned callable holds app by reference, and actor and channelMessageId by copy, so app
// must outlive it. Only the "delivered" status counts. A message with no touch row yields an empty
// outboundId and changes nothing. Each delivered call adds one to the tally.
conversations::CarrierListener carrierListener(api::App& app, const store::Actor& actor, const std::string& entity,
                                               const std::string& channelMessageId) {
  (void)entity;
  return [&app, actor, channelMessageId](const std::string& status) {
    if (status != "delivered") return;
    auto& st = app.db.prepare("SELECT outboundId FROM outbound_touches WHERE channelMessageId = ?");
    st.bindAll(channelMessageId);
    std::string outboundId = st.step() ? st.getText(0) : std::string();
    st.reset();
    if (!outboundId.empty()) ++deliveredSinceFlush()[{actor.workspaceId, outboundId}];
  };
}

// Every pending (workspace, outbound) pair is written through countOn under one transaction, with
// an actor carrying only the workspace id. The map is cleared only after commit returns, so an
// exception before then leaves the tallies for the next flush.
void flushDelivered(api::App& app) {
  auto& pending = deliveredSinceFlush();
  if (pending.empty()) return;
  store::Db::Tx tx(app.db);
  for (auto& [key, n] : pending) countOn(app, tx, {key.first, std::nullopt}, key.second, {{"delivered", n}});
  tx.commit();
  pending.clear();
}

int64_t seedHistory(api::App& app, store::Db::Tx& tx, const store::Actor& actor, const std::string& outboundId,
                    const std::vector<std::string>& contactIds, int days) {
  if (days < 1 || contactIds.empty()) return 0;
  const int64_t now = nowMs();
  // The history spans [now - days, now]. With no contacts or days < 1, the function returns 0
  // before reading anything.
  const int64_t start = now - static_cast<int64_t>(days) * kDayMs;
  auto senders = app.records.list(actor.workspaceId, "outboundSender", "outboundId", outboundId);
  std::string senderId = senders.empty() ? std::string() : text(senders.front(), "id");
  // Uses the first sender's id and type: email when there is no sender or its type is email, sms
  // otherwise.
  std::string channel = senders.empty() || text(senders.front(), "type") == "email" ? "email" : "sms";
  int64_t sent = 0, replied = 0, meetings = 0, started = 0;
  int64_t written = 0;
  for (size_t i = 0; i < contactIds.size(); ++i) {
    // Contacts join at an even pace and the campaign gathered speed over time:
    // later days see more first touches, which fills the activity grid unevenly.
    double share = static_cast<double>(i) / static_cast<double>(contactIds.size());
    // The base is start + (1 - (1 - share)^2) of (span - one day), which keeps every base at least
    // a day before now. The curve is steepest at share 0, so later contacts crowd toward recent
    // days. A jitter of (i*7919) % 36000 seconds, under ten hours, is added. For example, with
    // days 10 and 4 contacts, i=2 gives share 0.5, a base 6.75 days after start, and a jitter of
    // 15838 s.
    int64_t firstAt = start + static_cast<int64_t>((1.0 - (1.0 - share) * (1.0 - share)) * (now - start - kDayMs)) +
                      static_cast<int64_t>((i * 7919) % 36000) * 1000;
    int kind = static_cast<int>((i * 37) % 100);
    // kind 0–5 gives skipped, 6–9 unreachable, 10–13 failed, and 14–99 completed. For example, i=3
    // gives kind 111 % 100 = 11, so failed with one touch.
    std::string status = kind < 6 ? "skipped" : kind < 10 ? "unreachable" : kind < 14 ? "failed" : "completed";
    int touches = status == "completed" ? 1 + static_cast<int>(i % 3) : status == "failed" ? 1 : 0;
    // The newest recipients are still being worked on or waiting for their first touch.
    if (firstAt > now - 3 * kDayMs && status == "completed") {
      status = i % 2 ? "in_progress" : "pending";
      touches = status == "pending" ? 0 : 1;
    }
    // Only completed recipients answer, when kind % 3 == 0. A meeting also needs an even kind, so
    // meetings happen when kind % 6 == 0.
    bool answered = status == "completed" && kind % 3 == 0;
    // Held for the rest of the iteration, so the recipient insert below is stamped at this
    // contact's firstAt.
    StoryTime story(firstAt);
    json::object fields{{"outboundId", outboundId},
                        {"contactId", contactIds[i]},
                        {"status", status},
                        {"touchCount", touches},
                        {"nextEvaluateAt", isoFromMs(firstAt)}};
    if (status == "skipped") fields["skippedReason"] = i % 2 ? "blocked" : "contact_limit";
    if (touches > 0) {
      fields["sentAt"] = isoFromMs(firstAt);
      // Touches are two days apart, so the last one is at firstAt + (touches - 1) * 2 days. A
      // reply, when there is one, comes an hour after it.
      fields["lastTouchAt"] = isoFromMs(firstAt + (touches - 1) * 2 * kDayMs);
      if (!senderId.empty()) fields["outboundSenderId"] = senderId;
    }
    if (answered) fields["lastReplyAt"] = isoFromMs(firstAt + (touches - 1) * 2 * kDayMs + 3600 * 1000);
    auto recipient = app.records.insert(tx, actor, "outboundRecipient", fields);
    ++written;
    // Writes steps 1 to touches at the same two-day spacing as sentAt and lastTouchAt above, so
    // the log and the recipient row agree.
    for (int step = 1; step <= touches; ++step)
      recordTouch(app.db, {.workspaceId = actor.workspaceId,
                           .outboundId = outboundId,
                           .recipientId = text(recipient, "id"),
                           .contactId = contactIds[i],
                           .step = step,
                           .channel = channel,
                           .senderId = senderId,
                           .messageId = {},
                           .channelMessageId = {},
                           .touchedAtMs = firstAt + (step - 1) * 2 * kDayMs});
    sent += touches;
    // started counts recipients with any touch, sent counts touches, and delivered is written
    // equal to sent.
    started += touches > 0;
    replied += answered;
    meetings += answered && kind % 2 == 0;
  }
  // Re-stamped at the present, so the statistics row is written at now rather than the last
  // contact's moment.
  StoryTime story(now);
  countOn(app, tx, actor, outboundId,
          {{"totalRecipients", written},
           {"sent", sent},
           {"delivered", sent},
           {"replied", replied},
           {"conversationsStarted", started},
           {"meetingsBooked", meetings}});
  return written;
}

}  // namespace tsr::outbounds
