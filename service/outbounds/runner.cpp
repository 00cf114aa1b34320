/*
 * Moves published outbounds forward on a repeating timer. Each pass publishes drafts whose
 * scheduled time has come, adds matching contacts as recipients, and sends each due recipient the
 * next message of the sequence. tick runs runPass and schedules itself again through app.deferred,
 * sooner when the pass reports more work. For each outbound, runOutbound first runs selection,
 * tracked in the outbound_runs row and an in-memory Found cache. It then gathers active senders
 * and due recipients and either defers them to the next business-hours opening or passes them to
 * takeOn, perTransaction at a time. evaluate decides each recipient's step inside that shared
 * transaction. Carrier hand-off and pacing notes run only after commit, so a rolled-back batch
 * sends nothing.
 */
#include "outbounds/runner.hpp"

#include <algorithm>
#include <chrono>
#include <deque>
#include <iostream>
#include <map>
#include <optional>
#include <vector>

#include "channels/addresses.hpp"
#include "conversations/handoff.hpp"
#include "conversations/send.hpp"
#include "core/clock.hpp"
#include "outbounds/filters.hpp"
#include "outbounds/stats.hpp"
#include "outbounds/touches.hpp"
#include "store/record_query.hpp"

namespace json = boost::json;

namespace tsr::outbounds {

namespace {

// Only kMinuteMs-based arithmetic is used, so a "day" here is a fixed 24 hours, not a calendar day
// in the workspace's zone.
constexpr int64_t kMinuteMs = 60'000;
constexpr int64_t kDayMs = 24 * 60 * kMinuteMs;
constexpr int64_t kWeekMinutes = 7 * 24 * 60;
// Delay before the next pass: 2 s after a pass that finished its work, 10 ms after one that
// reported more.
constexpr std::chrono::milliseconds kIdleTick{2000};
constexpr std::chrono::milliseconds kBusyTick{10};

std::string text(const json::object& row, std::string_view key) {
  auto* v = row.if_contains(key);
  // A missing or non-string field reads as "", which the callers treat as "not set".
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

int64_t number(const json::object& row, std::string_view key) {
  auto* v = row.if_contains(key);
  // A missing or non-numeric field reads as 0; a missing touchCount therefore means step 1.
  return v && v->is_number() ? v->to_number<int64_t>() : 0;
}

bool live(const std::optional<json::object>& row) {
  if (!row) return false;
  auto* d = row->if_contains("deletedAt");
  // A missing row, or a row with a non-null deletedAt, is not live.
  return !d || d->is_null();
}

int minutesOf(std::string_view hhmm) {
  // "09:30" gives 570 minutes after midnight; any other length, or no ':' at index 2, gives -1,
  // which nextOpening skips.
  if (hhmm.size() != 5 || hhmm[2] != ':') return -1;
  return ((hhmm[0] - '0') * 10 + (hhmm[1] - '0')) * 60 + (hhmm[3] - '0') * 10 + (hhmm[4] - '0');
}

// Stable across runs and platforms, unlike std::hash: a contact keeps its sender.
uint64_t stableHash(std::string_view s) {
  // Each byte is XORed in and then multiplied with 64-bit wraparound, so the result depends only
  // on the id's bytes.
  uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
  return h;
}

// ---- the runner's own row per outbound ----

struct RunState {
  // selectedAt is when the current or last selection began; selecting stays true while a selection
  // is unfinished, and it makes the next pass resume that selection instead of starting fresh.
  std::optional<int64_t> selectedAt;
  bool selecting = false;
};

RunState runStateOf(store::Db& db, const std::string& outboundId) {
  auto& st = db.prepare("SELECT selectedAt, selecting FROM outbound_runs WHERE outboundId = ?");
  st.bindAll(outboundId);
  RunState s;
  // No row yet gives no selectedAt and not selecting, which makes a selection due.
  if (st.step()) {
    if (!st.isNull(0)) s.selectedAt = st.getInt(0);
    s.selecting = st.getInt(1) != 0;
  }
  // The statement comes from db.prepare and is reset after one row so the next call can bind it
  // again.
  st.reset();
  return s;
}

void saveRunState(store::Db& db, const std::string& ws, const std::string& outboundId, const RunState& s) {
  auto opt = [](const std::optional<int64_t>& v) { return v ? store::SqlValue(*v) : store::SqlValue(nullptr); };
  // One row per outbound: the upsert overwrites both columns each time.
  db.prepare(
        "INSERT INTO outbound_runs (outboundId, workspaceId, selectedAt, selecting) VALUES (?, ?, ?, ?)"
        " ON CONFLICT (outboundId) DO UPDATE SET selectedAt = excluded.selectedAt, selecting = excluded.selecting")
      .bindAll(outboundId, ws, opt(s.selectedAt), int64_t(s.selecting ? 1 : 0))
      .run();
}

// ---- pacing of the live demo ----

std::map<std::string, std::deque<int64_t>>& paceLog() {
  // Send times per outbound within the last minute. The map is process-wide and not stored, so a
  // restart forgets the pace.
  static std::map<std::string, std::deque<int64_t>> log;
  return log;
}

// With no paced predicate every workspace is paced.
bool pacedIn(const RunnerOptions& o, const std::string& ws) { return !o.paced || o.paced(ws); }

bool paceAllows(const RunnerOptions& o, const std::string& ws, const std::string& outboundId, int64_t now) {
  // A pacePerMinute of 0 or less turns pacing off.
  if (o.pacePerMinute <= 0 || !pacedIn(o, ws)) return true;
  auto& times = paceLog()[outboundId];
  while (!times.empty() && times.front() <= now - kMinuteMs) times.pop_front();
  // Example: with 3 per minute and sends at now-70s, now-30s and now-5s, the first is dropped and
  // 2 remain, so one more is allowed.
  return static_cast<int64_t>(times.size()) < o.pacePerMinute;
}

void notePace(const RunnerOptions& o, const std::string& outboundId, int64_t now) {
  // Called only from the after-commit step, so sends that were rolled back or refused never use up
  // pace.
  if (o.pacePerMinute > 0) paceLog()[outboundId].push_back(now);
}

// ---- selection ----

// The matching contacts an outbound's selection found and has not added yet.
// Kept between passes so one look-up serves the whole selection; after a
// restart the look-up is made again, and finds only contacts not yet added.
struct Found {
  // ids holds only contacts that were not recipients at look-up time; next is the first id not yet
  // inserted.
  std::vector<std::string> ids;
  size_t next = 0;
  bool complete = false;  // the look-up reached the last match
};
std::map<std::string, Found>& foundFor() {
  static std::map<std::string, Found> found;
  return found;
}

std::vector<std::string> lookUp(api::App& app, const store::ListQuery& query, const std::string& outboundId,
                                int64_t limit) {
  // The appended clause refers to the contact row as r. Binding follows placeholder order: the
  // filter's arguments, then the outbound id, then the limit.
  auto match = store::matchingIdsSql(app.db, query);
  std::string sql = match.sql +
                    " AND NOT EXISTS (SELECT 1 FROM outbound_recipients AS x WHERE x.\"outboundId\" = ? AND "
                    "x.\"contactId\" = r.\"id\" AND x.\"deletedAt\" IS NULL) LIMIT ?";
  store::Stmt st(app.db.handle(), sql);
  int i = 1;
  for (auto& a : match.args) st.bind(i++, a);
  st.bind(i++, outboundId);
  st.bind(i++, limit);
  std::vector<std::string> ids;
  while (st.step()) ids.push_back(st.getText(0));
  return ids;
}

// Adds the outbound's matching contacts that are not yet its recipients, a
// batch per transaction, until the pass's time is used. Answers whether the
// selection is complete.
bool selectRecipients(api::App& app, const store::Actor& actor, const json::object& outbound, int64_t now,
                      const RunnerOptions& o, bool fresh, PassReport& report) {
  const std::string outboundId = text(outbound, "id");
  auto& found = foundFor()[outboundId];
  // A fresh selection discards any leftover ids from an earlier run of the same outbound.
  if (fresh) found = {};
  // A new look-up is made only when the cached ids are used up and the last look-up hit its limit.
  if (found.next >= found.ids.size() && !found.complete) {
    std::optional<store::ListQuery> query;
    try {
      query = contactQueryOf(app, actor.workspaceId, outbound.at("contactFilters"));
    } catch (const ApiError& e) {
      // A field the filters name was deleted: nobody new is added until they are mended.
      std::cerr << "[runner] outbound " << outboundId << ": " << e.what() << std::endl;
    }
    // When the filters fail, the look-up yields no ids. That counts as complete as long as
    // selectPerLookUp is positive, so the selection ends having added nobody.
    found.ids = query ? lookUp(app, *query, outboundId, o.selectPerLookUp) : std::vector<std::string>{};
    found.next = 0;
    // Example: with selectPerLookUp 500, 500 ids means more may match, and another look-up follows
    // once these are inserted; 120 ids ends the look-ups.
    found.complete = found.ids.size() < static_cast<size_t>(o.selectPerLookUp);
  }

  auto started = std::chrono::steady_clock::now();
  std::string at = isoFromMs(now);
  while (found.next < found.ids.size()) {
    // Each batch of up to selectBatch recipients commits in its own transaction, together with the
    // totalRecipients increment for that batch.
    size_t end = std::min(found.ids.size(), found.next + static_cast<size_t>(o.selectBatch));
    store::Db::Tx tx(app.db);
    for (size_t k = found.next; k < end; ++k)
      app.records.insert(
          tx, actor, "outboundRecipient",
          {{"outboundId", outboundId}, {"contactId", found.ids[k]}, {"status", "pending"}, {"nextEvaluateAt", at}});
    countOn(app, tx, actor, outboundId, {{"totalRecipients", static_cast<int64_t>(end - found.next)}});
    tx.commit();
    report.selected += static_cast<int64_t>(end - found.next);
    found.next = end;
    // The budget is checked after a commit, so each call inserts at least one batch when ids are
    // pending.
    if (std::chrono::steady_clock::now() - started > std::chrono::milliseconds(o.passBudgetMs)) break;
  }
  // The cache is kept while ids remain or more may match; it is erased once the selection is
  // complete.
  if (found.next < found.ids.size() || !found.complete) return false;
  foundFor().erase(outboundId);
  return true;
}

// ---- one recipient's step ----

struct Route {
  std::string senderId, channel, from, fromId, to;
};

// The active senders that can reach the contact, the one it should hear from
// first: the sender it already heard from, else one picked by weight, the same
// for the same contact every time.
std::vector<Route> routesFor(api::App& app, const std::string& ws, const std::vector<json::object>& senders,
                             const json::object& contact, const std::string& previousSenderId) {
  // Each usable route is paired with its sender's weight, with a floor of 1.
  std::vector<std::pair<Route, int64_t>> usable;
  std::string phone = trim(text(contact, "phoneNumber")), email = trim(text(contact, "email"));
  for (auto& s : senders) {
    Route r{.senderId = text(s, "id"), .channel = {}, .from = {}, .fromId = {}, .to = {}};
    if (text(s, "type") == "phone") {
      // The runner writes; a voice-only number places calls, which it does not make.
      if (phone.empty() || text(s, "channelPreference") == "voice_only") continue;
      auto number = app.records.get(ws, "channelPhoneNumber", text(s, "channelPhoneNumberId"));
      if (!live(number) || text(*number, "phoneNumber").empty()) continue;
      r.channel = "sms";
      r.from = text(*number, "phoneNumber");
      r.fromId = text(*number, "id");
      r.to = phone;
    } else {
      if (email.empty() || text(s, "fromEmail").empty()) continue;
      r.channel = "email";
      r.from = text(s, "fromEmail");
      r.fromId = text(s, "channelEmailDomainId");
      r.to = email;
    }
    // A missing or zero weight counts as 1, so every usable sender can be picked.
    usable.emplace_back(std::move(r), std::max<int64_t>(1, number(s, "weight")));
  }
  std::vector<Route> out;
  if (usable.empty()) return out;
  size_t first = 0;
  auto previous =
      std::find_if(usable.begin(), usable.end(), [&](auto& u) { return u.first.senderId == previousSenderId; });
  // A previous sender is kept only if it is still active and can reach the contact.
  if (previous != usable.end()) {
    first = static_cast<size_t>(previous - usable.begin());
  } else {
    int64_t total = 0;
    for (auto& u : usable) total += u.second;
    // Example: weights 3 and 1 give a total of 4; a hash of 3 mod 4 passes the first sender (3 < 3
    // fails, roll becomes 0) and picks the second.
    int64_t roll = static_cast<int64_t>(stableHash(text(contact, "id")) % static_cast<uint64_t>(total));
    for (size_t k = 0; k < usable.size(); roll -= usable[k].second, ++k)
      if (roll < usable[k].second) {
        first = k;
        break;
      }
  }
  // The chosen route comes first, then the others in sender order as fallbacks if the chosen
  // address is refused.
  out.push_back(usable[first].first);
  for (size_t k = 0; k < usable.size(); ++k)
    if (k != first) out.push_back(usable[k].first);
  return out;
}

// The outbound member the recipient is assigned to by the outbound's strategy, if any.
std::optional<json::object> assignee(const std::vector<json::object>& members, const std::string& strategy,
                                     const json::object& contact) {
  // Every member is presented as assignable, active, idle and of weight 1, so only lastAssignedAt
  // and the contact's owner affect the choice.
  std::vector<conversations::Candidate> team;
  for (auto& m : members)
    team.push_back({.memberId = text(m, "id"),
                    .workspaceUserId = text(m, "workspaceUserId"),
                    .canBeAssigned = true,
                    .isActive = true,
                    .activeConversationCount = 0,
                    .weight = 1,
                    .lastAssignedAt = text(m, "lastAssignedAt")});
  auto chosen = conversations::chooseMember(team, strategy, text(contact, "ownerWorkspaceUserId"));
  // chooseMember's answer is mapped back to the member row; an id not among the members gives no
  // assignee.
  if (!chosen) return std::nullopt;
  for (auto& m : members)
    if (text(m, "id") == *chosen) return m;
  return std::nullopt;
}

struct OutboundContext {
  api::App& app;
  store::Actor actor;
  json::object outbound;
  std::vector<json::object> senders;  // active
  std::vector<json::object> members;
  Cadence cadence;
  std::string country;
  std::string topic;
  const RunnerOptions& options;
  // The transaction of the recipients being taken on together, what to do once
  // it has committed (hand the messages to the carrier), and what it counts.
  store::Db::Tx* tx = nullptr;
  std::vector<std::function<void()>> afterCommit;
  PassReport counted;
  int64_t conversationsStarted = 0;
};

// Thrown out of a shared transaction when one recipient's send cannot be
// written: the recipients are then taken on again one by one.
struct SendRefused {
  // An empty why means the step was already logged; a non-empty one carries the error text used to
  // mark the recipient failed.
  std::string why;
};

void decide(OutboundContext& c, const std::string& recipientId, json::object changes, const std::string& decision,
            const std::string& reason, int64_t now) {
  // Every decision stamps what was decided, when and why, together with the caller's changes, in
  // the current transaction.
  changes["lastDecision"] = decision;
  changes["lastDecisionAt"] = isoFromMs(now);
  changes["lastDecisionReason"] = reason;
  c.app.records.update(*c.tx, c.actor, "outboundRecipient", recipientId, changes);
}

void skip(OutboundContext& c, const std::string& recipientId, const std::string& status, const std::string& why,
          const std::string& reason, int64_t now) {
  // A cleared nextEvaluateAt keeps the recipient out of dueRecipients from now on.
  json::object changes{{"status", status}, {"nextEvaluateAt", nullptr}};
  // Only the "skipped" status records skippedReason; "unreachable" and "failed" do not.
  if (status == "skipped") changes["skippedReason"] = why;
  decide(c, recipientId, std::move(changes), "skip", reason, now);
  ++c.counted.skipped;
}

// Takes one due recipient a step on. Answers false when the outbound's pace
// is used up for now.
bool evaluate(OutboundContext& c, const json::object& recipient, int64_t now) {
  const auto& ws = c.actor.workspaceId;
  const std::string id = text(recipient, "id");
  const std::string outboundId = text(c.outbound, "id");
  auto contact = c.app.records.get(ws, "contact", text(recipient, "contactId"));
  if (!live(contact)) {
    skip(c, id, "skipped", "contact_deleted", "The contact was deleted.", now);
    return true;
  }
  // A reply ends the sequence before the step count or any send is checked.
  if (!text(recipient, "lastReplyAt").empty()) {
    decide(c, id, {{"status", "completed"}, {"nextEvaluateAt", nullptr}}, "complete", "The contact replied.", now);
    return true;
  }
  // Example: touchCount 2 makes this step 3; a step beyond kSteps completes the recipient.
  int64_t step = number(recipient, "touchCount") + 1;
  if (step > kSteps) {
    decide(c, id, {{"status", "completed"}, {"nextEvaluateAt", nullptr}}, "complete",
           "Every message of the sequence was sent.", now);
    return true;
  }
  // The log is the truth about what was sent: a recipient whose row fell behind
  // it catches up instead of hearing the step again.
  if (auto doneAt = stepDoneAt(c.app.db, id, step)) {
    c.app.records.update(*c.tx, c.actor, "outboundRecipient", id,
                         {{"status", "in_progress"},
                          {"touchCount", step},
                          {"lastTouchAt", isoFromMs(*doneAt)},
                          {"nextEvaluateAt", isoFromMs(*doneAt + kFollowUpAfterMs)}});
    return true;
  }
  // The period ending now: a touch exactly one period ago no longer counts.
  auto window = touchesSince(c.app.db, id, now - c.cadence.periodMs + 1);
  if (window.count >= c.cadence.maxTouches) {
    decide(c, id, {{"nextEvaluateAt", isoFromMs(window.earliestMs + c.cadence.periodMs)}}, "wait",
           "The outreach limit for this contact is reached for now.", now);
    ++c.counted.waiting;
    return true;
  }
  // Checked after every skip and wait, so those decisions never use pace. A false answer leaves
  // this recipient due and unchanged.
  if (!paceAllows(c.options, ws, outboundId, now)) return false;

  auto routes = routesFor(c.app, ws, c.senders, *contact, text(recipient, "outboundSenderId"));
  std::optional<Route> route;
  for (auto& r : routes) {
    try {
      // The checked address replaces the route's own. Any ApiError other than the two codes below
      // moves on to the next route.
      r.to = conversations::checkRecipientOf(c.app, ws, r.channel, r.to, text(*contact, "id"), c.country, now);
      route = r;
      break;
    } catch (const ApiError& e) {
      if (e.code == "CONTACT_BLOCKED") {
        skip(c, id, "skipped", "blocked", "The contact's address is on the block list.", now);
        return true;
      }
      if (e.code == "CONTACT_LIMIT_REACHED") {
        // A contact over the limit is skipped on its first step but only delayed a day once it has
        // been touched.
        if (step == 1) {
          skip(c, id, "skipped", "contact_limit", "The contact has reached the workspace's contact limit.", now);
        } else {
          decide(c, id, {{"nextEvaluateAt", isoFromMs(now + kDayMs)}}, "wait",
                 "The contact has reached the workspace's contact limit for now.", now);
          ++c.counted.waiting;
        }
        return true;
      }
      // An address that cannot be read: try the contact's other one.
    }
  }
  if (!route) {
    skip(c, id, "unreachable", "", "No channel of this outbound can reach the contact's phone number or email address.",
         now);
    return true;
  }

  const std::string firstName = text(*contact, "firstName");
  const std::string contactId = text(*contact, "id");
  const std::string at = isoFromMs(now);
  // Every write below shares the batch's transaction; an ApiError becomes a SendRefused that
  // aborts the whole batch.
  try {
    auto& tx = *c.tx;
    std::string conversationId = text(recipient, "conversationId");
    bool started = conversationId.empty();
    // A conversation is created only on the recipient's first send; later steps reuse it.
    if (started)
      conversationId = text(c.app.records.insert(tx, c.actor, "conversation",
                                                 {{"agentId", c.outbound.at("agentId")},
                                                  {"contactId", contactId},
                                                  {"outboundId", outboundId},
                                                  {"origin", "outbound"},
                                                  {"goal", c.topic},
                                                  {"status", "active"}}),
                            "id");
    json::object changes{{"status", "in_progress"},
                         {"touchCount", step},
                         {"lastTouchAt", at},
                         {"outboundSenderId", route->senderId},
                         {"conversationId", conversationId},
                         {"nextEvaluateAt", isoFromMs(now + kFollowUpAfterMs)},
                         {"lastDecision", route->channel == "sms" ? "send_sms" : "send_email"},
                         {"lastDecisionAt", at},
                         {"lastDecisionReason",
                          step == 1 ? "Opening message of the outbound."
                                    : "Follow-up " + std::to_string(step - 1) + " of the outbound: no answer yet."}};
    if (step == 1) {
      changes["sentAt"] = at;
      if (auto member = assignee(c.members, text(c.outbound, "assignmentStrategy"), *contact)) {
        // Each assignment later than every earlier one, even within one
        // millisecond, so the round goes on to the next member.
        int64_t assignedMs = now;
        // Example: if now is 1000 and a member was last assigned at 1000, this assignment is
        // stamped 1001.
        for (auto& m : c.members)
          if (auto last = msFromIso(text(m, "lastAssignedAt"))) assignedMs = std::max(assignedMs, *last + 1);
        std::string assignedAt = isoFromMs(assignedMs);
        c.app.records.update(tx, c.actor, "outboundMember", text(*member, "id"), {{"lastAssignedAt", assignedAt}});
        // The local copy is updated so later recipients in the same batch see this assignment.
        for (auto& m : c.members)
          if (text(m, "id") == text(*member, "id")) m["lastAssignedAt"] = assignedAt;
        json::object variables;
        if (auto* v = recipient.if_contains("variables"); v && v->is_object()) variables = v->as_object();
        variables["assignedOutboundMemberId"] = text(*member, "id");
        variables["assignedWorkspaceUserId"] = text(*member, "workspaceUserId");
        changes["variables"] = std::move(variables);
      }
    }
    conversations::Outgoing out{.conversationId = conversationId,
                                .contactId = contactId,
                                .channel = route->channel,
                                .from = route->from,
                                .fromId = route->fromId,
                                .to = route->to,
                                .message = stepMessage(step, c.topic, firstName),
                                .subject = c.topic,
                                .idempotencyKey = std::nullopt,
                                .sentByWorkspaceUserId = std::nullopt};
    auto written = conversations::writeOutgoing(c.app, tx, c.actor, out);
    // A false answer means this step is already logged; throwing discards the transaction's
    // writes, including the message.
    if (!recordTouch(c.app.db, {.workspaceId = ws,
                                .outboundId = outboundId,
                                .recipientId = id,
                                .contactId = contactId,
                                .step = step,
                                .channel = route->channel,
                                .senderId = route->senderId,
                                .messageId = text(written.message, "id"),
                                .channelMessageId = written.channelMessageId,
                                .touchedAtMs = now}))
      throw SendRefused{};  // done already: nothing of this transaction is kept, nothing is sent twice
    c.app.records.update(tx, c.actor, "outboundRecipient", id, changes);
    c.conversationsStarted += started;
    ++c.counted.touched;
    // The message, ids and now are captured by value; the hand-off, the pace note and the
    // afterTouch hook run only after commit.
    c.afterCommit.push_back([&app = c.app, actor = c.actor, written, &options = c.options, outboundId, id, now] {
      conversations::carry(app, actor, written.channelEntity, written.channelMessageId, "pending",
                           carrierListener(app, actor, written.channelEntity, written.channelMessageId));
      notePace(options, outboundId, now);
      if (options.afterTouch) options.afterTouch(app, actor.workspaceId, id);
    });
  } catch (const ApiError& e) {
    throw SendRefused{std::string("The message could not be sent: ") + e.what()};
  }
  return true;
}

// Puts the due recipients' next evaluation at the opening.
void waitForOpening(OutboundContext& c, const std::vector<json::object>& due, int64_t opening, int64_t now) {
  // All due recipients are deferred to the same opening in one transaction.
  store::Db::Tx tx(c.app.db);
  c.tx = &tx;
  for (auto& r : due)
    decide(c, text(r, "id"), {{"nextEvaluateAt", isoFromMs(opening)}}, "wait",
           "Outside the outbound's business hours; the next message goes out when they open.", now);
  tx.commit();
  c.tx = nullptr;
}

// Takes due[from, from + count) on in one transaction: the touches, the
// statistics and the decisions commit together, and only then do the messages
// go to the carrier. Answers how many it took; `stopped` when the pace ran out.
size_t takeOn(OutboundContext& c, const std::vector<json::object>& due, size_t from, size_t count, int64_t now,
              bool& stopped) {
  // The accumulators are per call, so a batch retried one by one never counts twice.
  c.afterCommit.clear();
  c.counted = {};
  c.conversationsStarted = 0;
  store::Db::Tx tx(c.app.db);
  c.tx = &tx;
  size_t done = 0;
  try {
    // A stop for pace leaves the remaining recipients untouched and still due.
    for (; done < count; ++done)
      if (!evaluate(c, due[from + done], now)) {
        stopped = true;
        break;
      }
    // The sent and conversationsStarted counters commit with the touches they count.
    if (c.counted.touched)
      countOn(c.app, tx, c.actor, text(c.outbound, "id"),
              {{"sent", c.counted.touched}, {"conversationsStarted", c.conversationsStarted}});
    tx.commit();
  } catch (...) {
    // The transaction is not committed and the pointer is cleared before rethrowing, so no
    // dangling tx survives and no afterCommit step runs.
    c.tx = nullptr;
    throw;
  }
  c.tx = nullptr;
  for (auto& f : c.afterCommit) f();
  return done;
}

std::vector<json::object> dueRecipients(api::App& app, const std::string& ws, const std::string& outboundId,
                                        int64_t now, int64_t limit) {
  // Oldest due first, at most limit rows; the comparison is on the ISO strings, all written by
  // isoFromMs.
  auto& st = app.db.prepare(
      "SELECT id FROM outbound_recipients WHERE \"outboundId\" = ? AND \"deletedAt\" IS NULL AND \"status\" IN "
      "('pending', 'in_progress') AND \"nextEvaluateAt\" <= ? ORDER BY \"nextEvaluateAt\" LIMIT ?");
  st.bindAll(outboundId, isoFromMs(now), limit);
  std::vector<std::string> ids;
  while (st.step()) ids.push_back(st.getText(0));
  std::vector<json::object> rows;
  for (auto& id : ids)
    if (auto row = app.records.get(ws, "outboundRecipient", id)) rows.push_back(std::move(*row));
  return rows;
}

// Whether every recipient of the outbound is done with: it has some, and none waits for a step.
bool finished(api::App& app, const std::string& outboundId) {
  // ?1 appears twice but binds one value.
  auto& st = app.db.prepare(
      "SELECT EXISTS (SELECT 1 FROM outbound_recipients WHERE \"outboundId\" = ?1 AND \"deletedAt\" IS NULL),"
      " EXISTS (SELECT 1 FROM outbound_recipients WHERE \"outboundId\" = ?1 AND \"deletedAt\" IS NULL AND"
      " \"status\" IN ('pending', 'in_progress'))");
  st.bindAll(outboundId);
  // True only when the outbound has at least one live recipient and none pending or in progress.
  bool done = st.step() && st.getInt(0) == 1 && st.getInt(1) == 0;
  st.reset();
  return done;
}

void runOutbound(api::App& app, const std::string& ws, const std::string& outboundId, int64_t now,
                 const RunnerOptions& o, PassReport& report, std::map<std::string, std::string>& countries) {
  // Runner writes carry the workspace and no user.
  store::Actor actor{ws, std::nullopt};
  auto outbound = app.records.get(ws, "outbound", outboundId);
  if (!live(outbound)) return;
  // Drafts reach here only when runPass found their scheduled time due.
  if (text(*outbound, "status") == "draft") {
    // Its scheduled time has come (the caller asked for no other drafts).
    store::Db::Tx tx(app.db);
    json::object changes{{"status", "published"}};
    if (text(*outbound, "startedAt").empty()) changes["startedAt"] = isoFromMs(now);
    outbound = app.records.update(tx, actor, "outbound", outboundId, changes);
    tx.commit();
    ++report.published;
  }
  if (text(*outbound, "status") != "published") return;
  // A published outbound without startedAt gets one on its first pass.
  if (text(*outbound, "startedAt").empty()) {
    store::Db::Tx tx(app.db);
    outbound = app.records.update(tx, actor, "outbound", outboundId, {{"startedAt", isoFromMs(now)}});
    tx.commit();
  }

  auto state = runStateOf(app.db, outboundId);
  const std::string autoAdd = text(*outbound, "autoAddContacts");
  // Example: with daily auto-add and a selection started 25 hours ago, a new selection is due; a
  // selection left unfinished is always resumed.
  bool selectionDue = state.selecting || !state.selectedAt ||
                      (autoAdd == "daily" && now - *state.selectedAt >= kDayMs) ||
                      (autoAdd == "weekly" && now - *state.selectedAt >= 7 * kDayMs);
  if (selectionDue) {
    bool fresh = !state.selecting;
    // selectedAt marks the start of a fresh selection, so the daily or weekly interval runs from
    // start to start.
    if (fresh) state.selectedAt = now;
    state.selecting = true;
    // selecting=true is saved before the work, so a pass cut short resumes next time instead of
    // starting fresh.
    saveRunState(app.db, ws, outboundId, state);
    state.selecting = !selectRecipients(app, actor, *outbound, now, o, fresh, report);
    saveRunState(app.db, ws, outboundId, state);
    if (state.selecting) report.more = true;
  }

  // Selection still runs for unwatched workspaces; only sending waits for a subscriber.
  if (o.onlyWhileWatched && pacedIn(o, ws) && !app.hub.subscriberCount("private-workspace-" + ws)) return;
  std::vector<json::object> senders;
  for (auto& s : app.records.list(ws, "outboundSender", "outboundId", outboundId))
    if (text(s, "status") == "active") senders.push_back(std::move(s));
  if (senders.empty()) return;  // nothing to send from: the recipients wait for a channel

  auto due = dueRecipients(app, ws, outboundId, now, o.evaluateBatch);
  // Without auto-add, an outbound whose every recipient is done with is complete (it stays live for replies).
  auto markCompleted = [&] {
    if (state.selecting || autoAdd != "none" || !text(*outbound, "completedAt").empty() || !finished(app, outboundId))
      return;
    store::Db::Tx tx(app.db);
    app.records.update(tx, actor, "outbound", outboundId, {{"completedAt", isoFromMs(now)}});
    tx.commit();
  };
  if (due.empty()) return markCompleted();
  // The country is looked up once per workspace per pass and shared by its outbounds.
  auto [country, fresh] = countries.try_emplace(ws);
  if (fresh) country->second = channels::workspaceCountry(app.records, ws);
  std::string topic = text(*outbound, "name");
  OutboundContext c{.app = app,
                    .actor = actor,
                    .outbound = *outbound,
                    .senders = std::move(senders),
                    .members = app.records.list(ws, "outboundMember", "outboundId", outboundId),
                    .cadence = cadenceOf(outbound->at("cadence")),
                    .country = country->second,
                    .topic = topic.empty() ? std::string("our offer") : topic,
                    .options = o,
                    .tx = nullptr,
                    .afterCommit = {},
                    .counted = {},
                    .conversationsStarted = 0};

  const json::value& hours = outbound->at("businessHours");
  std::string zone = workspaceTimeZone(app, ws);
  int64_t opening = nextOpening(hours, zone, now);
  // While closed, every due recipient waits for the opening and is counted as waiting.
  if (opening > now) {
    waitForOpening(c, due, opening, now);
    report.waiting += static_cast<int64_t>(due.size());
    return;
  }
  auto count = [&report](const PassReport& r) {
    report.touched += r.touched;
    report.skipped += r.skipped;
    report.waiting += r.waiting;
  };
  size_t at = 0;
  bool stopped = false;
  while (at < due.size() && !stopped) {
    // Unpublishing or archiving stops the outbound before the next recipients.
    auto current = app.records.get(ws, "outbound", outboundId);
    if (!live(current) || text(*current, "status") != "published") return;
    // At least one recipient per transaction, even when perTransaction is 0 or less.
    size_t n = std::min(due.size() - at, static_cast<size_t>(std::max<int64_t>(1, o.perTransaction)));
    try {
      at += takeOn(c, due, at, n, now, stopped);
      count(c.counted);
    } catch (const SendRefused&) {
      // One of them could not be written: take them on one by one, so only that one fails.
      for (size_t k = at; k < at + n && !stopped; ++k) {
        try {
          takeOn(c, due, k, 1, now, stopped);
          count(c.counted);
        } catch (const SendRefused& refused) {
          // The step was logged already: its transaction is discarded and nothing is sent or
          // marked.
          if (refused.why.empty()) continue;  // the step was done already
          // The failure is written in a transaction of its own, because the refused one was
          // discarded.
          store::Db::Tx tx(app.db);
          c.tx = &tx;
          skip(c, text(due[k], "id"), "failed", "", refused.why, now);
          tx.commit();
          c.tx = nullptr;
          ++report.skipped;
        }
      }
      // Recipients left after a pace stop are skipped over here but stay due for a later pass.
      at += n;
    }
  }
  // A full batch suggests more are due, so the next tick comes sooner; a short one may complete
  // the outbound.
  if (static_cast<int64_t>(due.size()) == o.evaluateBatch && !stopped)
    report.more = true;
  else if (!stopped)
    markCompleted();
}

void tick(api::App& app, std::shared_ptr<const RunnerOptions> options) {
  bool more = false;
  try {
    // The pass's records carry its moment, so a touch and its message agree on when.
    int64_t now = nowMs();
    StoryTime moment(now);
    more = runPass(app, now, *options).more;
  } catch (const std::exception& e) {
    std::cerr << "[runner] " << e.what() << std::endl;
  }
  // The next pass is always scheduled, whatever this one did.
  app.deferred.after(more ? kBusyTick : kIdleTick, "outbound runner", [&app, options] { tick(app, options); });
}

}  // namespace

Cadence cadenceOf(const json::value& v) {
  Cadence c;
  if (!v.is_object()) return c;
  auto& o = v.as_object();
  // Out-of-range counts are clamped to 1 to 50; a missing or non-numeric count keeps Cadence's
  // default.
  if (auto* n = o.if_contains("maxTouches"); n && n->is_number())
    c.maxTouches = std::clamp<int64_t>(n->to_number<int64_t>(), 1, 50);
  if (auto* p = o.if_contains("period"); p && p->is_string()) {
    // An unknown period keeps the default; a month is a fixed 30 days.
    if (p->as_string() == "day") c.periodMs = kDayMs;
    if (p->as_string() == "week") c.periodMs = 7 * kDayMs;
    if (p->as_string() == "month") c.periodMs = 30 * kDayMs;
  }
  return c;
}

int64_t nextOpening(const json::value& hours, const std::string& zone, int64_t from) {
  auto moment = conversations::weekMomentIn(zone, from);
  // Inside business hours the opening is now.
  if (conversations::withinBusinessHours(hours, moment)) return from;
  // The nearest start of a range, in minutes of the week ahead.
  int64_t now = moment.weekday * 1440 + moment.minute, best = -1;
  for (auto& r : hours.as_object().at("schedule").as_array()) {
    if (!r.is_object()) continue;
    auto* day = r.as_object().if_contains("day");
    auto* start = r.as_object().if_contains("start");
    if (!day || !day->is_number() || !start || !start->is_string()) continue;
    int minutes = minutesOf(start->as_string());
    if (minutes < 0) continue;
    // Example: at 18:00 on weekday 1 (minute 2520 of the week), a range starting at 09:00 on
    // weekday 2 (minute 3420) is 900 minutes ahead.
    int64_t ahead = ((day->to_number<int64_t>() * 1440 + minutes - now) % kWeekMinutes + kWeekMinutes) % kWeekMinutes;
    // A range starting this very minute while hours are closed is counted a full week ahead.
    if (ahead == 0) ahead = kWeekMinutes;
    if (best < 0 || ahead < best) best = ahead;
  }
  // With no readable range there is nothing to wait for, so the recipients go now.
  if (best < 0) return from;
  // The opening is rounded down to the minute before the minutes ahead are added.
  int64_t candidate = from - from % kMinuteMs + best * kMinuteMs;
  // The wall clock may move between now and then (a change to or from summer time).
  return candidate - (zoneOffsetMs(zone, candidate) - zoneOffsetMs(zone, from));
}

std::string stepMessage(int64_t step, const std::string& name, const std::string& firstName) {
  std::string hi = firstName.empty() ? "Hi there" : "Hi " + firstName;
  // The outbound's name read inside a sentence: "Lease renewals" → "lease renewals", "VIP upgrades" stays.
  std::string topic = name;
  // "Lease renewals" becomes "lease renewals"; "VIP upgrades" and one-letter names stay as they
  // are.
  if (topic.size() > 1 && topic[0] >= 'A' && topic[0] <= 'Z' && !(topic[1] >= 'A' && topic[1] <= 'Z'))
    topic[0] = static_cast<char>(topic[0] - 'A' + 'a');
  // Step 1 opens, step 2 follows up, and every later step uses the closing note.
  if (step <= 1)
    return hi + ", I'm reaching out about " + topic +
           ". Would you like to set up a time to talk it through? Just reply here and I'll take care of it.";
  if (step == 2) return hi + ", just following up on my message about " + topic + ". Is now a good time?";
  return hi + ", one last note about " + topic + ": reply any time and I'll help you with the next step.";
}

PassReport runPass(api::App& app, int64_t now, const RunnerOptions& o) {
  PassReport report;
  flushDelivered(app);
  auto& st = app.db.prepare(
      "SELECT \"id\", \"workspaceId\" FROM outbounds WHERE \"deletedAt\" IS NULL AND (\"status\" = 'published' OR "
      "(\"status\" = 'draft' AND \"scheduledAt\" IS NOT NULL AND \"scheduledAt\" <= ?))");
  st.bindAll(isoFromMs(now));
  // Ids are read out in full before any outbound runs, so runOutbound's writes do not interleave
  // with this result set.
  std::vector<std::pair<std::string, std::string>> live;
  while (st.step()) live.emplace_back(st.getText(0), st.getText(1));
  // The workspace country cache lives for one pass only.
  std::map<std::string, std::string> countries;
  for (auto& [id, ws] : live) runOutbound(app, ws, id, now, o, report, countries);
  return report;
}

void startRunner(api::App& app, RunnerOptions options) {
  // The options are shared by every tick, and the first pass starts one idle tick after start-up.
  auto shared = std::make_shared<const RunnerOptions>(std::move(options));
  app.deferred.after(kIdleTick, "outbound runner", [&app, shared] { tick(app, shared); });
}

}  // namespace tsr::outbounds
