#include "demo/activity.hpp"

#include "contacts/interactions.hpp"
#include "core/clock.hpp"

namespace json = boost::json;

namespace tsr::demo {

std::string Writer::put(std::string_view entity, json::object fields) {
  auto row = app.records.insert(tx, actor, entity, fields);
  std::string id(row["id"].as_string());
  written.push_back(json::object{{"table", entity}, {"id", id}});
  return id;
}

void Writer::change(std::string_view entity, const std::string& id, json::object fields) {
  app.records.update(tx, actor, entity, id, fields);
  written.push_back(json::object{{"table", entity}, {"id", id}});
}

std::string Writer::firstId(std::string_view entity, const std::string& column, const std::string& value) {
  auto rows = column.empty() ? app.records.list(actor.workspaceId, entity)
                             : app.records.list(actor.workspaceId, entity, column, value);
  return rows.empty() ? std::string() : std::string(rows.front()["id"].as_string());
}

std::string contactFor(Writer& w, const Caller& c, const std::string& ownerWu) {
  if (!c.phone.empty()) {
    if (auto id = w.firstId("contact", "phoneNumber", c.phone); !id.empty()) return id;
  }
  if (!c.email.empty()) {
    if (auto id = w.firstId("contact", "email", c.email); !id.empty()) return id;
  }
  json::object f{{"firstName", c.firstName}, {"lastName", c.lastName}};
  if (!c.phone.empty()) f["phoneNumber"] = c.phone;
  if (!c.email.empty()) f["email"] = c.email;
  if (!ownerWu.empty()) f["ownerWorkspaceUserId"] = ownerWu;
  return w.put("contact", f);
}

// A message with the contact: its last interaction moves forward.
static void interaction(Writer& w, const std::string& contactId, const std::string& at) {
  if (contacts::recordInteraction(w.app.records, w.tx, w.actor, contactId, at))
    w.written.push_back(json::object{{"table", "contact"}, {"id", contactId}});
}

static std::string inboxAgent(Writer& w, const std::string& inboxId) {
  auto inbox = w.app.records.get(w.actor.workspaceId, "inbox", inboxId);
  if (!inbox) throw ApiError(404, "Unknown inbox");
  return std::string(inbox->at("agentId").as_string());
}

static std::string inboxNumber(Writer& w) {
  auto rows = w.app.records.list(w.actor.workspaceId, "channelPhoneNumber");
  return rows.empty() ? "+15550100100" : std::string(rows.front()["phoneNumber"].as_string());
}

static std::string newConversation(Writer& w, const std::string& contactId, const std::string& inboxId,
                                   const std::string& at, const std::string& goal) {
  return w.put("conversation", {{"agentId", inboxAgent(w, inboxId)},
                                {"contactId", contactId},
                                {"inboxId", inboxId},
                                {"origin", "inbound"},
                                {"goal", goal},
                                {"status", "active"},
                                {"lastMessageAt", at},
                                {"sentiment", "neutral"}});
}

static void notifyAll(Writer& w, const std::string& title, const std::string& body, const std::string& type,
                      const std::string& entityType, const std::string& entityId, const std::string& href) {
  for (auto& wu : w.app.records.list(w.actor.workspaceId, "workspaceUser", "status", std::string("active"))) {
    w.put("notification", {{"workspaceUserId", wu["id"]},
                           {"title", title},
                           {"body", body},
                           {"type", type},
                           {"relatedEntityType", entityType},
                           {"relatedEntityId", entityId},
                           {"href", href}});
  }
}

json::object inboundCall(Writer& w, const Caller& c, const std::string& inboxId, int64_t atMs,
                         const std::vector<std::pair<std::string, std::string>>& transcript) {
  std::string at = isoFromMs(atMs);
  std::string contactId = contactFor(w, c, "");
  std::string conv = newConversation(w, contactId, inboxId, at, "Answer the caller's question");
  std::string call = w.put("channelCallMessage", {{"direction", "inbound"},
                                                  {"fromNumber", c.phone},
                                                  {"toNumber", inboxNumber(w)},
                                                  {"contactId", contactId},
                                                  {"conversationId", conv},
                                                  {"status", "completed"},
                                                  {"transcriptionStatus", "completed"},
                                                  {"summaryStatus", "completed"}});
  json::array lines;
  int64_t t = 0;
  for (auto& [speaker, text] : transcript) {
    lines.push_back(json::object{{"speaker", speaker}, {"text", text}, {"timestamp", t}});
    t += 6 + static_cast<int64_t>(text.size() / 18);
  }
  w.app.records.setDetails(w.actor.workspaceId, call,
                           {{"durationSeconds", t}, {"recordingUrl", nullptr}, {"transcript", std::move(lines)}});
  std::string preview = transcript.empty() ? "Call" : transcript.back().second.substr(0, 120);
  std::string msg = w.put("conversationMessage", {{"conversationId", conv},
                                                  {"channelType", "call"},
                                                  {"channelCallMessageId", call},
                                                  {"messageAt", at},
                                                  {"preview", preview},
                                                  {"role", "contact"},
                                                  {"sequence", 1}});
  w.put("auditActivity", {{"action", "call_completed"},
                          {"entityType", "contact"},
                          {"entityId", contactId},
                          {"callMessageId", call},
                          {"occurredAt", at}});
  w.put("auditActivity",
        {{"action", "ai_decision"},
         {"entityType", "conversation"},
         {"entityId", conv},
         {"occurredAt", at},
         {"metadata", json::object{{"decision", "continue"},
                                   {"reasoning", "The caller's question was answered; no hand-off needed."}}}});
  interaction(w, contactId, at);
  notifyAll(w, "New call from " + c.firstName + " " + c.lastName, preview, "conversation", "conversation", conv,
            "/inboxes/" + inboxId + "/conversations/" + conv);
  return {{"contactId", contactId}, {"conversationId", conv}, {"callMessageId", call}, {"conversationMessageId", msg}};
}

json::object inboundSms(Writer& w, const Caller& c, const std::string& inboxId, int64_t atMs, const std::string& text,
                        const std::string& reply) {
  std::string at = isoFromMs(atMs);
  std::string contactId = contactFor(w, c, "");
  std::string conv = newConversation(w, contactId, inboxId, at, "Reply to the text message");
  std::string number = inboxNumber(w);
  std::string sms = w.put("channelSmsMessage", {{"direction", "inbound"},
                                                {"fromNumber", c.phone},
                                                {"toNumber", number},
                                                {"messageBody", text},
                                                {"contactId", contactId},
                                                {"conversationId", conv},
                                                {"status", "received"},
                                                {"sentAt", at}});
  std::string msg = w.put("conversationMessage", {{"conversationId", conv},
                                                  {"channelType", "sms"},
                                                  {"channelSmsMessageId", sms},
                                                  {"messageAt", at},
                                                  {"preview", text.substr(0, 120)},
                                                  {"role", "contact"},
                                                  {"sequence", 1}});
  json::object out{
      {"contactId", contactId}, {"conversationId", conv}, {"smsMessageId", sms}, {"conversationMessageId", msg}};
  if (!reply.empty()) {
    std::string replyAt = isoFromMs(atMs + 20000);
    std::string out2 = w.put("channelSmsMessage", {{"direction", "outbound"},
                                                   {"fromNumber", number},
                                                   {"toNumber", c.phone},
                                                   {"messageBody", reply},
                                                   {"contactId", contactId},
                                                   {"conversationId", conv},
                                                   {"status", "delivered"},
                                                   {"sentAt", replyAt},
                                                   {"deliveredAt", replyAt}});
    w.put("conversationMessage", {{"conversationId", conv},
                                  {"channelType", "sms"},
                                  {"channelSmsMessageId", out2},
                                  {"messageAt", replyAt},
                                  {"preview", reply.substr(0, 120)},
                                  {"role", "agent"},
                                  {"sequence", 2}});
    w.change("conversation", conv, {{"lastMessageAt", replyAt}});
    out["replySmsMessageId"] = out2;
  }
  interaction(w, contactId, reply.empty() ? at : isoFromMs(atMs + 20000));
  notifyAll(w, "New text from " + c.firstName + " " + c.lastName, text.substr(0, 120), "conversation", "conversation",
            conv, "/inboxes/" + inboxId + "/conversations/" + conv);
  return out;
}

json::object inboundEmail(Writer& w, const Caller& c, const std::string& inboxId, int64_t atMs,
                          const std::string& subject, const std::string& body) {
  std::string at = isoFromMs(atMs);
  std::string contactId = contactFor(w, c, "");
  std::string conv = newConversation(w, contactId, inboxId, at, "Answer the e-mail");
  std::string email = w.put("channelEmailMessage", {{"direction", "inbound"},
                                                    {"fromAddress", c.email},
                                                    {"toAddresses", json::array{"hello@demo-workspace.example"}},
                                                    {"subject", subject},
                                                    {"contactId", contactId},
                                                    {"status", "received"},
                                                    {"sentAt", at},
                                                    {"deliveredAt", at}});
  w.app.records.setDetails(w.actor.workspaceId, email, {{"textBody", body}, {"conversationId", conv}});
  std::string msg = w.put("conversationMessage", {{"conversationId", conv},
                                                  {"channelType", "email"},
                                                  {"channelEmailMessageId", email},
                                                  {"messageAt", at},
                                                  {"preview", body.substr(0, 120)},
                                                  {"role", "contact"},
                                                  {"sequence", 1}});
  w.put("auditActivity", {{"action", "email_received"},
                          {"entityType", "contact"},
                          {"entityId", contactId},
                          {"emailMessageId", email},
                          {"occurredAt", at}});
  interaction(w, contactId, at);
  notifyAll(w, "New e-mail from " + c.firstName + " " + c.lastName, subject, "conversation", "conversation", conv,
            "/inboxes/" + inboxId + "/conversations/" + conv);
  return {
      {"contactId", contactId}, {"conversationId", conv}, {"emailMessageId", email}, {"conversationMessageId", msg}};
}

std::string facetSuggestion(Writer& w, const std::string& contactId, const std::string& why) {
  std::string type;
  for (auto& def :
       w.app.records.list(w.actor.workspaceId, "facetDefinition", "targetObjectType", std::string("contact")))
    if (def.at("key").as_string() == "type" && def.at("createdBySystem").as_bool()) type = def.at("id").as_string();
  if (type.empty()) throw ApiError(409, "The workspace has no contact Type field");
  return w.put("facetSuggestion", {{"facetDefinitionId", type},
                                   {"targetObjectType", "contact"},
                                   {"targetObjectId", contactId},
                                   {"valueText", "customer"},
                                   {"sourceType", "conversation"},
                                   {"sourceDescription", why}});
}

json::object aiSuggestion(Writer& w, const std::string& contactId, const std::string& title,
                          const std::string& reasoning) {
  std::string id = w.put("taskSuggestion", {{"contactId", contactId},
                                            {"title", title},
                                            {"reasoning", reasoning},
                                            {"confidence", "high"},
                                            {"dueDateHint", "tomorrow"},
                                            {"sourceType", "conversation"},
                                            {"status", "pending"}});
  notifyAll(w, "New AI suggestion", title, "task_suggestion", "taskSuggestion", id, "/tasks");
  return {{"taskSuggestionId", id}, {"contactId", contactId}};
}

}  // namespace tsr::demo
