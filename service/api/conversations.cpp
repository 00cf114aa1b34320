// Conversations of an inbox or an outbound, their messages, and a member's reply.
//
//   GET  /inboxes/{id}/conversations                         sentiment, status, excludeSentiment, excludeStatus
//                                                            (each repeatable), id; limit, before, beforeId
//   GET  /outbounds/{id}/conversations                       the same
//   GET  /conversations/{id}/messages                        each with its call, SMS or e-mail attached
//   POST /inboxes/{id}/conversations/{conversationId}/reply  channelType ("sms" or "email"), message
//
// A list item carries its contact (with the contact's field values) and its last
// message; the conversation with the latest message comes first. A list answers a
// page (25 unless `limit` says up to 200); the next one starts after the last item
// (before/beforeId). A reply goes out
// through the inbox's active receiver for the channel to the contact's number or
// address, after the block list and the workspace's contact limit have had their say.
#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "api/conversations.hpp"

#include "api/contact_limits.hpp"
#include "api/recordings.hpp"
#include "channels/addresses.hpp"
#include "channels/store.hpp"
#include "contacts/interactions.hpp"
#include "conversations/list.hpp"
#include "conversations/preview.hpp"
#include "core/clock.hpp"
#include "core/limits.hpp"
#include "facets/values.hpp"

namespace json = boost::json;

