/*
 * Decides who answers a new conversation and which team member takes a hand-off, from plain
 * values. weekMomentIn turns an instant into a weekday and minute of the workspace's zone.
 * withinBusinessHours checks that moment against the schedule, and firstResponder combines the
 * result with the traffic roll. chooseMember then picks among the assignable, active candidates by
 * strategy.
 */
#include "conversations/handoff.hpp"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace json = boost::json;

namespace tsr::conversations {

namespace {

// Minutes since midnight of "H:MM" text, so "9:30" gives 570. Text without a colon gives -1, and
// atoi reads only leading digits.
int minutesOf(std::string_view hhmm) {
  auto colon = hhmm.find(':');
  if (colon == std::string_view::npos) return -1;
  int h = std::atoi(std::string(hhmm.substr(0, colon)).c_str());
  int m = std::atoi(std::string(hhmm.substr(colon + 1)).c_str());
  return h * 60 + m;
}

// Accepts only names of at most 64 letters, digits and / _ - + that contain no ".." and do not
// start with a slash, so TZ never gets an absolute path or a parent step; any other name falls
// back to UTC.
bool safeZoneName(const std::string& zone) {
  if (zone.empty() || zone.size() > 64 || zone.find("..") != std::string::npos || zone.front() == '/') return false;
  return std::all_of(zone.begin(), zone.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '_' ||
           c == '-' || c == '+';
  });
}

}  // namespace

WeekMoment weekMomentIn(const std::string& timeZone, int64_t ms) {
  // The C library converts through the process's TZ; the standard library here
  // has no zone database of its own. Swapped under a lock and put back at once.
  static std::mutex lock;
  std::lock_guard guard(lock);
  // The old value is copied before setenv, which may invalidate the pointer getenv returned.
  const char* previous = std::getenv("TZ");
  std::string saved = previous ? previous : "";
  setenv("TZ", safeZoneName(timeZone) ? timeZone.c_str() : "UTC", 1);
  tzset();
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  if (previous)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  // tzset runs again so that later conversions in the process use the restored zone.
  tzset();
  return {local.tm_wday, local.tm_hour * 60 + local.tm_min};
}

bool withinBusinessHours(const json::value& hours, WeekMoment at) {
  if (!hours.is_object()) return true;
  auto* schedule = hours.as_object().if_contains("schedule");
  if (!schedule || !schedule->is_array() || schedule->as_array().empty()) return true;
  for (auto& r : schedule->as_array()) {
    if (!r.is_object()) continue;
    auto& range = r.as_object();
    auto* day = range.if_contains("day");
    auto* start = range.if_contains("start");
    auto* end = range.if_contains("end");
    // Malformed ranges are skipped, so a schedule whose ranges are all malformed covers no moment.
    if (!day || !day->is_int64() || !start || !start->is_string() || !end || !end->is_string()) continue;
    if (day->as_int64() != at.weekday) continue;
    // Both ends are inclusive: 09:00-17:00 covers minutes 540 through 1020.
    if (minutesOf(start->as_string()) <= at.minute && at.minute <= minutesOf(end->as_string())) return true;
  }
  return false;
}

FirstResponder firstResponder(const Routing& routing, WeekMoment at, int roll) {
  // Traffic is checked first. With agentTrafficPercent 70, a roll of 70 gives PersonByTraffic even
  // outside hours; at 100, every roll from 0 to 99 passes.
  if (roll >= routing.agentTrafficPercent) return FirstResponder::PersonByTraffic;
  if (!withinBusinessHours(routing.businessHours, at)) return FirstResponder::PersonOutsideHours;
  return FirstResponder::Agent;
}

std::optional<std::string> chooseMember(const std::vector<Candidate>& team, const std::string& strategy,
                                        const std::string& contactOwner) {
  std::vector<const Candidate*> open;
  for (auto& c : team)
    if (c.canBeAssigned && c.isActive) open.push_back(&c);
  if (open.empty()) return std::nullopt;
  if (strategy == "contact_owner_round_robin" && !contactOwner.empty())
    for (auto* c : open)
      if (c->workspaceUserId == contactOwner) return c->memberId;
  // Never assigned sorts before any time; ISO times in UTC compare as text.
  auto longestWaiting = [](const Candidate* a, const Candidate* b) { return a->lastAssignedAt < b->lastAssignedAt; };
  if (strategy == "load_balanced") {
    auto load = [](const Candidate* c) {
      // Load is active conversations per unit of weight, with a weight below 1 counted as 1. For
      // example, 4 conversations at weight 2 (2.0) beat 3 at weight 1 (3.0).
      return static_cast<double>(c->activeConversationCount) / static_cast<double>(std::max<int64_t>(c->weight, 1));
    };
    return (*std::min_element(open.begin(), open.end(),
                              [&](const Candidate* a, const Candidate* b) {
                                if (load(a) != load(b)) return load(a) < load(b);
                                return longestWaiting(a, b);
                              }))
        ->memberId;
  }
  // min_element keeps the first of equal elements, so ties go to team order.
  return (*std::min_element(open.begin(), open.end(), longestWaiting))->memberId;
}

}  // namespace tsr::conversations
