#include "inboxes/rules.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/json_util.hpp"

namespace json = boost::json;

namespace tsr::inboxes {

namespace {

template <size_t N>
bool among(const std::array<std::string_view, N>& list, std::string_view v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

constexpr std::array<std::string_view, 10> kColors{"gray", "red",  "orange", "amber",  "green",
                                                   "teal", "blue", "indigo", "purple", "pink"};
constexpr std::array<std::string_view, 20> kIcons{"inbox",     "mailbox",  "message_bubble", "headset", "megaphone",
                                                  "lightning", "rocket",   "star",           "heart",   "bell",
                                                  "flag",      "bookmark", "compass",        "target",  "shield",
                                                  "flame",     "sparkle",  "gift",           "crown",   "paper_plane"};
constexpr std::array<std::string_view, 3> kStrategies{"round_robin", "load_balanced", "contact_owner_round_robin"};
constexpr std::array<std::string_view, 3> kPreferences{"sms_and_voice", "sms_only", "voice_only"};
constexpr std::array<std::string_view, 3> kRoles{"owner", "admin", "member"};

// "HH:MM" on the 24-hour clock, two digits each.
bool isClockTime(std::string_view t) {
  if (t.size() != 5 || t[2] != ':') return false;
  for (size_t i : {0, 1, 3, 4})
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
  int h = (t[0] - '0') * 10 + (t[1] - '0'), m = (t[3] - '0') * 10 + (t[4] - '0');
  return h < 24 && m < 60;
}

}  // namespace

bool isIconColor(std::string_view v) { return among(kColors, v); }
bool isIconName(std::string_view v) { return among(kIcons, v); }
bool isAssignmentStrategy(std::string_view v) { return among(kStrategies, v); }
bool isChannelPreference(std::string_view v) { return among(kPreferences, v); }
bool isMemberRole(std::string_view v) { return among(kRoles, v); }

bool isE164(std::string_view v) {
  if (v.size() < 8 || v.size() > 16 || v[0] != '+' || v[1] == '0') return false;
  return std::all_of(v.begin() + 1, v.end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); });
}

json::value checkBusinessHours(const json::value& v) {
  if (v.is_null()) return nullptr;
  const auto bad = [](const std::string& why) { return ApiError(400, "businessHours " + why); };
  if (!v.is_object()) throw bad("must be an object with a schedule, or null");
  const auto& obj = v.as_object();
  for (auto& [key, _] : obj)
    if (key != "schedule") throw bad("holds only a schedule");
  auto* schedule = obj.if_contains("schedule");
  if (!schedule || !schedule->is_array()) throw bad("needs a schedule list");
  // Seven days of quarter hours is the most an editor can make.
  if (schedule->as_array().size() > 7 * 96) throw bad("has too many ranges");
  json::array ranges;
  for (auto& item : schedule->as_array()) {
    if (!item.is_object()) throw bad("ranges must be objects with day, start and end");
    const auto& r = item.as_object();
    if (r.size() != 3) throw bad("ranges hold day, start and end only");
    auto* day = r.if_contains("day");
    auto* start = r.if_contains("start");
    auto* end = r.if_contains("end");
    if (!day || !day->is_int64() || day->as_int64() < 0 || day->as_int64() > 6)
      throw bad("day must be a whole number from 0 (Sunday) to 6 (Saturday)");
    if (!start || !start->is_string() || !isClockTime(start->as_string()) || !end || !end->is_string() ||
        !isClockTime(end->as_string()))
      throw bad("start and end must be times like 09:00");
    ranges.push_back(json::object{{"day", day->as_int64()}, {"start", start->as_string()}, {"end", end->as_string()}});
  }
  return json::object{{"schedule", std::move(ranges)}};
}

std::string nameFromPurpose(std::string_view purpose) {
  constexpr size_t kWords = 4, kMaxChars = 40;
  std::string out;
  size_t words = 0;
  std::string word;
  auto flush = [&] {
    if (word.empty()) return;
    if (words < kWords && out.size() + word.size() + 1 <= kMaxChars) {
      if (!out.empty()) out += ' ';
      out += word;
      ++words;
    } else {
      words = kWords;
    }
    word.clear();
  };
  for (char ch : purpose) {
    // The first sentence is what the inbox is for; the rest is how.
    if (ch == '.' || ch == '!' || ch == '?' || ch == '\n') {
      flush();
      break;
    }
    if (std::isspace(static_cast<unsigned char>(ch)))
      flush();
    else
      word += ch;
    if (words >= kWords) break;
  }
  flush();
  while (!out.empty() && std::string_view(",;:-").find(out.back()) != std::string_view::npos) out.pop_back();
  if (out.empty()) return "New Inbox";
  out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

bool mayGrant(std::string_view actorRole, std::string_view role) {
  if (actorRole == "owner") return true;
  return actorRole == "admin" && role != "owner";
}

}  // namespace tsr::inboxes
