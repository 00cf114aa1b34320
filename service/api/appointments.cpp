// Appointments of the workspace, each with its participants.
//
//   GET    /appointments?rangeStart&rangeEnd     those overlapping the range (ISO instants), earliest first
//   GET    /appointments/{id}
//   POST   /appointments                         title, startTime, endTime, allDay, appointmentTypeId, description,
//                                                location, status, transparency, metadata, participants
//   PATCH  /appointments/{id}                    the same fields, only those sent change; `participants` replaces
//                                                the ones the appointment panel manages (see replaceParticipants)
//   DELETE /appointments/{id}                    with its participants
//   GET    /contacts/{id}/appointments           the contact's, earliest first
//   GET    /appointments/availability/busy-blocks?rangeStart&rangeEnd&workspaceUserIds[&excludeAppointmentId]
//          → {busyBlocks: [{workspaceUserId, blocks: [{appointmentId, start, end, title}]}]}; the range is read
//            as whole days in the workspace's zone (dates or instants), so a range within one day covers it.
//
// A member added to an appointment by someone else is told about it.
#include <algorithm>
#include <set>

#include "api/app.hpp"
#include "api/rows.hpp"
#include "appointments/calendar.hpp"
#include "appointments/store.hpp"
#include "core/clock.hpp"
#include "core/limits.hpp"
#include "outbounds/stats.hpp"
#include "store/activity_recorder.hpp"

namespace json = boost::json;

