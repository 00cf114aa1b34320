// The public booking page's endpoints: no sign-in, a workspace by its slug and
// one of its active appointment types by the type's slug. An unknown slug or an
// archived type is 404 "Not found".
//
//   GET  /public/booking/{workspaceSlug}/{typeSlug}
//     → { now: ISO instant of the service's clock,
//         workspace: {name, timeZone},
//         type: {title, description, duration, slotInterval (null: the duration), bufferBefore, bufferAfter,
//                minimumNotice (minutes), maxAdvanceDays, color, disableCancelling, disableRescheduling},
//         questions: [{identifier, label, inputType, placeholder, required, configJson}]   enabled ones, in order,
//         availabilityRules: [{days, startTime, endTime}]   active weekly windows, wall times in the workspace zone,
//         exceptions: [{date, isAvailable, startTime, endTime}],
//         advisors: [{busy: [{start, end}]}]   one per active advisor, their busy time up to the horizon }
//     A slot is offered when it is one of the booking preview's slots (the weekday's windows stepped by
//     slotInterval, at least minimumNotice ahead, at most maxAdvanceDays days after today, all in the workspace
//     zone), an exception's date does not take it out (isAvailable false without times closes the day, with
//     times closes that part; isAvailable true with times replaces the weekday's windows), and at least one
//     advisor is free over [start − bufferBefore, end + bufferAfter).
//
//   POST /public/booking/{workspaceSlug}/{typeSlug}
//     body {startTime: ISO instant, timeZone (the visitor's), firstName, lastName, email, phoneNumber?,
//           answers: {identifier: value}}
//     → {appointment: {id, startTime, endTime}, title}
//     400 with a message for an invalid input or a time that is not a slot; 409 "This time is no longer
//     available. Please choose another time." when every advisor is busy at it; 429 when one address books too
//     often (10 bookings in 10 minutes).
#include "api/booking.hpp"

#include <deque>

#include "api/idempotency.hpp"
#include "api/rows.hpp"
#include "api/workspace_preferences.hpp"
#include "appointments/answers.hpp"
#include "appointments/calendar.hpp"
#include "appointments/store.hpp"
#include "channels/addresses.hpp"
#include "core/clock.hpp"
#include "core/limits.hpp"
#include "outbounds/stats.hpp"
#include "store/activity_recorder.hpp"

namespace json = boost::json;

