// The demo workspace's booking setup: both appointment types bookable on
// weekdays, and a booking question that fills a contact field.
#include "core/clock.hpp"
#include "demo/activity.hpp"

namespace json = boost::json;

namespace tsr::demo {

void seedScheduling(api::App& app, store::Db::Tx& tx, const std::string& ws, const std::string& ownerWu, int64_t now) {
  Writer w{app, tx, {ws, ownerWu}, {}};
  // Sets the story clock six days after the point kFoundedDaysAgo days before now; with
  // kFoundedDaysAgo at 30, for example, that is 24 days before now.
  StoryTime story(now - (kFoundedDaysAgo - 6) * kDay);
  // An empty id means no appointment type carries that slug, which the check below relies on.
  std::string consult = w.firstId("appointmentType", "slug", "initial-consultation");
  std::string followUp = w.firstId("appointmentType", "slug", "follow-up");
  // Both types are checked before anything is written, so a workspace missing either one gets no
  // rules or questions at all rather than a partial setup.
  if (consult.empty() || followUp.empty()) return;

  // Follow-ups fit around the morning clinic: two windows on Tuesday and Thursday.
  w.put("appointmentAvailabilityRule", {{"appointmentTypeId", followUp},
                                        {"days", json::array{2, 4}},
                                        {"startTime", "08:00"},
                                        {"endTime", "12:00"},
                                        {"isActive", true}});
  // Same days as the first window, so the hour from 12:00 to 13:00 stays unbookable on those days.
  w.put("appointmentAvailabilityRule", {{"appointmentTypeId", followUp},
                                        {"days", json::array{2, 4}},
                                        {"startTime", "13:00"},
                                        {"endTime", "16:00"},
                                        {"isActive", true}});
  // Only these two fields of the follow-up type change; the rest of the type stays as it was.
  w.change("appointmentType", followUp, {{"slotInterval", 15}, {"minimumNotice", 120}});

  // The stored answer is the option's value, not its label; the simulated booking page picks
  // options[variant % 3], so variant 4 answers sports_injury.
  w.put("appointmentTypeQuestion",
        {{"appointmentTypeId", consult},
         {"identifier", "reason_for_visit"},
         {"label", "Reason for visit"},
         {"inputType", "single_select"},
         {"required", true},
         {"enabled", true},
         {"sortOrder", 0},
         {"configJson",
          json::object{
              {"options", json::array{
                              json::object{{"color", "blue"}, {"label", "Back pain"}, {"value", "back_pain"}},
                              json::object{{"color", "green"}, {"label", "Sports injury"}, {"value", "sports_injury"}},
                              json::object{{"color", "gray"}, {"label", "Other"}, {"value", "other"}},
                          }}}}});
  // Optional and sorted after the select; simulated online bookings answer any text question with
  // "Booked online.".
  w.put("appointmentTypeQuestion", {{"appointmentTypeId", consult},
                                    {"identifier", "notes"},
                                    {"label", "Anything we should know?"},
                                    {"inputType", "text"},
                                    {"placeholder", "Injuries, medication, access needs"},
                                    {"required", false},
                                    {"enabled", true},
                                    {"sortOrder", 1}});
}

}  // namespace tsr::demo