namespace tsr::api {

namespace {

// Looks up the appointment in the caller's workspace. A soft-deleted row (deletedAt not null) gets
// the same 404 as a missing one, so GET, PATCH and DELETE never act on deleted appointments.
json::object requireAppointment(Call& c, const std::string& id) {
  auto row = c.app.records.get(c.workspaceId(), "appointment", id);
  if (!row || !row->at("deletedAt").is_null()) throw ApiError(404, "Appointment not found");
  return *row;
}

// Wraps the single row in a one-element batch so the batch helper withParticipants can attach the
// participants, then unwraps its first entry. This relies on that helper returning one entry per
// row it is given.
json::object payload(Call& c, json::object row) {
  std::vector<json::object> one;
  one.push_back(std::move(row));
  return appointments::withParticipants(c.app, c.workspaceId(), std::move(one)).at(0).as_object();
}

// A missing key and an unparsable value both end in the same 400 naming the label. The raw text is
// read with a cap of 100 characters before msFromIso parses it to milliseconds.
int64_t instant(Fields& f, std::string_view key, std::string_view label) {
  auto raw = f.optString(key, 100);
  auto ms = raw ? msFromIso(*raw) : std::nullopt;
  if (!ms) throw ApiError(400, std::string(label) + " must be a date and time with its zone.");
  return *ms;
}

// The text is trimmed before the length check, so surrounding whitespace does not count toward
// max. An empty result becomes JSON null, so sending "" or only spaces clears the field instead of
// storing an empty string.
json::value optText(Fields& f, std::string_view key, size_t max, std::string_view label) {
  auto raw = f.optString(key, 100000);
  std::string t = raw ? trim(*raw) : std::string();
  limits::checkText(t, max, label);
  return t.empty() ? json::value(nullptr) : json::value(t);
}

// After checkParticipants accepts an entry, exactly one of contactId and workspaceUserId is
// non-empty.
struct Participant {
  std::string role, contactId, workspaceUserId;
};

// An absent or null list gives no participants. For a PATCH that still sends the key, that removes
// every managed participant. Duplicates are dropped after the first, so the first entry's role
// wins. For example, [{contactId:"a",role:"organizer"},{contactId:"a"}] yields one organizer.
std::vector<Participant> checkParticipants(Call& c, const json::value* v) {
  if (!v || v->is_null()) return {};
  if (!v->is_array()) throw ApiError(400, "participants must be a list.");
  if (v->as_array().size() > limits::kListValues) throw ApiError(400, "Too many participants.");
  std::vector<Participant> out;
  std::set<std::string> seen;
  for (auto& item : v->as_array()) {
    if (!item.is_object()) throw ApiError(400, "Each participant must be an object.");
    Fields p(item.as_object());
    Participant got;
    got.role = p.optString("role", 100).value_or("attendee");
    if (got.role != "attendee" && got.role != "organizer")
      throw ApiError(400, "A participant's role must be attendee or organizer.");
    got.contactId = p.optString("contactId", 200).value_or("");
    got.workspaceUserId = p.optString("workspaceUserId", 200).value_or("");
    p.finish();
    // The two emptiness flags are equal only when both ids were sent or neither was, and either
    // case is rejected.
    if (got.contactId.empty() == got.workspaceUserId.empty())
      throw ApiError(400, "Each participant is either a contact or a member.");
    if (!got.contactId.empty()) {
      auto contact = c.app.records.get(c.workspaceId(), "contact", got.contactId);
      if (!contact || !contact->at("deletedAt").is_null())
        throw ApiError(400, "The contact is not one of this workspace's contacts.");
    } else {
      auto wu = c.app.records.get(c.workspaceId(), "workspaceUser", got.workspaceUserId);
      // A member whose row still exists but whose status is "removed" is refused like a deleted
      // one.
      if (!wu || !wu->at("deletedAt").is_null() || text(*wu, "status") == "removed")
        throw ApiError(400, "Advisors must be members of this workspace.");
    }
    // The "w:" and "c:" prefixes keep member and contact ids apart in one set. A contact and a
    // member that share an id string are therefore not treated as duplicates.
    std::string key = got.contactId.empty() ? "w:" + got.workspaceUserId : "c:" + got.contactId;
    if (seen.insert(key).second) out.push_back(std::move(got));
  }
  return out;
}

// The appointment's fields from a creation or an update; an update sends any of them.
json::object readFields(Call& c, Fields& f, const json::object* stored) {
  json::object out;
  // On creation the title is always required. On update it is checked only when sent, and then it
  // must still be non-empty after trimming.
  if (!stored || f.has("title")) {
    auto raw = f.optString("title", 100000);
    std::string title = raw ? trim(*raw) : std::string();
    if (title.empty()) throw ApiError(400, "Title is required.");
    limits::checkText(title, limits::kLabel, "The title");
    out["title"] = title;
  }
  // When either time is sent on an update, both are rebuilt, the other from the stored row, so the
  // order check sees the combined pair. For example, a stored 10:00–11:00 patched with endTime
  // 09:30 fails because end <= start.
  bool timed = !stored || f.has("startTime") || f.has("endTime");
  if (timed) {
    // Dereferences msFromIso on the stored time, which requires stored times to be parseable. That
    // holds for rows written here, since they are always written through isoFromMs.
    int64_t start = stored && !f.has("startTime") ? *msFromIso(text(*stored, "startTime"))
                                                  : instant(f, "startTime", "The start time");
    int64_t end =
        stored && !f.has("endTime") ? *msFromIso(text(*stored, "endTime")) : instant(f, "endTime", "The end time");
    if (end <= start) throw ApiError(400, "The end time must be after the start time.");
    // Both times are written back through isoFromMs, so whatever zone offset was sent, stored
    // times share one format.
    out["startTime"] = isoFromMs(start);
    out["endTime"] = isoFromMs(end);
  }
  if (f.has("allDay")) {
    auto v = f.optBool("allDay");
    // A null allDay is accepted and stored as false. Any other non-boolean value is rejected.
    if (!v && !f.isNull("allDay")) throw ApiError(400, "allDay must be true or false.");
    out["allDay"] = v.value_or(false);
  }
  if (f.has("description")) out["description"] = optText(f, "description", limits::kNote, "The description");
  if (f.has("location")) out["location"] = optText(f, "location", limits::kLabel, "The location");
  if (f.has("status")) {
    std::string status = f.requireString("status", 100);
    if (status != "confirmed" && status != "cancelled") throw ApiError(400, "status must be confirmed or cancelled.");
    out["status"] = status;
  }
  if (f.has("transparency")) {
    std::string t = f.requireString("transparency", 100);
    if (t != "opaque" && t != "transparent") throw ApiError(400, "transparency must be opaque or transparent.");
    out["transparency"] = t;
  }
  // An empty or null id clears the type to null. A non-empty id must name a type row that exists
  // and is not soft-deleted.
  if (f.has("appointmentTypeId")) {
    auto id = f.optString("appointmentTypeId", 200).value_or("");
    if (!id.empty()) {
      // An archived type stays on the appointments booked with it.
      auto type = c.app.records.get(c.workspaceId(), "appointmentType", id);
      if (!type || !type->at("deletedAt").is_null()) throw ApiError(400, "Unknown appointment type.");
    }
    out["appointmentTypeId"] = id.empty() ? json::value(nullptr) : json::value(id);
  }
  // Follows the same rule as appointmentTypeId: empty clears the field, and a non-empty id must be
  // a live opportunity in this workspace.
  if (f.has("opportunityId")) {
    auto id = f.optString("opportunityId", 200).value_or("");
    if (!id.empty()) {
      auto opp = c.app.records.get(c.workspaceId(), "opportunity", id);
      if (!opp || !opp->at("deletedAt").is_null())
        throw ApiError(400, "The opportunity is not one of this workspace's opportunities.");
    }
    out["opportunityId"] = id.empty() ? json::value(nullptr) : json::value(id);
  }
  return out;
}

// The stored metadata with the answers replaced: keys other than the answers
// (how it was booked, the booking's zone, …) belong to others and stay.
json::value mergeMetadata(const json::object* stored, const json::value* sent, bool fullForm) {
  // Starts from the stored metadata, but only when it is an object. On creation stored is null, so
  // merging starts empty.
  json::object merged;
  if (stored)
    if (auto* m = stored->if_contains("metadata"); m && m->is_object()) merged = m->as_object();
  if (sent && !sent->is_null()) {
    if (!sent->is_object()) throw ApiError(400, "metadata must be an object.");
    // The merge is shallow: each top-level key sent replaces the stored one whole. For example,
    // stored {source:"booking",answers:{q1:"x"}} with sent {answers:{q2:"y"}} gives
    // {source:"booking",answers:{q2:"y"}}.
    for (auto& kv : sent->as_object()) merged[kv.key()] = kv.value();
    // The check runs on the merged value, so it also catches a non-object answers value that came
    // from the stored row.
    if (auto* answers = merged.if_contains("answers"); answers && !answers->is_object())
      throw ApiError(400, "The answers must be an object keyed by question.");
  } else if (fullForm) {
    // The panel leaves metadata out when no question is answered any more.
    merged.erase("answers");
  }
  // Empty metadata becomes null, so the field is cleared rather than stored as {}.
  return merged.empty() ? json::value(nullptr) : json::value(std::move(merged));
}

// Returns the calendar date of the instant in the workspace's time zone. An unparsable time gives
// an empty string, which then leaves the link's date parameter blank.
std::string dateInZone(Call& c, const std::string& iso) {
  auto ms = msFromIso(iso);
  if (!ms) return {};
  auto zone = outbounds::workspaceTimeZone(c.app, c.workspaceId());
  return appointments::dateOfDay(appointments::wallTimeIn(zone, *ms).day);
}

// Cancelled appointments notify nobody. The notification is written through the same transaction
// as the participant row that triggered it.
void tellAdvisor(Call& c, store::Db::Tx& tx, const json::object& appointment, const std::string& workspaceUserId) {
  if (text(appointment, "status") == "cancelled") return;
  std::string date = dateInZone(c, text(appointment, "startTime"));
  store::notify(c.app.records, tx, c.actor(),
                {workspaceUserId, "appointment_booked", "New appointment booked", text(appointment, "title"),
                 "/schedules?view=day&date=" + date, std::string("appointment"), text(appointment, "id")});
}

// Writes the participants sent for the appointment. Those the appointment
// panel manages (its members and its first contact) are replaced by the ones
// sent; a participant sent again keeps its row and response; every other
// participant (further contacts, booked guests) stays as it is.
void replaceParticipants(Call& c, store::Db::Tx& tx, const json::object& appointment,
                         const std::vector<Participant>& sent) {
  std::string id = text(appointment, "id");
  auto existing = c.app.records.list(c.workspaceId(), "appointmentParticipant", "appointmentId", id);
  std::set<std::string> managed;
  bool firstContactSeen = false;
  // Only member rows with role organizer, plus the first contact row in list order, are marked
  // managed. Member attendees and later contacts fall outside the set.
  for (auto& p : existing) {
    if (!text(p, "workspaceUserId").empty() && text(p, "role") == "organizer")
      managed.insert(text(p, "id"));
    else if (!text(p, "contactId").empty() && !firstContactSeen) {
      firstContactSeen = true;
      managed.insert(text(p, "id"));
    }
  }
  std::set<std::string> kept;
  for (auto& want : sent) {
    // The match is searched over every existing row, not just managed ones. Resending an unmanaged
    // participant therefore keeps it and can change its role.
    auto match = std::find_if(existing.begin(), existing.end(), [&](const json::object& p) {
      return want.contactId.empty() ? text(p, "workspaceUserId") == want.workspaceUserId
                                    : text(p, "contactId") == want.contactId;
    });
    if (match != existing.end()) {
      kept.insert(text(*match, "id"));
      // The role is written only when it differs, so resending an unchanged participant causes no
      // update.
      if (text(*match, "role") != want.role)
        c.app.records.update(tx, c.actor(), "appointmentParticipant", text(*match, "id"),
                             json::object{{"role", want.role}});
      continue;
    }
    json::object fields{{"appointmentId", id}, {"role", want.role}};
    if (!want.contactId.empty()) fields["contactId"] = want.contactId;
    if (!want.workspaceUserId.empty()) {
      fields["workspaceUserId"] = want.workspaceUserId;
      // The member's display name and e-mail are copied onto the new row at insertion. An empty
      // e-mail is left out.
      if (auto wu = c.app.records.get(c.workspaceId(), "workspaceUser", want.workspaceUserId)) {
        fields["name"] = text(*wu, "displayName");
        if (auto email = text(*wu, "email"); !email.empty()) fields["email"] = email;
      }
    }
    c.app.records.insert(tx, c.actor(), "appointmentParticipant", fields);
    // Only members inserted here are notified; a member who was resent and matched is not notified
    // again.
    if (!want.workspaceUserId.empty()) tellAdvisor(c, tx, appointment, want.workspaceUserId);
  }
  // Managed rows that were not matched are removed. For example, existing organizer member A,
  // first contact X and contact Y, with [member B] sent, remove A and X, keep Y, and insert and
  // notify B.
  for (auto& p : existing)
    if (managed.count(text(p, "id")) && !kept.count(text(p, "id")))
      c.app.records.remove(tx, c.actor(), "appointmentParticipant", text(p, "id"));
}

// Splits on commas, trims each piece and drops empty ones, but keeps duplicates. For example, "a,
// ,b," gives ["a","b"]. Because the loop runs while at <= size, the last segment is read, and the
// loop ends once at passes size.
std::vector<std::string> splitIds(const std::string& s) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= s.size()) {
    size_t comma = s.find(',', at);
    if (comma == std::string::npos) comma = s.size();
    auto id = trim(s.substr(at, comma - at));
    if (!id.empty()) out.push_back(id);
    at = comma + 1;
  }
  return out;
}

}  // namespace

