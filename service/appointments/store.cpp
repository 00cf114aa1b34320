/*
 * Reads appointment data of one workspace, from SQL and through the records layer. overlapping
 * selects the ids of live appointments whose times cross a span, then loads each row.
 * withParticipants attaches each appointment's participant rows and gives contact participants a
 * display name. busyOf gathers, for each requested member, the spans of appointments that keep
 * them busy.
 */
#include "appointments/store.hpp"

#include <set>

#include "core/clock.hpp"

namespace json = boost::json;

namespace tsr::appointments {

namespace {

// A missing or non-string field reads as an empty string, so an absent name part adds nothing to a
// joined name.
std::string text(const json::object& row, std::string_view key) {
  auto* v = row.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

}  // namespace

std::vector<json::object> overlapping(api::App& app, const std::string& ws, Span span) {
  // Stored instants share one ISO form, so they compare as text.
  auto& st = app.db.prepare(
      "SELECT id FROM appointments WHERE workspaceId = ? AND deletedAt IS NULL AND startTime < ? AND endTime > ? "
      "ORDER BY startTime, id");
  // start < span end and end > span start is the same half-open test as overlaps(). An appointment
  // that ends exactly when the span starts is left out.
  st.bindAll(ws, isoFromMs(span.end), isoFromMs(span.start));
  std::vector<std::string> ids;
  while (st.step()) ids.push_back(st.getText(0));
  // All ids are read and the statement is reset before any row is loaded. Ids for which
  // records.get finds nothing are skipped.
  st.reset();
  std::vector<json::object> out;
  for (auto& id : ids)
    if (auto row = app.records.get(ws, "appointment", id)) out.push_back(std::move(*row));
  return out;
}

json::array withParticipants(api::App& app, const std::string& ws, std::vector<json::object> appointments) {
  std::map<std::string, std::string> contactNames;
  // Names are cached for one call, so a contact on several appointments is read once. The name is
  // first and last name trimmed, else the email, else the phone. A contact with none of these, or
  // one not found, is cached as empty and gives null.
  auto nameOf = [&](const std::string& contactId) -> json::value {
    auto found = contactNames.find(contactId);
    if (found == contactNames.end()) {
      std::string name;
      if (auto c = app.records.get(ws, "contact", contactId)) {
        name = trim(text(*c, "firstName") + " " + text(*c, "lastName"));
        if (name.empty()) name = text(*c, "email");
        if (name.empty()) name = text(*c, "phoneNumber");
      }
      found = contactNames.emplace(contactId, name).first;
    }
    return found->second.empty() ? json::value(nullptr) : json::value(found->second);
  };
  json::array out;
  for (auto& a : appointments) {
    json::array participants;
    for (auto& p : app.records.list(ws, "appointmentParticipant", "appointmentId", text(a, "id"))) {
      if (auto contact = text(p, "contactId"); !contact.empty()) p["contactName"] = nameOf(contact);
      participants.push_back(std::move(p));
    }
    a["participants"] = std::move(participants);
    out.push_back(std::move(a));
  }
  return out;
}

std::map<std::string, std::vector<Block>> busyOf(api::App& app, const std::string& ws,
                                                 const std::vector<std::string>& workspaceUserIds, Span span,
                                                 const std::string& excludeId) {
  std::map<std::string, std::vector<Block>> out;
  std::set<std::string> wanted(workspaceUserIds.begin(), workspaceUserIds.end());
  // Every requested member gets an entry, left empty when free, so callers can index by any
  // requested id. Duplicate ids collapse, and an empty request returns before any query runs.
  for (auto& wu : wanted) out[wu];
  if (wanted.empty()) return out;
  auto& st = app.db.prepare(
      "SELECT p.workspaceUserId, a.id, a.title, a.startTime, a.endTime FROM appointments a "
      "JOIN appointment_participants p ON p.appointmentId = a.id AND p.workspaceId = a.workspaceId "
      "AND p.deletedAt IS NULL "
      "WHERE a.workspaceId = ? AND a.deletedAt IS NULL AND a.status <> 'cancelled' AND a.transparency <> "
      "'transparent' AND a.startTime < ? AND a.endTime > ? AND a.id <> ? AND p.workspaceUserId IS NOT NULL "
      "ORDER BY a.startTime, a.id");
  st.bindAll(ws, isoFromMs(span.end), isoFromMs(span.start), excludeId);
  while (st.step()) {
    std::string wu = st.getText(0);
    if (!wanted.count(wu)) continue;
    auto start = msFromIso(st.getText(3)), end = msFromIso(st.getText(4));
    // Rows whose start or end does not parse as ISO are skipped rather than counted as busy.
    if (!start || !end) continue;
    auto& blocks = out[wu];
    std::string id = st.getText(1);
    // A member listed twice on one appointment is busy once.
    if (!blocks.empty() && blocks.back().appointmentId == id) continue;
    blocks.push_back({id, st.getText(2), {*start, *end}});
  }
  st.reset();
  return out;
}

}  // namespace tsr::appointments
