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
#include <unordered_map>

#include "api/conversations.hpp"

#include "api/recordings.hpp"
#include "channels/addresses.hpp"
#include "channels/store.hpp"
#include "conversations/list.hpp"
#include "conversations/preview.hpp"
#include "conversations/send.hpp"
#include "core/clock.hpp"
#include "core/limits.hpp"
#include "facets/values.hpp"
#include "outbounds/touches.hpp"

namespace json = boost::json;

namespace tsr::api {

namespace {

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
  int64_t now = nowMs();
  std::string contactId = text(*contact, "id");
  route.to = conversations::checkRecipientOf(c.app, ws, channel, route.to, contactId,
                                             channels::workspaceCountry(c.app.records, ws), now);

  auto actor = c.actor();
  conversations::Outgoing out{.conversationId = text(conv, "id"),
                              .contactId = contactId,
                              .channel = channel,
                              .from = route.from,
                              .fromId = route.fromId,
                              .to = route.to,
                              .message = message,
                              .subject = {},
                              .idempotencyKey = c.req.header("idempotency-key"),
                              .sentByWorkspaceUserId = c.workspaceUserId()};
  store::Db::Tx tx(c.app.db);
  auto written = conversations::writeOutgoing(c.app, tx, actor, out);
  for (auto& stat : c.app.records.list(ws, "inboxStat", "inboxId", inboxId))
    c.app.records.update(tx, actor, "inboxStat", text(stat, "id"),
                         {{"messagesSent", stat.at("messagesSent").to_number<int64_t>() + 1}});
  tx.commit();

  conversations::carry(c.app, actor, written.channelEntity, written.channelMessageId, "pending");
  auto msg = std::move(written.message);
  return messageItem(c, std::move(msg));
}

}  // namespace

void resumeReplyDeliveries(App& app) {
  for (auto& ws : app.accounts.organizationIds())
    for (const char* entity : {"channelSmsMessage", "channelEmailMessage"})
      for (const char* status : {"pending", "sent"})
        for (auto& row : app.records.list(ws, entity, "status", std::string(status)))
          if (text(row, "direction") == "outbound") {
            std::string id = text(row, "id");
            store::Actor actor{ws, std::nullopt};
            conversations::carry(app, actor, entity, id, status, outbounds::carrierListener(app, actor, entity, id));
          }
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
