// The demo workspace's to-do list: the owner's busy month of patient follow-ups
// and clinic chores (overdue, today, this week and later, some done), the
// member's smaller list that reaches further ahead, a reminder, and the agent's
// pending suggestions on named patients. Due dates are days of the clinic's
// zone counted from the day of seeding; each task was written at its moment of
// the month before, after its patient came to the clinic.
#include <algorithm>
#include <map>

#include "appointments/calendar.hpp"
#include "core/clock.hpp"
#include "demo/activity.hpp"
#include "outbounds/stats.hpp"
#include "tasks/rules.hpp"

namespace json = boost::json;

namespace tsr::demo {

namespace {

constexpr int64_t kHour = 3600 * 1000;
constexpr int kNoDate = 1000;

std::string text(const json::object& row, std::string_view key) {
  auto* v = row.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// Work on the first six patients' treatment plans (the Default pipeline's first six deals).
struct PlanTask {
  const char* contact;
  const char* title;
  int dueDays;  // from today; kNoDate for none
  bool done, member;
};
const PlanTask kPlanTasks[] = {
    {"Avery", "Call Avery about the roofing injury follow-up", 1, false, false},
    {"Avery", "Send Avery the knee exercise sheet", 0, false, false},
    {"Bianca", "Send Bianca the back pain program invoice", 0, false, true},
    {"Bianca", "Book Bianca's review session", -2, true, true},
    {"Carter", "Confirm Carter's insurance details", 2, false, false},
    {"Dalia", "Book Dalia's second session", -1, false, true},
    {"Dalia", "Ask Dalia's surgeon for the discharge notes", 4, false, false},
    {"Elliot", "Review Elliot's X-ray report", -3, true, false},
    {"Elliot", "Send Elliot the posture assessment proposal", 3, false, false},
    {"Farah", "Check in with Farah after the first week", 5, false, true},
};

// The owner's round of patient follow-ups, one per contact in turn.
const char* const kFollowUps[] = {
    "Call {first} about the next session",
    "Send {first} the home exercise plan",
    "Confirm {first}'s appointment",
    "Review {first}'s progress notes",
    "Send {first} the invoice",
    "Check {first}'s intake form",
    "Follow up with {first} after the visit",
    "Ask {first} for a review",
};
const char* const kChores[] = {
    "Order more resistance bands",
    "Restock the front desk brochures",
    "Prepare the weekly schedule",
    "Update the treatment room plan",
    "Check the ultrasound unit's service date",
    "Renew the clinic's liability insurance",
    "Clean up the waiting list",
    "Plan the staff training day",
};

// The member's list: a few near ones, then further ahead than any of the owner's, then undated.
struct MemberTask {
  const char* title;
  int dueDays;
  bool done;
};
const MemberTask kMemberTasks[] = {
    {"Prepare the follow-up session handouts", -1, false},
    {"Call back the new walk-in patients", 0, false},
    {"Update the exercise video library", 2, false},
    {"Tidy the treatment room cupboards", -6, true},
    {"Draft the spring newsletter", 35, false},
    {"Plan the running injury workshop", 38, false},
    {"Review the home exercise leaflets", 41, false},
    {"Book the team first aid refresher", 44, false},
    {"Collect feedback from the back care group", 47, false},
    {"Update the intake form questions", 50, false},
    {"Check the stock of kinesiology tape", 53, false},
    {"Renew the gym equipment lease", 56, false},
    {"Prepare the summer opening hours", 60, false},
    {"Sort the patient leaflet archive", kNoDate, false},
    {"Learn the new booking page settings", kNoDate, false},
    {"Write up the posture workshop notes", kNoDate, false},
};

struct SuggestionSeed {
  const char* contact;
  const char* title;
  const char* reasoning;
  const char* hint;
  const char* confidence;
  int hoursAgo;
};
const SuggestionSeed kSuggestions[] = {
    {"Farah", "Send Farah a quote", "Farah asked how much a sports massage is and has not booked yet.", "today", "high",
     49},
    {"Elliot", "Call Elliot back", "Elliot sent his X-ray results and wants the therapist to look at them first.",
     "tomorrow", "high", 6},
    {"Dalia", "Check in with Dalia", "No reply from Dalia for 4 days since our last message.", "this_week", "medium",
     20},
};

}  // namespace

void seedTasks(api::App& app, store::Db::Tx& tx, const std::string& ws, const std::string& ownerWu,
               const std::string& memberWu, int64_t now) {
  Writer owner{app, tx, {ws, ownerWu}, {}}, member{app, tx, {ws, memberWu}, {}};
  StoryTime story(now - 30 * kDay);
  const std::string zone = outbounds::workspaceTimeZone(app, ws);
  const int64_t today = appointments::wallTimeIn(zone, now).day;
  auto due = [&](int days) -> json::value {
    if (days == kNoDate) return nullptr;
    return json::value(*tasks::dueDateOf(appointments::dateOfDay(today + days)));
  };

  std::vector<json::object> contacts;
  std::map<std::string, json::object> byName;
  for (auto& c : app.records.list(ws, "contact"))
    if (!text(c, "firstName").empty()) {
      byName[text(c, "firstName")] = c;
      contacts.push_back(c);
    }
  std::map<std::string, json::object> plans;  // contact id → its treatment plan
  for (auto& o : app.records.list(ws, "opportunity"))
    if (!text(o, "contactId").empty() && !plans.count(text(o, "contactId"))) plans[text(o, "contactId")] = o;

  // Each task is written some days before it is due (never before its patient
  // came or its plan was opened), and a done one is ticked off before seeding.
  int seq = 0;
  auto write = [&](Writer& w, json::object fields, int dueDays, bool done, int64_t notBefore) {
    ++seq;
    const int lead = 3 + seq % 9;
    int64_t created = now - std::min<int64_t>(29, std::max(1, lead - std::min(dueDays, 0))) * kDay -
                      static_cast<int64_t>(seq % 7 + 1) * kHour;
    created = std::min(std::max(created, notBefore + kHour), now - 2 * kHour);
    story.moveTo(created);
    fields["dueDate"] = due(dueDays);
    fields["status"] = "todo";
    std::string id = w.put("task", std::move(fields));
    if (!done) return;
    // Ticked off about when it was due, and before seeding.
    const int64_t finished = std::max(created + kHour, std::min(now - kHour, now + dueDays * kDay));
    story.moveTo(finished);
    w.change("task", id, {{"status", "completed"}, {"completedAt", isoFromMs(finished)}});
  };
  auto addedAt = [](const json::object& row) { return msFromIso(text(row, "createdAt")).value_or(0); };

  for (auto& t : kPlanTasks) {
    const json::object& contact = byName.at(t.contact);
    json::object fields{{"title", t.title},
                        {"linkedContactId", contact.at("id")},
                        {"assigneeWorkspaceUserId", t.member ? memberWu : ownerWu}};
    int64_t notBefore = addedAt(contact);
    if (auto plan = plans.find(text(contact, "id")); plan != plans.end()) {
      fields["linkedOpportunityId"] = plan->second.at("id");
      notBefore = std::max(notBefore, addedAt(plan->second));
    }
    write(t.member ? member : owner, std::move(fields), t.dueDays, t.done, notBefore);
  }

  // The owner's month: follow-ups of patients and clinic chores from three weeks
  // back to four weeks ahead, the older ones mostly done.
  for (int i = 0; i < 100; ++i) {
    const int dueDays = i % 25 == 24 ? kNoDate : -21 + (i * 7) % 50;
    const bool done = dueDays != kNoDate && dueDays < 0 && i % 3 != 0;
    json::object fields{{"assigneeWorkspaceUserId", ownerWu}};
    int64_t notBefore = now - 30 * kDay;
    if (i % 4 == 3) {
      fields["title"] = kChores[(i / 4) % std::size(kChores)];
    } else {
      const json::object& contact = contacts[(i * 5) % contacts.size()];
      std::string title = kFollowUps[i % std::size(kFollowUps)];
      title.replace(title.find("{first}"), 7, text(contact, "firstName"));
      fields["title"] = title;
      fields["linkedContactId"] = contact.at("id");
      notBefore = std::max(notBefore, addedAt(contact));
    }
    if (i % 10 == 5) fields["description"] = "Noted at the front desk; see the patient's timeline.";
    write(owner, std::move(fields), dueDays, done, notBefore);
  }

  // The member's own list, and two of the owner's passed on to them.
  for (auto& t : kMemberTasks)
    write(member, {{"title", t.title}, {"assigneeWorkspaceUserId", memberWu}}, t.dueDays, t.done, now - 30 * kDay);
  write(owner, {{"title", "Cover the Saturday front desk shift"}, {"assigneeWorkspaceUserId", memberWu}}, 4, false,
        now - 30 * kDay);
  write(owner, {{"title", "Call the equipment supplier about the new tables"}, {"assigneeWorkspaceUserId", memberWu}},
        1, false, now - 30 * kDay);
  write(owner, {{"title", "Find a locum for the holidays"}}, 20, false, now - 30 * kDay);

  story.moveTo(now - kDay - 5 * kHour);
  std::string schedule = owner.put("task", {{"title", "Prepare the monthly report"},
                                            {"status", "todo"},
                                            {"assigneeWorkspaceUserId", ownerWu},
                                            {"dueDate", due(2)}});
  owner.put("taskReminder", {{"taskId", schedule}, {"workspaceUserId", ownerWu}, {"remindAt", isoFromMs(now + kDay)}});

  // The agent's proposals, each after the conversation that prompted it.
  store::Actor system{ws, std::nullopt};
  Writer agent{app, tx, system, {}};
  for (auto& s : kSuggestions) {
    const json::object& contact = byName.at(s.contact);
    story.moveTo(std::max(now - s.hoursAgo * kHour, addedAt(contact) + kHour));
    json::object fields{{"contactId", contact.at("id")},
                        {"title", s.title},
                        {"reasoning", s.reasoning},
                        {"confidence", s.confidence},
                        {"dueDateHint", s.hint},
                        {"sourceType", "conversation"},
                        {"status", "pending"}};
    auto conversations = app.records.list(ws, "conversation", "contactId", text(contact, "id"));
    if (!conversations.empty()) fields["sourceId"] = conversations.back().at("id");
    agent.put("taskSuggestion", std::move(fields));
  }
}

}  // namespace tsr::demo
