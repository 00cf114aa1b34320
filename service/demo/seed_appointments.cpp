// The demo clinic's calendar: a month of appointments around today, so the
// day, week and month views all have something to show. Patients booked most
// of them on the booking page about a week ahead, the phone agent booked some,
// the staff entered the rest; a few were called off. There are all-day
// entries, a review running past midnight and a morning of overlapping
// meetings.
#include <algorithm>

#include "appointments/calendar.hpp"
#include "core/clock.hpp"
#include "demo/activity.hpp"
#include "outbounds/stats.hpp"
#include "store/activity_recorder.hpp"

namespace json = boost::json;

namespace tsr::demo {

namespace {

constexpr int64_t kMinute = 60 * 1000;
constexpr int64_t kHour = 60 * kMinute;

std::string text(const json::object& row, std::string_view key) {
  auto* v = row.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

enum class Source { BookingPage, Agent, Staff };

struct Visit {
  int dayOffset;    // from today, in the workspace's zone
  int startMinute;  // wall clock
  int minutes;
  bool consult;  // else a follow-up
  bool byOwner;  // else the member advises
  Source source;
  bool cancelled = false;
};

}  // namespace

void seedAppointments(api::App& app, store::Db::Tx& tx, const std::string& ws, const std::string& ownerWu,
                      const std::string& memberWu, int64_t now) {
  Writer staff{app, tx, {ws, ownerWu}, {}};
  Writer visitor{app, tx, {ws, std::nullopt}, {}};
  std::string consult = staff.firstId("appointmentType", "slug", "initial-consultation");
  std::string followUp = staff.firstId("appointmentType", "slug", "follow-up");
  auto patients = app.records.list(ws, "contact");
  patients.erase(std::remove_if(patients.begin(), patients.end(),
                                [](const json::object& c) { return text(c, "firstName").empty(); }),
                 patients.end());
  if (consult.empty() || followUp.empty() || patients.empty()) return;
  const std::string zone = outbounds::workspaceTimeZone(app, ws);
  const int64_t today = appointments::wallTimeIn(zone, now).day;
  auto at = [&](int dayOffset, int minute) {
    return appointments::startOfDayIn(zone, today + dayOffset) + minute * kMinute;
  };

  // Weekdays from two weeks back to two weeks ahead, two to four visits a day.
  std::vector<Visit> visits;
  const int kTimes[][2] = {{9 * 60, 1}, {10 * 60 + 30, 0}, {13 * 60, 0}, {15 * 60 + 30, 1}};
  for (int d = -14; d <= 16; ++d) {
    int weekday = static_cast<int>(((today + d) % 7 + 11) % 7);
    if (weekday == 0) continue;
    int count = weekday == 6 ? 1 : 2 + ((d + 14) % 3);
    for (int k = 0; k < count; ++k) {
      bool isConsult = kTimes[k][1] == 1;
      int n = (d + 14) * 4 + k;
      Source source = n % 5 == 0 ? Source::Agent : n % 3 == 0 ? Source::Staff : Source::BookingPage;
      visits.push_back({d, kTimes[k][0], isConsult ? 45 : 30, isConsult, isConsult, source, n % 7 == 3});
    }
  }

  int64_t patient = 0;
  for (auto& v : visits) {
    auto& who = patients[static_cast<size_t>(patient++) % patients.size()];
    std::string name = trim(text(who, "firstName") + " " + text(who, "lastName"));
    int64_t start = at(v.dayOffset, v.startMinute);
    // Booked about a week ahead, never before the patient was known nor after now.
    int64_t known = msFromIso(text(who, "createdAt")).value_or(now - 30 * kDay);
    int64_t booked = std::min(std::max(start - (5 + patient % 4) * kDay, known + kHour), now - 2 * kHour);
    if (booked < known || booked >= start) continue;
    StoryTime story(booked);
    Writer& w = v.source == Source::Staff ? staff : visitor;
    json::object metadata;
    if (v.source == Source::BookingPage) {
      metadata["bookedVia"] = "booking_page";
      if (v.consult)
        metadata["answers"] = json::object{{"reason_for_visit", patient % 2 ? "back_pain" : "sports_injury"}};
    } else if (v.source == Source::Agent) {
      metadata["bookedVia"] = "agent";
    }
    json::object fields{{"title", std::string(v.consult ? "Initial consultation" : "Follow-up session") + " — " + name},
                        {"appointmentTypeId", v.consult ? consult : followUp},
                        {"startTime", isoFromMs(start)},
                        {"endTime", isoFromMs(start + v.minutes * kMinute)},
                        {"location", std::string("Room ") + std::to_string(1 + patient % 3)}};
    if (!metadata.empty()) fields["metadata"] = metadata;
    std::string id = w.put("appointment", fields);
    std::string advisor = v.byOwner ? ownerWu : memberWu;
    bool accepted = v.source != Source::Staff;
    w.put("appointmentParticipant",
          {{"appointmentId", id},
           {"contactId", text(who, "id")},
           {"name", name},
           {"email", text(who, "email").empty() ? json::value(nullptr) : json::value(text(who, "email"))},
           {"responseStatus", accepted ? "accepted" : "needs_action"}});
    w.put("appointmentParticipant",
          {{"appointmentId", id}, {"workspaceUserId", advisor}, {"role", "organizer"}, {"responseStatus", "accepted"}});
    if (v.source != Source::Staff && booked > now - 3 * kDay)
      store::notify(
          app.records, tx, w.actor,
          {advisor, "appointment_booked", "New appointment booked", text(fields, "title"),
           "/schedules?view=day&date=" + appointments::dateOfDay(today + v.dayOffset), std::string("appointment"), id});
    if (v.cancelled) {
      // Called off by the front desk a day or two later.
      story.moveTo(std::min(booked + (1 + patient % 2) * kDay, now - kHour));
      staff.change("appointment", id, {{"status", "cancelled"}});
    }
  }

  // What the staff put in the calendar themselves, a week or so before.
  auto entry = [&](const std::string& title, int64_t start, int64_t end, bool allDay,
                   const std::vector<std::string>& members, const std::string& location) {
    StoryTime story(std::min(start - 8 * kDay, now - 3 * kHour));
    json::object fields{
        {"title", title}, {"startTime", isoFromMs(start)}, {"endTime", isoFromMs(end)}, {"allDay", allDay}};
    if (!location.empty()) fields["location"] = location;
    std::string id = staff.put("appointment", fields);
    for (auto& m : members)
      staff.put("appointmentParticipant",
                {{"appointmentId", id}, {"workspaceUserId", m}, {"role", "organizer"}, {"responseStatus", "accepted"}});
  };
  // All day, in the zone: from 00:00:00 of the first day to 23:59:59 of the last.
  auto allDay = [&](int first, int last) { return std::make_pair(at(first, 0), at(last + 1, 0) - 1000); };
  auto [closedFrom, closedTo] = allDay(5, 5);
  entry("Clinic closed — staff training", closedFrom, closedTo, true, {ownerWu, memberWu}, "");
  auto [courseFrom, courseTo] = allDay(9, 10);
  entry("Manual therapy course", courseFrom, courseTo, true, {memberWu}, "Toronto");
  auto [auditFrom, auditTo] = allDay(-6, -6);
  entry("Equipment inspection", auditFrom, auditTo, true, {ownerWu}, "");
  // Past midnight: the overnight sleep-clinic review.
  entry("Sleep clinic case review", at(2, 23 * 60), at(3, 60), false, {ownerWu}, "Video call");
  // A crowded morning: three meetings overlapping each other and one overlapping only the first.
  entry("Supplier call", at(1, 9 * 60 + 30), at(1, 10 * 60 + 15), false, {ownerWu}, "");
  entry("Budget review", at(1, 10 * 60), at(1, 11 * 60), false, {ownerWu}, "Office");
  entry("Hiring interview", at(1, 10 * 60 + 30), at(1, 11 * 60 + 30), false, {ownerWu, memberWu}, "Room 3");
  entry("Insurance rep visit", at(1, 10 * 60 + 45), at(1, 12 * 60), false, {ownerWu}, "Front desk");
  entry("Team meeting", at(-1, 8 * 60), at(-1, 8 * 60 + 45), false, {ownerWu, memberWu}, "Office");
  entry("Team meeting", at(6, 8 * 60), at(6, 8 * 60 + 45), false, {ownerWu, memberWu}, "Office");
}

}  // namespace tsr::demo