void addAppointmentRoutes(Routes& r) {
  r.add("GET", "/appointments/availability/busy-blocks", Access::Workspace, [](Call& c) {
    auto from = c.req.queryParam("rangeStart"), to = c.req.queryParam("rangeEnd");
    if (!from || !to) throw ApiError(400, "rangeStart and rangeEnd are required.");
    auto zone = outbounds::workspaceTimeZone(c.app, c.workspaceId());
    // Unlike GET /appointments, both ends may be dates or instants, and the span is widened to
    // whole days in the workspace zone. wholeDaysIn returns nothing for unreadable input or an end
    // before the start.
    auto span = appointments::wholeDaysIn(zone, *from, *to);
    if (!span) throw ApiError(400, "The range must be two dates or instants, the end not before the start.");
    auto ids = splitIds(c.req.queryParam("workspaceUserIds").value_or(""));
    // The limit counts ids after splitting, so empty entries in the list do not count toward it.
    if (ids.size() > limits::kListValues) throw ApiError(400, "Too many members.");
    auto busy =
        appointments::busyOf(c.app, c.workspaceId(), ids, *span, c.req.queryParam("excludeAppointmentId").value_or(""));
    json::array out;
    // The output follows the requested order, and each id appears even with no blocks, because
    // busy[id] yields an empty list for absent keys. A duplicated id appears twice.
    for (auto& id : ids) {
      json::array blocks;
      for (auto& b : busy[id])
        blocks.push_back(json::object{{"appointmentId", b.appointmentId},
                                      {"start", isoFromMs(b.span.start)},
                                      {"end", isoFromMs(b.span.end)},
                                      {"title", b.title}});
      out.push_back(json::object{{"workspaceUserId", id}, {"blocks", std::move(blocks)}});
    }
    return http::Response::json(200, json::object{{"busyBlocks", std::move(out)}});
  });

  r.add("GET", "/appointments", Access::Workspace, [](Call& c) {
    auto from = c.req.queryParam("rangeStart"), to = c.req.queryParam("rangeEnd");
    auto start = from ? msFromIso(*from) : std::nullopt;
    auto end = to ? msFromIso(*to) : std::nullopt;
    // Here both ends must be instants with a zone. An end equal to the start is allowed.
    if (!start || !end) throw ApiError(400, "rangeStart and rangeEnd must be dates and times with their zone.");
    if (*end < *start) throw ApiError(400, "The range must not end before it starts.");
    auto rows = appointments::overlapping(c.app, c.workspaceId(), {*start, *end});
    return http::Response::json(200, appointments::withParticipants(c.app, c.workspaceId(), std::move(rows)));
  });

  r.add("GET", "/appointments/:id", Access::Workspace,
        [](Call& c) { return http::Response::json(200, payload(c, requireAppointment(c, c.param("id")))); });

  r.add("GET", "/contacts/:id/appointments", Access::Workspace, [](Call& c) {
    auto contact = c.app.records.get(c.workspaceId(), "contact", c.param("id"));
    if (!contact || !contact->at("deletedAt").is_null()) throw ApiError(404, "Contact not found.");
    // The set removes duplicates when the contact appears on an appointment more than once. It
    // also orders ids before rows are loaded.
    std::set<std::string> ids;
    for (auto& p : c.app.records.list(c.workspaceId(), "appointmentParticipant", "contactId", c.param("id")))
      ids.insert(text(p, "appointmentId"));
    std::vector<json::object> rows;
    // Participant rows whose appointment is missing or soft-deleted are skipped.
    for (auto& id : ids)
      if (auto a = c.app.records.get(c.workspaceId(), "appointment", id); a && a->at("deletedAt").is_null())
        rows.push_back(std::move(*a));
    // Sorting ISO strings matches time order while they share one format, which readFields gives
    // them. The id breaks ties between equal start times, so the order is stable.
    std::sort(rows.begin(), rows.end(), [](const json::object& a, const json::object& b) {
      return std::make_pair(text(a, "startTime"), text(a, "id")) < std::make_pair(text(b, "startTime"), text(b, "id"));
    });
    return http::Response::json(200, appointments::withParticipants(c.app, c.workspaceId(), std::move(rows)));
  });

  r.add("POST", "/appointments", Access::Workspace, [](Call& c) {
    auto f = c.body();
    // Every read and check runs before the transaction opens, so a rejected request writes
    // nothing.
    auto fields = readFields(c, f, nullptr);
    auto participants = checkParticipants(c, f.optValue("participants"));
    auto metadata = mergeMetadata(nullptr, f.optValue("metadata"), false);
    f.finish();
    if (!metadata.is_null()) fields["metadata"] = metadata;
    store::Db::Tx tx(c.app.db);
    auto row = c.app.records.insert(tx, c.actor(), "appointment", fields);
    // A new appointment has no participant rows, so every participant sent is inserted, and each
    // member among them is notified.
    replaceParticipants(c, tx, row, participants);
    tx.commit();
    return http::Response::json(200, payload(c, std::move(row)));
  });

  r.add("PATCH", "/appointments/:id", Access::Workspace, [](Call& c) {
    auto stored = requireAppointment(c, c.param("id"));
    auto f = c.body();
    auto fields = readFields(c, f, &stored);
    // The key being present, even as null, means the panel sent its full form. The managed
    // participants are then replaced.
    bool fullForm = f.has("participants");
    auto participants = checkParticipants(c, f.optValue("participants"));
    if (f.has("metadata") || fullForm) {
      auto metadata = mergeMetadata(&stored, f.optValue("metadata"), fullForm);
      // Metadata joins the update only when the merge actually changed it.
      if (metadata != stored.at("metadata")) fields["metadata"] = metadata;
    }
    f.finish();
    // A participants list alone counts as a change even when no field changed.
    if (fields.empty() && !fullForm) throw ApiError(400, "Nothing to change");
    store::Db::Tx tx(c.app.db);
    // With no field changes, the stored row is used as is. Participants are still replaced, and
    // any notifications read the stored title and times.
    auto row = fields.empty() ? stored : c.app.records.update(tx, c.actor(), "appointment", c.param("id"), fields);
    if (fullForm) replaceParticipants(c, tx, row, participants);
    tx.commit();
    return http::Response::json(200, payload(c, std::move(row)));
  });

  r.add("DELETE", "/appointments/:id", Access::Workspace, [](Call& c) {
    requireAppointment(c, c.param("id"));
    store::Db::Tx tx(c.app.db);
    // Participant rows are removed in the same transaction as the appointment, so neither is left
    // without the other if the commit fails.
    for (auto& p : c.app.records.list(c.workspaceId(), "appointmentParticipant", "appointmentId", c.param("id")))
      c.app.records.remove(tx, c.actor(), "appointmentParticipant", text(p, "id"));
    c.app.records.remove(tx, c.actor(), "appointment", c.param("id"));
    tx.commit();
    return http::Response::json(200, json::object{{"success", true}});
  });
}

}  // namespace tsr::api