namespace tsr::api {

namespace {

constexpr int64_t kMinute = 60 * 1000;
constexpr int64_t kDayMs = 24 * 60 * kMinute;
constexpr size_t kBookingsPerWindow = 10;
constexpr int64_t kRateWindowMs = 10 * kMinute;

int64_t whole(const json::object& row, std::string_view key, int64_t fallback) {
  auto* v = row.if_contains(key);
  return v && v->is_number() ? v->to_number<int64_t>() : fallback;
}

int minutesOf(const std::string& hhmm) {
  if (hhmm.size() < 5) return 0;
  return std::stoi(hhmm.substr(0, 2)) * 60 + std::stoi(hhmm.substr(3, 2));
}

struct Workspace {
  std::string id, name;
};

struct Target {
  Workspace workspace;
  json::object type;
};

Target findTarget(App& app, const std::string& workspaceSlug, const std::string& typeSlug) {
  auto& st = app.db.prepare("SELECT id, name FROM auth_organizations WHERE slug = ?").bindAll(workspaceSlug);
  if (!st.step()) {
    st.reset();
    throw ApiError(404, "Not found");
  }
  Workspace ws{st.getText(0), st.getText(1)};
  st.reset();
  for (auto& t : app.records.list(ws.id, "appointmentType", "slug", typeSlug))
    if (text(t, "status") == "active") return {ws, t};
  throw ApiError(404, "Not found");
}

}  // namespace

appointments::BookingRules bookingRulesOf(App& app, const std::string& ws, const json::object& type) {
  appointments::BookingRules rules;
  rules.duration = static_cast<int>(whole(type, "duration", 30));
  if (auto* si = type.if_contains("slotInterval"); si && si->is_number())
    rules.slotInterval = static_cast<int>(si->to_number<int64_t>());
  rules.bufferBefore = static_cast<int>(whole(type, "bufferBefore", 0));
  rules.bufferAfter = static_cast<int>(whole(type, "bufferAfter", 0));
  rules.minimumNotice = static_cast<int>(whole(type, "minimumNotice", 0));
  rules.maxAdvanceDays = static_cast<int>(whole(type, "maxAdvanceDays", 60));
  std::string typeId = text(type, "id");
  for (auto& r : app.records.list(ws, "appointmentAvailabilityRule", "appointmentTypeId", typeId)) {
    if (auto* active = r.if_contains("isActive"); active && active->is_bool() && !active->as_bool()) continue;
    appointments::Window w;
    if (auto* days = r.if_contains("days"); days && days->is_array())
      for (auto& d : days->as_array())
        if (d.is_int64()) w.days.push_back(static_cast<int>(d.as_int64()));
    w.startMinute = minutesOf(text(r, "startTime"));
    w.endMinute = minutesOf(text(r, "endTime"));
    rules.windows.push_back(std::move(w));
  }
  for (auto& e : app.records.list(ws, "appointmentAvailabilityException", "appointmentTypeId", typeId)) {
    auto day = appointments::dayOfDate(text(e, "date"));
    if (!day) continue;
    appointments::Exception x;
    x.day = *day;
    x.isAvailable = e.at("isAvailable").is_bool() && e.at("isAvailable").as_bool();
    if (!text(e, "startTime").empty() && !text(e, "endTime").empty()) {
      x.startMinute = minutesOf(text(e, "startTime"));
      x.endMinute = minutesOf(text(e, "endTime"));
    }
    rules.exceptions.push_back(x);
  }
  return rules;
}

namespace {

// The type's advisors who can take bookings, in their stored order.
std::vector<json::object> activeAdvisors(App& app, const std::string& ws, const std::string& typeId) {
  std::vector<json::object> out;
  for (auto& a : app.records.list(ws, "appointmentTypeAdvisor", "appointmentTypeId", typeId)) {
    if (auto* active = a.if_contains("isActive"); active && active->is_bool() && !active->as_bool()) continue;
    auto wu = app.records.get(ws, "workspaceUser", text(a, "workspaceUserId"));
    if (!wu || !wu->at("deletedAt").is_null() || text(*wu, "status") != "active") continue;
    out.push_back(std::move(a));
  }
  return out;
}

}  // namespace

json::array bookingQuestions(App& app, const std::string& ws, const std::string& typeId) {
  auto rows = app.records.list(ws, "appointmentTypeQuestion", "appointmentTypeId", typeId);
  std::stable_sort(rows.begin(), rows.end(), [](const json::object& a, const json::object& b) {
    return whole(a, "sortOrder", 0) < whole(b, "sortOrder", 0);
  });
  json::array out;
  for (auto& q : rows) {
    if (auto* on = q.if_contains("enabled"); on && on->is_bool() && !on->as_bool()) continue;
    out.push_back(json::object{{"identifier", q["identifier"]},
                               {"label", q["label"]},
                               {"inputType", q["inputType"]},
                               {"placeholder", q["placeholder"]},
                               {"required", q["required"]},
                               {"configJson", q["configJson"]}});
  }
  return out;
}

namespace {

// The answers kept: those to enabled questions, normalised; a required
// question without a valid answer refuses the booking.
json::object checkAnswers(const json::array& questions, const json::object& given) {
  json::object out;
  for (auto& qv : questions) {
    auto& q = qv.as_object();
    std::string id = text(q, "identifier");
    auto* raw = given.if_contains(id);
    std::optional<json::value> answer;
    if (raw) answer = appointments::normalizeAnswer(text(q, "inputType"), *raw, q.at("configJson"));
    if (answer)
      out[id] = std::move(*answer);
    else if (q.at("required").is_bool() && q.at("required").as_bool())
      throw ApiError(400, "Missing or invalid '" + text(q, "label") + "'.");
  }
  return out;
}

// Bookings made from each client address over the last window, kept in
// memory (a restart forgets them). Only bookings count: a refused attempt
// writes nothing.
class BookingLimit {
 public:
  bool allows(const std::string& address, int64_t now) {
    auto& times = recent_[address];
    while (!times.empty() && times.front() <= now - kRateWindowMs) times.pop_front();
    return times.size() < kBookingsPerWindow;
  }
  void count(const std::string& address, int64_t now) {
    if (recent_.size() > 10000) recent_.clear();
    recent_[address].push_back(now);
  }

