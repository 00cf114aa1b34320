/*
 * Turns an outgoing reply into stored records and a simulated delivery. checkRecipientOf runs
 * before any write and throws when the recipient cannot be used. writeOutgoing then, inside the
 * caller's transaction, writes the channel row as pending and the conversation message with the
 * next sequence, and moves the conversation's and the contact's timestamps. Once that transaction
 * commits, carry queues deferred steps. Each step re-reads the channel row and advances its status
 * only if nothing else changed it in the meantime.
 */
#include "conversations/send.hpp"

#include <algorithm>
#include <chrono>

#include "api/contact_limits.hpp"
#include "channels/store.hpp"
#include "contacts/interactions.hpp"
#include "conversations/preview.hpp"
#include "core/clock.hpp"
#include "core/limits.hpp"

namespace json = boost::json;

namespace tsr::conversations {

namespace {

// The local carrier takes a message a moment after it is written and reports
// its delivery a moment later, so a screen sees each step arrive.
constexpr std::chrono::milliseconds kSendDelay{300};
// Delivery is timed from when the send step ran, so a pending message reads delivered about 1500
// ms after carry is called.
constexpr std::chrono::milliseconds kDeliveryDelay{1200};

// A missing key or a value of any other JSON kind gives an empty string, which callers treat as
// absent.
std::string text(const json::object& row, std::string_view key) {
  auto* v = row.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// A row counts only when it exists and its deletedAt is absent or null; any other value marks it
// deleted.
bool live(const std::optional<json::object>& row) {
  if (!row) return false;
  auto* d = row->if_contains("deletedAt");
  return !d || d->is_null();
}

// One step of the carrier, unless the message moved on or went away meanwhile.
void carrierStep(api::App& app, const store::Actor& actor, const std::string& entity, const std::string& id,
                 const std::string& from, json::object fields, std::chrono::milliseconds delay,
                 std::function<void()> next, CarrierListener onStep) {
  // The task is named after its target status, such as "carrier sent". Everything but app is
  // captured by value because the task runs after the caller's frame is gone, so app must outlive
  // the queue.
  app.deferred.after(delay, "carrier " + text(fields, "status"), [&app, actor, entity, id, from, fields, next, onStep] {
    auto row = app.records.get(actor.workspaceId, entity, id);
    // If the row was deleted, or its status is no longer `from`, the step writes nothing and skips
    // `next`, so the chain ends here.
    if (!live(row) || text(*row, "status") != from) return;
    json::object changes = fields;
    std::string at = isoNow();
    // Null placeholders become this step's own timestamp, so {"sentAt": null} records when the
    // step actually ran, not when it was queued.
    for (auto& [k, v] : changes)
      if (v.is_null()) v = at;  // the moment of the step
    // Each step commits its own transaction, so the new status is stored before the listener or
    // the next step sees it.
    store::Db::Tx tx(app.db);
    app.records.update(tx, actor, entity, id, changes);
    tx.commit();
    if (onStep) onStep(text(changes, "status"));
    // `next` is queued only after the commit, so the delivery step's check for "sent" finds the
    // status this step just wrote.
    if (next) next();
  });
}

}  // namespace

// Example: 160 ASCII characters make 1 segment and 161 make (161 + 152) / 153 = 2; 71 non-ASCII
// characters make (71 + 66) / 67 = 2.
int64_t segmentsOf(const std::string& message) {
  // The test is per byte, so one multi-byte UTF-8 character moves the whole message to the 70/67
  // sizes.
  bool ascii = std::all_of(message.begin(), message.end(), [](char ch) { return (ch & 0x80) == 0; });
  auto n = static_cast<int64_t>(limits::characters(message));
  int64_t single = ascii ? 160 : 70, joined = ascii ? 153 : 67;
  // The count is in code points from limits::characters, not bytes, and the second branch is a
  // ceiling division by the joined size.
  return n <= single ? 1 : (n + joined - 1) / joined;
}

// The checks run in a fixed order: an unreadable address, then the block list, then the contact
// limit. A blocked address at its limit therefore reports CONTACT_BLOCKED.
std::string checkRecipientOf(api::App& app, const std::string& ws, const std::string& channel,
                             const std::string& address, const std::string& contactId, const std::string& country,
                             int64_t now) {
  std::string what = channel == "sms" ? "This contact's phone number" : "This contact's email address";
  // Any channel other than "sms" is checked as an e-mail address.
  auto recipient = channels::checkRecipient(app.db, ws, channel == "sms" ? "phone" : "email", address, country);
  if (recipient.verdict == channels::Recipient::Verdict::Unusable)
    throw ApiError(422, what + " \"" + address + "\" " + recipient.problem + ", so nothing was sent",
                   "ADDRESS_UNUSABLE");
  if (recipient.verdict == channels::Recipient::Verdict::Blocked)
    throw ApiError(403, what + " is on the block list", "CONTACT_BLOCKED");
  if (api::contactLimitReached(app, ws, contactId, now))
    throw ApiError(409, "This contact has reached the workspace's contact limit", "CONTACT_LIMIT_REACHED");
  // The returned address is the normal form from checkRecipient, not the raw `address`, and
  // callers should send to it.
  return recipient.address;
}

Written writeOutgoing(api::App& app, store::Db::Tx& tx, const store::Actor& actor, const Outgoing& out) {
  const auto& ws = actor.workspaceId;
  // One moment for the message, its records and their activities.
  StoryTime moment(nowMs());
  // isoNow reads the pinned moment, so `at` matches every stamp the inserts and activities below
  // take.
  std::string at = isoNow();
  auto history = app.records.list(ws, "conversationMessage", "conversationId", out.conversationId);
  // The next sequence is one past the highest stored, not the count of messages. With an empty
  // history it is 1; with sequences 1, 2 and 5 it is 6.
  int64_t sequence = 0;
  for (auto& m : history) sequence = std::max(sequence, m.at("sequence").to_number<int64_t>());

  Written written;
  // The key the client sent the message with stays on the message it made.
  auto withKey = [&](json::object fields) {
    if (out.idempotencyKey) fields["idempotencyKey"] = *out.idempotencyKey;
    return fields;
  };
  json::object msgFields{{"conversationId", out.conversationId},
                         {"channelType", out.channel},
                         {"messageAt", at},
                         {"preview", previewOf(out.message)},
                         {"role", "agent"},
                         {"sequence", sequence + 1}};
  if (out.channel == "sms") {
    written.channelEntity = "channelSmsMessage";
    // segmentCount is stored as text, for example "2", not as a JSON number.
    auto row = app.records.insert(tx, actor, written.channelEntity,
                                  withKey({{"direction", "outbound"},
                                           {"fromNumber", out.from},
                                           {"toNumber", out.to},
                                           {"phoneNumberId", out.fromId},
                                           {"messageBody", out.message},
                                           {"contactId", out.contactId},
                                           {"conversationId", out.conversationId},
                                           {"segmentCount", std::to_string(segmentsOf(out.message))},
                                           {"status", "pending"}}));
    written.channelMessageId = text(row, "id");
    msgFields["channelSmsMessageId"] = written.channelMessageId;
  } else {
    written.channelEntity = "channelEmailMessage";
    // Keep the thread: answer the subject of the latest e-mail of the conversation.
    std::string subject = out.subject.empty() ? "Re: your message" : out.subject, inReplyTo, threadId;
    // Each live e-mail in the history overwrites the three values, so the last one in list order
    // wins. A deleted or unlinked one is skipped and leaves earlier values in place.
    for (auto& m : history)
      if (text(m, "channelType") == "email")
        if (auto e = app.records.get(ws, "channelEmailMessage", text(m, "channelEmailMessageId")); live(e)) {
          // "Re:" is never doubled: "Hello" becomes "Re: Hello", while "Re: Hello" stays as it is.
          // An empty stored subject keeps the previous one.
          if (auto s = text(*e, "subject"); !s.empty()) subject = s.starts_with("Re:") ? s : "Re: " + s;
          inReplyTo = text(*e, "messageId");
          threadId = text(*e, "threadId");
        }
    auto atSign = out.from.find('@');
    std::string messageId = "<" + out.conversationId + "." + std::to_string(sequence + 1) + "@" +
                            (atSign != std::string::npos ? out.from.substr(atSign + 1) : "tessarind.local") + ">";
    json::object fields{{"direction", "outbound"},
                        {"fromAddress", out.from},
                        {"toAddresses", json::array{json::string(out.to)}},
                        {"subject", subject},
                        {"messageId", messageId},
                        {"threadId", threadId.empty() ? out.conversationId : threadId},
                        {"contactId", out.contactId},
                        {"status", "pending"}};
    if (!out.fromId.empty()) fields["emailDomainId"] = out.fromId;
    if (!inReplyTo.empty()) fields["inReplyTo"] = inReplyTo;
    auto row = app.records.insert(tx, actor, written.channelEntity, withKey(std::move(fields)));
    written.channelMessageId = text(row, "id");
    // The body goes into the details store, keyed by the new channel row's id, not into the row's
    // fields.
    app.records.setDetails(ws, written.channelMessageId,
                           {{"textBody", out.message}, {"conversationId", out.conversationId}});
    msgFields["channelEmailMessageId"] = written.channelMessageId;
  }
  // The conversation message is inserted last because it must carry the channel row's id set
  // above.
  written.message = app.records.insert(tx, actor, "conversationMessage", msgFields);
  if (out.sentByWorkspaceUserId)
    app.records.setDetails(ws, text(written.message, "id"), {{"sentByWorkspaceUserId", *out.sentByWorkspaceUserId}});
  app.records.update(tx, actor, "conversation", out.conversationId, {{"lastMessageAt", at}});
  contacts::recordInteraction(app.records, tx, actor, out.contactId, at);
  return written;
}

// Must run only after writeOutgoing's transaction commits; otherwise the first step may not find
// the row or its "pending" status.
void carry(api::App& app, const store::Actor& actor, const std::string& entity, const std::string& id,
           const std::string& status, CarrierListener onStep) {
  auto deliver = [&app, actor, entity, id, onStep] {
    carrierStep(app, actor, entity, id, "sent", {{"status", "delivered"}, {"deliveredAt", nullptr}}, kDeliveryDelay,
                nullptr, onStep);
  };
  // Any other status, such as "delivered", schedules nothing, so calling carry again on a finished
  // message does nothing.
  if (status == "pending")
    carrierStep(app, actor, entity, id, "pending", {{"status", "sent"}, {"sentAt", nullptr}}, kSendDelay, deliver,
                onStep);
  else if (status == "sent")
    deliver();
}

}  // namespace tsr::conversations