namespace tsr::api {

namespace {

// The local carrier takes a reply a moment after it is written and reports
// its delivery a moment later, so a screen sees each step arrive.
constexpr std::chrono::milliseconds kSendDelay{300};
constexpr std::chrono::milliseconds kDeliveryDelay{1200};
constexpr size_t kSmsCharacters = 1600;  // ten concatenated segments
// A list answers a page at a time, as the record lists do: an inbox of any size
// answers in the same time and memory.
constexpr int64_t kDefaultPage = 25;
constexpr int64_t kMaxPage = 200;

std::string text(const json::object& row, std::string_view key) {
  auto* v = row.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

bool live(const std::optional<json::object>& row) {
  if (!row) return false;
  auto* d = row->if_contains("deletedAt");
  return !d || d->is_null();
}

// The values of a repeatable filter, each one of `allowed`, without repeats.
std::vector<std::string> enumFilter(const http::Request& req, std::string_view name,
                                    std::initializer_list<std::string_view> allowed) {
  std::vector<std::string> values;
  for (auto& [key, value] : req.query) {
    if (key != name || value.empty()) continue;
    if (std::find(allowed.begin(), allowed.end(), value) == allowed.end()) {
      std::string choices;
      for (auto a : allowed) choices += (choices.empty() ? "" : ", ") + std::string(a);
      throw ApiError(400, std::string(name) + " must be one of " + choices);
    }
    if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
  }
  return values;
}

// A page of the conversations of an inbox or an outbound, the latest message first
// (a conversation without messages by its creation), then by id. The next page
// starts after the last item: `before` its lastMessageAt (or createdAt), `beforeId`
// its id. Without `limit`, the first kDefaultPage.
json::array conversationList(Call& c, conversations::ListOwner owner, const std::string& ownerId) {
  const std::initializer_list<std::string_view> kSentiments{"positive", "neutral", "negative"};
  const std::initializer_list<std::string_view> kStatuses{"active", "completed", "handed_off", "unsubscribed"};
  conversations::ListRequest request{.workspaceId = c.workspaceId(), .owner = owner, .ownerId = ownerId};
  request.sentiments = enumFilter(c.req, "sentiment", kSentiments);
  request.statuses = enumFilter(c.req, "status", kStatuses);
  request.excludedSentiments = enumFilter(c.req, "excludeSentiment", kSentiments);
  request.excludedStatuses = enumFilter(c.req, "excludeStatus", kStatuses);
  request.limit = queryInt(c.req, "limit", kDefaultPage, 1, kMaxPage);
  if (auto id = c.req.queryParam("id"); id && !id->empty()) request.conversationId = *id;
  auto before = c.req.queryParam("before");
  auto beforeId = c.req.queryParam("beforeId");
  if ((before && !before->empty()) != (beforeId && !beforeId->empty()))
    throw ApiError(400, "before and beforeId go together");
  if (before && !before->empty()) {
    auto ms = msFromIso(*before);
    if (!ms) throw ApiError(400, "before must be an ISO 8601 time");
    request.beforeKey = isoFromMs(*ms);  // as times are stored, so the keys compare as text
    request.beforeId = *beforeId;
  }

  auto rows = conversations::readList(c.app.db, request);
  // Field values for each contact once, however many of the page's conversations it has.
  std::unordered_map<std::string, json::object> contacts;
  for (auto& row : rows)
    if (auto* contact = row.if_contains("contact"))
      contacts.try_emplace(text(contact->as_object(), "id"), contact->as_object());
  std::vector<json::object*> contactRows;
  for (auto& [id, contact] : contacts) contactRows.push_back(&contact);
  facets::attachFacetValues(c.app.records, c.app.db, request.workspaceId, "contact", contactRows);

  json::array out;
  out.reserve(rows.size());
  for (auto& row : rows) {
    if (auto* contact = row.if_contains("contact")) *contact = contacts.at(text(contact->as_object(), "id"));
    out.push_back(std::move(row));
  }
  return out;
}

json::object requireConversation(Call& c, const std::string& id) {
  auto conv = c.app.records.get(c.workspaceId(), "conversation", id);
  if (!live(conv)) throw ApiError(404, "Conversation not found");
  return *conv;
}

// One message with the channel message it stands for. Only the details a screen
// shows are passed on: an e-mail's text body (never markup), a call's duration,
// transcript and the address of its recording.
// Calls and texts carry their conversation's id, so a whole conversation's are
// read at once; e-mails are read one by one.
using ChannelRows = std::unordered_map<std::string, json::object>;

json::object messageItem(Call& c, json::object msg, ChannelRows* known = nullptr) {
  const auto& ws = c.workspaceId();
  auto details = c.app.records.details(ws, text(msg, "id")).value_or(json::object{});
  if (auto* by = details.if_contains("sentByWorkspaceUserId"); by && by->is_string())
    msg["sentByWorkspaceUserId"] = *by;
  std::string type = text(msg, "channelType");
  auto channelRow = [&](std::string_view column, std::string_view entity) -> std::optional<json::object> {
    std::string id = text(msg, column);
    if (id.empty()) return std::nullopt;
    if (known)
      if (auto it = known->find(id); it != known->end()) return std::move(it->second);
    return c.app.records.get(ws, entity, id);
  };
  if (type == "sms") {
    if (auto row = channelRow("channelSmsMessageId", "channelSmsMessage")) msg["smsMessage"] = std::move(*row);
  } else if (type == "email") {
    if (auto row = channelRow("channelEmailMessageId", "channelEmailMessage")) {
      auto extra = c.app.records.details(ws, text(*row, "id")).value_or(json::object{});
      (*row)["textBody"] = text(extra, "textBody");
      msg["emailMessage"] = std::move(*row);
    }
  } else if (type == "call") {
    if (auto row = channelRow("channelCallMessageId", "channelCallMessage")) {
      std::string id = text(*row, "id");
      auto extra = c.app.records.details(ws, id).value_or(json::object{});
      auto* duration = extra.if_contains("durationSeconds");
      (*row)["durationSeconds"] = duration && duration->is_number() ? *duration : json::value(nullptr);
      auto* transcript = extra.if_contains("transcript");
      (*row)["transcript"] = transcript && transcript->is_array() ? *transcript : json::array{};
      auto url = recordingUrlOf(c, id, extra);
      (*row)["recordingUrl"] = url ? json::value(*url) : json::value(nullptr);
      msg["callMessage"] = std::move(*row);
    }
  }
  return msg;
}

struct ReplyRoute {
  std::string from;    // the number or address the reply leaves from
  std::string to;      // the contact's number or address
  std::string fromId;  // the workspace number's or domain's id
  std::string fromName;
};

// The inbox's active receiver for the channel and the contact's address on it.
ReplyRoute routeReply(Call& c, const std::string& inboxId, const std::string& channel, const json::object& contact) {
  const auto& ws = c.workspaceId();
  std::string wanted = channel == "sms" ? "phone" : "email";
  std::optional<json::object> receiver;
  for (auto& r : c.app.records.list(ws, "inboxReceiver", "inboxId", inboxId))
    if (text(r, "type") == wanted && text(r, "status") == "active" &&
        (channel != "sms" || text(r, "channelPreference") != "voice_only")) {
      receiver = std::move(r);
      break;
    }
  if (!receiver)
    throw ApiError(409,
                   channel == "sms" ? "This inbox has no active phone number to send SMS from"
                                    : "This inbox has no active email address to send from",
                   "NO_RECEIVER");
  ReplyRoute route;
  if (channel == "sms") {
    route.fromId = text(*receiver, "channelPhoneNumberId");
    auto number = c.app.records.get(ws, "channelPhoneNumber", route.fromId);
    if (!live(number)) throw ApiError(409, "This inbox's phone number is no longer available", "NO_RECEIVER");
    route.from = text(*number, "phoneNumber");
    route.to = trim(text(contact, "phoneNumber"));
    if (route.to.empty()) throw ApiError(422, "This contact has no phone number", "NO_ADDRESS");
  } else {
    route.fromId = text(*receiver, "channelEmailDomainId");
    route.from = text(*receiver, "emailAddress");
    route.fromName = text(*receiver, "fromName");
    route.to = trim(text(contact, "email"));
    if (route.to.empty()) throw ApiError(422, "This contact has no email address", "NO_ADDRESS");
  }
  return route;
}

// GSM-7 segments of 160 (153 when joined); anything beyond ASCII counts as UCS-2 (70, 67).
int64_t segmentsOf(const std::string& message) {
  bool ascii = std::all_of(message.begin(), message.end(), [](char ch) { return (ch & 0x80) == 0; });
  auto n = static_cast<int64_t>(limits::characters(message));
  int64_t single = ascii ? 160 : 70, joined = ascii ? 153 : 67;
  return n <= single ? 1 : (n + joined - 1) / joined;
}

// One step of the carrier, unless the message moved on or went away meanwhile.
void carrierStep(App& app, const store::Actor& actor, const std::string& entity, const std::string& id,
                 const std::string& from, json::object fields, std::chrono::milliseconds delay,
                 std::function<void()> next) {
  app.deferred.after(delay, "reply " + text(fields, "status"), [&app, actor, entity, id, from, fields, next] {
    auto row = app.records.get(actor.workspaceId, entity, id);
    if (!live(row) || text(*row, "status") != from) return;
    json::object changes = fields;
    std::string at = isoNow();
    for (auto& [k, v] : changes)
      if (v.is_null()) v = at;  // the moment of the step
    store::Db::Tx tx(app.db);
    app.records.update(tx, actor, entity, id, changes);
    tx.commit();
    if (next) next();
  });
}

// Hands a reply to the carrier from the status it is in: pending, then sent, then delivered.
void carry(App& app, const store::Actor& actor, const std::string& entity, const std::string& id,
           const std::string& status) {
  auto deliver = [&app, actor, entity, id] {
    carrierStep(app, actor, entity, id, "sent", {{"status", "delivered"}, {"deliveredAt", nullptr}}, kDeliveryDelay,
                nullptr);
  };
  if (status == "pending")
    carrierStep(app, actor, entity, id, "pending", {{"status", "sent"}, {"sentAt", nullptr}}, kSendDelay, deliver);
  else if (status == "sent")
    deliver();
}

json::object reply(Call& c) {
  const auto& ws = c.workspaceId();
  std::string inboxId = c.param("id");
  auto inbox = c.app.records.get(ws, "inbox", inboxId);
  if (!live(inbox)) throw ApiError(404, "Inbox not found");
  auto conv = requireConversation(c, c.param("conversationId"));
  if (text(conv, "inboxId") != inboxId) throw ApiError(404, "Conversation not found");

  auto f = c.body();
  std::string channel = f.requireString("channelType", 10);
  if (channel != "sms" && channel != "email") throw ApiError(400, "channelType must be one of sms, email");
  std::string message = f.requireString("message", 4 * limits::kNote);
  f.finish();
  if (trim(message).empty()) throw ApiError(400, "The message must not be blank");
  limits::checkText(message, channel == "sms" ? kSmsCharacters : limits::kNote, "The message");

  auto contact = c.app.records.get(ws, "contact", text(conv, "contactId"));
  if (!live(contact)) throw ApiError(409, "This conversation's contact no longer exists", "NO_ADDRESS");
  auto route = routeReply(c, inboxId, channel, *contact);
  std::string what = channel == "sms" ? "This contact's phone number" : "This contact's email address";
  auto recipient = channels::checkRecipient(c.app.db, ws, channel == "sms" ? "phone" : "email", route.to,
                                            channels::workspaceCountry(c.app.records, ws));
  // A spelling the block list cannot read is never sent to: it might be a blocked address.
  if (recipient.verdict == channels::Recipient::Verdict::Unusable)
    throw ApiError(422, what + " \"" + route.to + "\" " + recipient.problem + ", so nothing was sent",
                   "ADDRESS_UNUSABLE");
  if (recipient.verdict == channels::Recipient::Verdict::Blocked)
    throw ApiError(403, what + " is on the block list", "CONTACT_BLOCKED");
  route.to = recipient.address;
  int64_t now = nowMs();
  std::string contactId = text(*contact, "id");
  if (contactLimitReached(c.app, ws, contactId, now))
    throw ApiError(409, "This contact has reached the workspace's contact limit", "CONTACT_LIMIT_REACHED");

  std::string at = isoFromMs(now);
  auto actor = c.actor();
  std::string conversationId = text(conv, "id");
  auto history = c.app.records.list(ws, "conversationMessage", "conversationId", conversationId);
  int64_t sequence = 0;
  for (auto& m : history) sequence = std::max(sequence, m.at("sequence").to_number<int64_t>());

  store::Db::Tx tx(c.app.db);
  std::string entity, channelId;
  // The key the client sent this reply with stays on the message it made.
  auto withKey = [&](json::object fields) {
    if (auto key = c.req.header("idempotency-key")) fields["idempotencyKey"] = *key;
    return fields;
  };
  json::object msgFields{{"conversationId", conversationId},
                         {"channelType", channel},
                         {"messageAt", at},
                         {"preview", conversations::previewOf(message)},
                         {"role", "agent"},
                         {"sequence", sequence + 1}};
  if (channel == "sms") {
    entity = "channelSmsMessage";
    auto row = c.app.records.insert(tx, actor, entity,
                                    withKey({{"direction", "outbound"},
                                             {"fromNumber", route.from},
                                             {"toNumber", route.to},
                                             {"phoneNumberId", route.fromId},
                                             {"messageBody", message},
                                             {"contactId", contactId},
                                             {"conversationId", conversationId},
                                             {"segmentCount", std::to_string(segmentsOf(message))},
                                             {"status", "pending"}}));
    channelId = text(row, "id");
    msgFields["channelSmsMessageId"] = channelId;
  } else {
    entity = "channelEmailMessage";
    // Keep the thread: answer the subject of the latest e-mail of the conversation.
    std::string subject = "Re: your message", inReplyTo, threadId;
    for (auto& m : history)
      if (text(m, "channelType") == "email")
        if (auto e = c.app.records.get(ws, "channelEmailMessage", text(m, "channelEmailMessageId")); live(e)) {
          if (auto s = text(*e, "subject"); !s.empty()) subject = s.starts_with("Re:") ? s : "Re: " + s;
          inReplyTo = text(*e, "messageId");
          threadId = text(*e, "threadId");
        }
    std::string messageId = "<" + conversationId + "." + std::to_string(sequence + 1) + "@" +
                            (route.from.find('@') != std::string::npos ? route.from.substr(route.from.find('@') + 1)
                                                                       : std::string("tessarind.local")) +
                            ">";
    json::object fields{{"direction", "outbound"},
                        {"fromAddress", route.from},
                        {"toAddresses", json::array{json::string(route.to)}},
                        {"subject", subject},
                        {"messageId", messageId},
                        {"threadId", threadId.empty() ? conversationId : threadId},
                        {"contactId", contactId},
                        {"status", "pending"}};
    if (!route.fromId.empty()) fields["emailDomainId"] = route.fromId;
    if (!inReplyTo.empty()) fields["inReplyTo"] = inReplyTo;
    auto row = c.app.records.insert(tx, actor, entity, withKey(std::move(fields)));
    channelId = text(row, "id");
    c.app.records.setDetails(ws, channelId, {{"textBody", message}, {"conversationId", conversationId}});
    msgFields["channelEmailMessageId"] = channelId;
  }
  auto msg = c.app.records.insert(tx, actor, "conversationMessage", msgFields);
  std::string msgId = text(msg, "id");
  if (auto wu = c.workspaceUserId()) c.app.records.setDetails(ws, msgId, {{"sentByWorkspaceUserId", *wu}});
  c.app.records.update(tx, actor, "conversation", conversationId, {{"lastMessageAt", at}});
  for (auto& stat : c.app.records.list(ws, "inboxStat", "inboxId", inboxId))
    c.app.records.update(tx, actor, "inboxStat", text(stat, "id"),
                         {{"messagesSent", stat.at("messagesSent").to_number<int64_t>() + 1}});
  contacts::recordInteraction(c.app.records, tx, actor, contactId, at);
  tx.commit();

  carry(c.app, actor, entity, channelId, "pending");
  return messageItem(c, std::move(msg));
}

}  // namespace

void resumeReplyDeliveries(App& app) {
  for (auto& ws : app.accounts.organizationIds())
    for (const char* entity : {"channelSmsMessage", "channelEmailMessage"})
      for (const char* status : {"pending", "sent"})
        for (auto& row : app.records.list(ws, entity, "status", std::string(status)))
          if (text(row, "direction") == "outbound") carry(app, {ws, std::nullopt}, entity, text(row, "id"), status);
}

void addConversationRoutes(Routes& r) {
  r.add("GET", "/inboxes/:id/conversations", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    if (!live(c.app.records.get(c.workspaceId(), "inbox", id))) throw ApiError(404, "Inbox not found");
    return http::Response::json(200, conversationList(c, conversations::ListOwner::Inbox, id));
  });

