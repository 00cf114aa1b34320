// The activity feed of a record.
//
//   GET /activities?entityType=&entityId=&actions=…&actions=…
//
// Answers { items }: the visible activities linked to the record, newest first, each with its
// actor's name, the name of the record it is about, and the note or message it concerns.
#include <set>

#include "api/app.hpp"
#include "api/recordings.hpp"

namespace json = boost::json;

namespace tsr::api {

namespace {

// Becomes the LIMIT of the feed query, so a response holds at most this many activities.
constexpr int kFeedLimit = 200;

// A missing key and a non-string value both give an empty string, so callers test only for
// emptiness.
std::string text(const json::object& o, std::string_view key) {
  auto* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// Only the five listed types are named. Any other type, or a record that can't be read, gives an
// empty name, and attachRelated then leaves out "entityName".
std::string entityName(App& app, const std::string& ws, const std::string& type, const std::string& id) {
  static const std::set<std::string> named = {"contact", "opportunity", "task", "outbound", "appointment"};
  if (!named.count(type)) return {};
  auto row = app.records.get(ws, type, id);
  if (!row) return {};
  if (type == "contact") {
    std::string name = text(*row, "firstName");
    // The space is added only when both parts exist. For example, firstName "" and lastName "Lee"
    // give "Lee". An empty result then falls back to the email, then to the phone number.
    if (auto last = text(*row, "lastName"); !last.empty()) name += (name.empty() ? "" : " ") + last;
    if (name.empty()) name = text(*row, "email");
    if (name.empty()) name = text(*row, "phoneNumber");
    return name;
  }
  if (type == "task" || type == "appointment") return text(*row, "title");
  return text(*row, "name");
}

// Enriches activity `a` in place. Each related item is added only when its id is present and its
// record can be read; otherwise its key is simply absent.
void attachRelated(Call& c, const std::string& ws, json::object& a) {
  App& app = c.app;
  if (auto actor = text(a, "actorWorkspaceUserId"); !actor.empty())
    if (auto wu = app.records.get(ws, "workspaceUser", actor))
      a["actor"] = json::object{{"displayName", text(*wu, "displayName")}};
  if (auto name = entityName(app, ws, text(a, "entityType"), text(a, "entityId")); !name.empty())
    a["entityName"] = name;
  // A note with a non-null deletedAt is not attached, so deleted notes never show their content in
  // the feed.
  if (auto id = text(a, "noteId"); !id.empty())
    if (auto note = app.records.get(ws, "note", id); note && note->at("deletedAt").is_null())
      a["note"] = json::object{{"content", note->at("content")}};
  if (auto id = text(a, "emailMessageId"); !id.empty())
    if (auto email = app.records.get(ws, "channelEmailMessage", id)) {
      // The message details may be missing. The empty fallback object then makes "textBody" null.
      auto details = app.records.details(ws, id).value_or(json::object{});
      a["emailMessage"] = json::object{{"subject", email->at("subject")},
                                       {"toAddresses", email->at("toAddresses")},
                                       {"fromAddress", email->at("fromAddress")},
                                       {"textBody", details.contains("textBody") ? details["textBody"] : nullptr}};
    }
  // The SMS id is read from the "metadata" object, not from a top-level field as the note and
  // email ids are.
  auto* meta = a.if_contains("metadata");
  if (meta && meta->is_object())
    if (auto id = text(meta->as_object(), "smsMessageId"); !id.empty())
      if (auto sms = app.records.get(ws, "channelSmsMessage", id))
        a["smsMessage"] = json::object{{"messageBody", sms->at("messageBody")}};
  if (auto id = text(a, "callMessageId"); !id.empty()) {
    auto details = app.records.details(ws, id).value_or(json::object{});
    auto url = recordingUrlOf(c, id, details);
    // The direction tells which end of the call is the contact's; the business's own line is the other.
    auto call = app.records.get(ws, "channelCallMessage", id);
    // When the call record can't be read, direction and status are empty strings, while the
    // recording and transcript may still come from the details.
    a["callMessage"] = json::object{{"recordingUrl", url ? json::value(*url) : json::value(nullptr)},
                                    {"transcript", details.contains("transcript") ? details["transcript"] : nullptr},
                                    {"direction", call ? text(*call, "direction") : std::string()},
                                    {"status", call ? text(*call, "status") : std::string()}};
    // The duration is known once the call has ended, after its activity was written. Adding
    // keys above may have moved the object's storage, so the metadata is looked up again.
    meta = a.if_contains("metadata");
    // A duration already stored in the metadata is kept; the one from the call details only fills
    // a gap.
    if (meta && meta->is_object() && !meta->as_object().contains("durationSeconds") &&
        details.contains("durationSeconds"))
      meta->as_object()["durationSeconds"] = details["durationSeconds"];
  }
}

}  // namespace

void addActivityRoutes(Routes& r) {
  r.add("GET", "/activities", Access::Workspace, [](Call& c) {
    auto type = c.req.queryParam("entityType");
    auto id = c.req.queryParam("entityId");
    // Both query parameters must be present and non-empty; otherwise the request is refused with
    // 400.
    if (!type || type->empty() || !id || id->empty()) throw ApiError(400, "entityType and entityId are required");
    std::vector<std::string> actions;
    for (auto& [k, v] : c.req.query)
      if ((k == "actions" || k == "actions[]") && !v.empty()) actions.push_back(v);
    // Caps the number of placeholders the IN list adds to the statement.
    if (actions.size() > 50) throw ApiError(400, "Too many actions");
    const std::string& ws = c.workspaceId();
    std::string sql =
        "SELECT a.\"id\" FROM \"audit_activities\" a JOIN \"audit_activity_entities\" l ON l.\"auditActivityId\" = "
        "a.\"id\" AND l.\"workspaceId\" = a.\"workspaceId\" WHERE a.\"workspaceId\" = ? AND l.\"entityType\" = ? AND "
        "l.\"entityId\" = ? AND a.\"deletedAt\" IS NULL AND l.\"deletedAt\" IS NULL AND a.\"isVisibleInFeed\"";
    if (!actions.empty()) {
      sql += " AND a.\"action\" IN (";
      // One placeholder per action, separated by commas. For example, three actions give "IN (?,
      // ?, ?)".
      for (size_t i = 0; i < actions.size(); ++i) sql += i ? ", ?" : "?";
      sql += ")";
    }
    // rowid breaks ties between activities with the same occurredAt, so the newest-first order is
    // stable.
    sql += " ORDER BY a.\"occurredAt\" DESC, a.rowid DESC LIMIT " + std::to_string(kFeedLimit);
    // Prepared per request: the action list gives the statement a different shape each time.
    std::vector<std::string> ids;
    {
      // The statement lives only inside this block, so it is finished before the activities are
      // loaded one by one below.
      store::Stmt st(c.app.db.handle(), sql);
      st.bind(1, ws).bind(2, *type).bind(3, *id);
      // Placeholders 1 to 3 are workspace, type and id. The actions follow from 4, in the order
      // their "?" were appended.
      int i = 4;
      for (auto& action : actions) st.bind(i++, action);
      while (st.step()) ids.push_back(st.getText(0));
    }
    json::array items;
    for (auto& activityId : ids) {
      auto a = c.app.records.get(ws, "auditActivity", activityId);
      // An id whose record can't be read is skipped, so the feed may hold fewer items than the
      // query returned.
      if (!a) continue;
      attachRelated(c, ws, *a);
      items.push_back(std::move(*a));
    }
    return http::Response::json(200, json::object{{"items", std::move(items)}});
  });
}

}  // namespace tsr::api