 private:
  std::map<std::string, std::deque<int64_t>> recent_;
};

BookingLimit& bookingLimit() {
  static BookingLimit limit;
  return limit;
}

std::string requiredName(Fields& f, std::string_view key, std::string_view label) {
  auto raw = f.optString(key, 100000);
  std::string name = raw ? trim(*raw) : std::string();
  if (name.empty()) throw ApiError(400, std::string(label) + " is required.");
  limits::checkText(name, limits::kLabel, label);
  return name;
}

std::string fullName(const BookingRequest& b) { return trim(b.firstName + " " + b.lastName); }

}  // namespace

json::object bookSlot(App& app, const std::string& ws, const json::object& type, const BookingRequest& b) {
  store::Actor actor{ws, std::nullopt};
  std::string typeId = text(type, "id");
  std::string zone = outbounds::workspaceTimeZone(app, ws);
  auto rules = bookingRulesOf(app, ws, type);
  int64_t now = nowMs();
  switch (appointments::checkSlot(rules, zone, b.startMs, now)) {
    case appointments::SlotCheck::Ok:
      break;
    case appointments::SlotCheck::TooSoon:
      throw ApiError(400, "This time is too soon to book. Please choose a later time.");
    case appointments::SlotCheck::TooFar:
      throw ApiError(400, "This time is too far ahead to book. Please choose an earlier time.");
    case appointments::SlotCheck::NotASlot:
      throw ApiError(400, "This time is not available for booking. Please choose one of the offered times.");
  }
  appointments::Span slot{b.startMs, b.startMs + rules.duration * kMinute};

  // Reading the busy time and writing the booking in one transaction, on the
  // one loop that runs every handler, means nobody can take the slot between.
  store::Db::Tx tx(app.db);
  auto advisors = activeAdvisors(app, ws, typeId);
  std::vector<std::string> ids;
  for (auto& a : advisors) ids.push_back(text(a, "workspaceUserId"));
  appointments::Span around{slot.start - rules.bufferBefore * kMinute, slot.end + rules.bufferAfter * kMinute};
  auto busy = appointments::busyOf(app, ws, ids, around);

  // The contact: by e-mail, then by phone, else a new one.
  std::string contactId, owner;
  for (auto& c : app.records.list(ws, "contact", "email", b.email))
    if (c.at("deletedAt").is_null()) {
      contactId = text(c, "id");
      owner = text(c, "ownerWorkspaceUserId");
      break;
    }
  if (contactId.empty() && !b.phoneNumber.empty())
    for (auto& c : app.records.list(ws, "contact", "phoneNumber", b.phoneNumber))
      if (c.at("deletedAt").is_null()) {
        contactId = text(c, "id");
        owner = text(c, "ownerWorkspaceUserId");
        break;
      }

  std::vector<appointments::Candidate> candidates;
  for (auto& a : advisors) {
    std::vector<appointments::Span> spans;
    for (auto& block : busy[text(a, "workspaceUserId")]) spans.push_back(block.span);
    candidates.push_back({text(a, "workspaceUserId"), whole(a, "priority", 0), text(a, "lastAssignedAt"),
                          appointments::isFree(spans, slot, rules.bufferBefore, rules.bufferAfter),
                          !owner.empty() && owner == text(a, "workspaceUserId")});
  }
  auto advisor = appointments::chooseAdvisor(text(type, "assignmentStrategy"), candidates);
  if (!advisor) throw ApiError(409, "This time is no longer available. Please choose another time.");

  if (contactId.empty()) {
    json::object fields{{"firstName", b.firstName}, {"lastName", b.lastName}, {"email", b.email}};
    if (!b.phoneNumber.empty()) fields["phoneNumber"] = b.phoneNumber;
    contactId = text(app.records.insert(tx, actor, "contact", fields), "id");
  }

  std::string title = text(type, "title") + " — " + fullName(b);
  json::object metadata{{"answers", b.answers}, {"bookedVia", "booking_page"}};
  if (!b.timeZone.empty()) metadata["bookingTimeZone"] = b.timeZone;
  auto appointment = app.records.insert(tx, actor, "appointment",
                                        json::object{{"title", title},
                                                     {"appointmentTypeId", typeId},
                                                     {"startTime", isoFromMs(slot.start)},
                                                     {"endTime", isoFromMs(slot.end)},
                                                     {"status", "confirmed"},
                                                     {"metadata", std::move(metadata)}});
  std::string appointmentId = text(appointment, "id");
  app.records.insert(tx, actor, "appointmentParticipant",
                     json::object{{"appointmentId", appointmentId},
                                  {"role", "attendee"},
                                  {"contactId", contactId},
                                  {"name", fullName(b)},
                                  {"email", b.email},
                                  {"responseStatus", "accepted"}});
  json::object organizer{{"appointmentId", appointmentId},
                         {"role", "organizer"},
                         {"workspaceUserId", *advisor},
                         {"responseStatus", "accepted"}};
  if (auto wu = app.records.get(ws, "workspaceUser", *advisor)) {
    organizer["name"] = text(*wu, "displayName");
    if (!text(*wu, "email").empty()) organizer["email"] = text(*wu, "email");
  }
  app.records.insert(tx, actor, "appointmentParticipant", organizer);
  for (auto& a : advisors)
    if (text(a, "workspaceUserId") == *advisor)
      app.records.update(tx, actor, "appointmentTypeAdvisor", text(a, "id"),
                         json::object{{"lastAssignedAt", isoFromMs(now)}});
  auto wall = appointments::wallTimeIn(zone, slot.start);
  store::notify(
      app.records, tx, actor,
      {*advisor, "appointment_booked", "New appointment booked", title,
       "/schedules?view=day&date=" + appointments::dateOfDay(wall.day), std::string("appointment"), appointmentId});
  tx.commit();
  return {{"appointment",
           json::object{{"id", appointmentId}, {"startTime", isoFromMs(slot.start)}, {"endTime", isoFromMs(slot.end)}}},
          {"title", title}};
}

namespace {

// A visitor's booking request, checked field by field.
http::Response bookFrom(Call& c) {
  auto target = findTarget(c.app, c.param("workspaceSlug"), c.param("typeSlug"));
  const auto& ws = target.workspace.id;
  if (!bookingLimit().allows(c.req.remoteAddress, nowMs()))
    throw ApiError(429, "Too many bookings from this address. Please try again in a few minutes.");
  auto f = c.body();
  BookingRequest b;
  auto start = f.optString("startTime", 100);
  auto startMs = start ? msFromIso(*start) : std::nullopt;
  if (!startMs) throw ApiError(400, "Please choose a time.");
  b.startMs = *startMs;
  b.timeZone = trim(f.optString("timeZone", 200).value_or(""));
  if (!b.timeZone.empty() && !knownTimeZone(b.timeZone)) throw ApiError(400, "Unknown time zone.");
  b.firstName = requiredName(f, "firstName", "First name");
  b.lastName = requiredName(f, "lastName", "Last name");
  auto email = channels::normalizeEmail(f.optString("email", 1000).value_or(""));
  if (!email.ok() || email.address.size() > limits::kEmail || !looksLikeEmail(email.address))
    throw ApiError(400, "Please enter a valid e-mail address.");
  b.email = email.address;
  if (auto phone = trim(f.optString("phoneNumber", 1000).value_or("")); !phone.empty()) {
    if (phone.size() > limits::kPhone) throw ApiError(400, "Please enter a valid phone number.");
    auto normal = channels::normalizePhone(phone, channels::workspaceCountry(c.app.records, ws));
    if (!normal.ok()) throw ApiError(400, "Please enter a valid phone number.");
    b.phoneNumber = normal.address;
  }
  json::object given;
  if (auto* answers = f.optValue("answers"); answers && !answers->is_null()) {
    if (!answers->is_object()) throw ApiError(400, "answers must be an object keyed by question.");
    given = answers->as_object();
  }
  f.finish();
  b.answers = checkAnswers(bookingQuestions(c.app, ws, text(target.type, "id")), given);
  auto booked = bookSlot(c.app, ws, target.type, b);
  bookingLimit().count(c.req.remoteAddress, nowMs());
  return http::Response::json(200, booked);
}

}  // namespace

void addBookingRoutes(Routes& r) {
  r.add("GET", "/public/booking/:workspaceSlug/:typeSlug", Access::Public, [](Call& c) {
    auto target = findTarget(c.app, c.param("workspaceSlug"), c.param("typeSlug"));
    const auto& ws = target.workspace.id;
    auto& type = target.type;
    std::string zone = outbounds::workspaceTimeZone(c.app, ws);
    auto rules = bookingRulesOf(c.app, ws, type);
    int64_t now = nowMs();

    json::array windows;
    for (auto& r : c.app.records.list(ws, "appointmentAvailabilityRule", "appointmentTypeId", text(type, "id"))) {
      if (auto* active = r.if_contains("isActive"); active && active->is_bool() && !active->as_bool()) continue;
      windows.push_back(json::object{{"days", r["days"]}, {"startTime", r["startTime"]}, {"endTime", r["endTime"]}});
    }
    json::array exceptions;
    for (auto& e : c.app.records.list(ws, "appointmentAvailabilityException", "appointmentTypeId", text(type, "id")))
      exceptions.push_back(json::object{{"date", e["date"]},
                                        {"isAvailable", e["isAvailable"]},
                                        {"startTime", e["startTime"]},
                                        {"endTime", e["endTime"]}});

    // Busy time from now to the end of the last bookable day, buffers included.
    auto today = appointments::wallTimeIn(zone, now).day;
    appointments::Span horizon{now - rules.bufferAfter * kMinute - kDayMs,
                               appointments::startOfDayIn(zone, today + std::max(rules.maxAdvanceDays, 0) + 1) +
                                   (rules.duration + rules.bufferBefore) * kMinute};
    auto advisorRows = activeAdvisors(c.app, ws, text(type, "id"));
    std::vector<std::string> ids;
    for (auto& a : advisorRows) ids.push_back(text(a, "workspaceUserId"));
    auto busy = appointments::busyOf(c.app, ws, ids, horizon);
    json::array advisors;
    for (auto& id : ids) {
      json::array spans;
      for (auto& b : busy[id])
        spans.push_back(json::object{{"start", isoFromMs(b.span.start)}, {"end", isoFromMs(b.span.end)}});
      advisors.push_back(json::object{{"busy", std::move(spans)}});
    }

    json::object out{{"now", isoFromMs(now)},
                     {"workspace", json::object{{"name", target.workspace.name}, {"timeZone", zone}}},
                     {"type", json::object{{"title", type["title"]},
                                           {"description", type["description"]},
                                           {"duration", type["duration"]},
                                           {"slotInterval", type["slotInterval"]},
                                           {"bufferBefore", type["bufferBefore"]},
                                           {"bufferAfter", type["bufferAfter"]},
                                           {"minimumNotice", type["minimumNotice"]},
                                           {"maxAdvanceDays", type["maxAdvanceDays"]},
                                           {"color", type["color"]},
                                           {"disableCancelling", type["disableCancelling"]},
                                           {"disableRescheduling", type["disableRescheduling"]}}},
                     {"questions", bookingQuestions(c.app, ws, text(type, "id"))},
                     {"availabilityRules", std::move(windows)},
                     {"exceptions", std::move(exceptions)},
                     {"advisors", std::move(advisors)}};
    return http::Response::json(200, out);
  });

  r.add("POST", "/public/booking/:workspaceSlug/:typeSlug", Access::Public, [](Call& c) {
    // The page sends a booking once more when its answer was lost: the visitor
    // gets the first answer back, not a refusal of their own slot.
    return answerOnce(c.app.db, c.req, "public-booking\n" + c.req.remoteAddress, [&c] { return bookFrom(c); });
  });
}

}  // namespace tsr::api