  r.add("GET", "/outbounds/:id/conversations", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    if (!live(c.app.records.get(c.workspaceId(), "outbound", id))) throw ApiError(404, "Outbound not found");
    return http::Response::json(200, conversationList(c, conversations::ListOwner::Outbound, id));
  });

  r.add("GET", "/conversations/:id/messages", Access::Workspace, [](Call& c) {
    const auto& ws = c.workspaceId();
    auto conv = requireConversation(c, c.param("id"));
    auto rows = c.app.records.list(ws, "conversationMessage", "conversationId", text(conv, "id"));
    std::stable_sort(rows.begin(), rows.end(), [](const json::object& a, const json::object& b) {
      if (text(a, "messageAt") != text(b, "messageAt")) return text(a, "messageAt") < text(b, "messageAt");
      return a.at("sequence").to_number<int64_t>() < b.at("sequence").to_number<int64_t>();
    });
    ChannelRows known;
    for (const char* entity : {"channelSmsMessage", "channelCallMessage"})
      for (auto& row : c.app.records.list(ws, entity, "conversationId", text(conv, "id")))
        known.emplace(text(row, "id"), std::move(row));
    json::array out;
    out.reserve(rows.size());
    for (auto& m : rows) out.push_back(messageItem(c, std::move(m), &known));
    return http::Response::json(200, out);
  });

  r.add("POST", "/inboxes/:id/conversations/:conversationId/reply", Access::Workspace,
        [](Call& c) { return http::Response::json(200, reply(c)); });
}

}  // namespace tsr::api
