/*
 * Validates and combines the preference documents kept for workspace defaults and for each user.
 * checkPreferenceChanges checks a change set key by key through checkValue, which picks a
 * validator by key name and returns the value to store, sometimes rewritten. mergePreferences then
 * applies those checked changes to the stored document, with null erasing a key.
 * effectivePreferences lays a user's own document over the workspace defaults to give the settings
 * in force. Changes are meant to pass checkPreferenceChanges before they are merged, since the
 * merge itself checks only the total size.
 */
#include "api/workspace_preferences.hpp"

#include <array>
#include <cstdlib>
#include <fstream>

#include "api/contact_limits.hpp"
#include "core/json_util.hpp"
#include "core/limits.hpp"

namespace json = boost::json;

namespace tsr::api {

namespace {

// Values are matched exactly and are listed in error messages in this order.
constexpr std::array kDateFormats{"MM/DD/YYYY", "DD/MM/YYYY",   "YYYY-MM-DD", "DD-MM-YYYY",
                                  "YYYY/MM/DD", "MMM DD, YYYY", "DD MMM YYYY"};
constexpr std::array kTimeFormats{"12h", "24h"};
constexpr std::array kHomeViews{"/up-next", "contacts", "opportunities", "tasks", "schedules", "outbound", "analytics"};
constexpr std::array kLanguages{"en-CA", "en-US", "fr", "es"};
// The agent's voice catalogue, tones and answer languages.
constexpr std::array kAgentVoices{"alloy", "ash",   "ballad", "cedar",   "coral",
                                  "echo",  "marin", "sage",   "shimmer", "verse"};
constexpr std::array kAgentTones{"friendly", "professional", "casual", "direct", "empathetic"};
constexpr std::array kAgentLanguages{"English",  "French",  "Spanish", "Portuguese",
                                     "German",   "Italian", "Dutch",   "Chinese (Mandarin)",
                                     "Japanese", "Korean",  "Arabic",  "Hindi"};
// Keys that only the workspace defaults may hold: a user cannot move the
// workspace's clock or address, nor give the workspace's agent another voice,
// for himself.
constexpr std::array kWorkspaceOnly{"timezone",  "location",   "mainLinePhoneNumber", "businessHours",
                                    "agentName", "agentVoice", "agentTone",           "agentLanguages"};

template <size_t N>
bool oneOf(const std::array<const char*, N>& values, std::string_view v) {
  for (auto* candidate : values)
    if (v == candidate) return true;
  return false;
}

// Joins with ", ", for example "12h, 24h".
template <size_t N>
std::string listOf(const std::array<const char*, N>& values) {
  std::string out;
  for (auto* v : values) out += (out.empty() ? "" : ", ") + std::string(v);
  return out;
}

// The error names the key, and the returned reference points into v.
const json::string& requireText(const json::value& v, std::string_view key) {
  if (!v.is_string()) throw ApiError(400, std::string(key) + " must be text");
  return v.as_string();
}

// Returns v untouched, so the stored value is exactly the allowed text.
template <size_t N>
json::value checkChoice(const json::value& v, std::string_view key, const std::array<const char*, N>& allowed,
                        std::string_view what) {
  const auto& text = requireText(v, key);
  if (!oneOf(allowed, text)) {
    throw ApiError(400,
                   "Unknown " + std::string(what) + " \"" + std::string(text) + "\". Use one of: " + listOf(allowed));
  }
  return v;
}

// Needs exactly two digits, a colon and two digits: "09:30" passes, while "9:30" (length 4) and
// "24:00" fail.
bool isClockTime(std::string_view t) {
  if (t.size() != 5 || t[2] != ':') return false;
  for (size_t i : {0, 1, 3, 4})
    if (t[i] < '0' || t[i] > '9') return false;
  int hours = (t[0] - '0') * 10 + (t[1] - '0');
  int minutes = (t[3] - '0') * 10 + (t[4] - '0');
  return hours < 24 && minutes < 60;
}

// Null clears the setting; an absent or null schedule stores {"schedule": []}, and each range is
// rebuilt from day, start and end.
json::value checkBusinessHours(const json::value& v) {
  if (v.is_null()) return v;
  if (!v.is_object()) throw ApiError(400, "businessHours must be an object with a schedule");
  const auto& o = v.as_object();
  for (auto& kv : o)
    if (kv.key() != "schedule") throw ApiError(400, "Unknown businessHours field: " + std::string(kv.key()));
  json::array out;
  if (auto* schedule = o.if_contains("schedule"); schedule && !schedule->is_null()) {
    if (!schedule->is_array()) throw ApiError(400, "businessHours.schedule must be a list of ranges");
    // At most 672 ranges.
    if (schedule->as_array().size() > 7 * 96) throw ApiError(400, "businessHours.schedule has too many ranges");
    for (auto& range : schedule->as_array()) {
      if (!range.is_object()) throw ApiError(400, "Each business-hours range must be an object");
      const auto& r = range.as_object();
      auto* day = r.if_contains("day");
      auto* start = r.if_contains("start");
      auto* end = r.if_contains("end");
      if (!day || !day->is_int64() || day->as_int64() < 0 || day->as_int64() > 6)
        throw ApiError(400, "Each business-hours range needs a day from 0 (Sunday) to 6 (Saturday)");
      if (!start || !start->is_string() || !isClockTime(start->as_string()) || !end || !end->is_string() ||
          !isClockTime(end->as_string()))
        throw ApiError(400, "Business-hours times must read HH:MM on a 24-hour clock");
      // The count is tested after day, start and end have passed, so a range with an extra key and
      // a bad day reports the day.
      if (r.size() != 3) throw ApiError(400, "A business-hours range holds only day, start and end");
      out.push_back(json::object{{"day", day->as_int64()}, {"start", *start}, {"end", *end}});
    }
  }
  return json::object{{"schedule", std::move(out)}};
}

// For example, "Main St\r\n\r\nSuite 2" becomes "Main St Suite 2"; the length limit applies in
// bytes after trimming.
json::value checkOneLine(const json::value& v, std::string_view key, size_t maxLen) {
  std::string text = requireText(v, key).c_str();
  // One line: runs of line breaks become one space, as the settings page does.
  std::string flat;
  bool inBreak = false;
  for (char c : text) {
    if (c == '\n' || c == '\r') {
      if (!inBreak) flat += ' ';
      inBreak = true;
    } else {
      flat += c;
      inBreak = false;
    }
  }
  flat = trim(flat);
  if (flat.size() > maxLen) throw ApiError(400, std::string(key) + " is too long");
  return json::string(flat);
}

// Allows digits, "+", spaces, "-", parentheses and ".", up to 32 bytes after trimming.
json::value checkPhoneNumber(const json::value& v) {
  std::string text = trim(requireText(v, "mainLinePhoneNumber").c_str());
  if (text.size() > 32) throw ApiError(400, "mainLinePhoneNumber is too long");
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == '+' || c == ' ' || c == '-' || c == '(' || c == ')' || c == '.'))
      throw ApiError(400, "mainLinePhoneNumber must be a phone number");
  return json::string(text);
}

json::value checkTimeZone(const json::value& v) {
  const auto& name = requireText(v, "timezone");
  if (!knownTimeZone(name)) throw ApiError(400, "Unknown time zone \"" + std::string(name) + "\"");
  return v;
}

// The name the agent introduces itself with: never blank.
json::value checkAgentName(const json::value& v) {
  std::string name = trim(requireText(v, "agentName").c_str());
  if (name.empty()) throw ApiError(400, "The agent name cannot be blank");
  limits::checkText(name, limits::kLabel, "The agent name");
  return json::string(name);
}

// Languages the agent may answer in, each once; English is always among them.
json::value checkAgentLanguages(const json::value& v) {
  if (!v.is_array()) throw ApiError(400, "agentLanguages must be a list of languages");
  bool english = false;
  json::array out;
  for (auto& entry : v.as_array()) {
    const auto& language = requireText(entry, "agentLanguages");
    if (!oneOf(kAgentLanguages, language))
      throw ApiError(
          400, "Unknown agent language \"" + std::string(language) + "\". Use one of: " + listOf(kAgentLanguages));
    for (auto& seen : out)
      if (seen == entry) throw ApiError(400, "agentLanguages lists " + std::string(language) + " twice");
    english = english || language == "English";
    out.push_back(entry);
  }
  if (!english) throw ApiError(400, "agentLanguages must include English");
  return out;
}

json::value checkValue(std::string_view key, const json::value& v) {
  if (v.is_null()) return v;  // removes the key: the default applies again
  if (key == "timezone") return checkTimeZone(v);
  if (key == "dateFormat") return checkChoice(v, key, kDateFormats, "date format");
  if (key == "timeFormat") return checkChoice(v, key, kTimeFormats, "time format");
  if (key == "homeView") return checkChoice(v, key, kHomeViews, "home view");
  if (key == "language") return checkChoice(v, key, kLanguages, "language");
  if (key == "location") return checkOneLine(v, key, 500);
  if (key == "mainLinePhoneNumber") return checkPhoneNumber(v);
  if (key == "businessHours") return checkBusinessHours(v);
  // Contact-limit keys are handled elsewhere; a non-empty result means the key was recognised and
  // checked there.
  if (auto limit = checkContactLimitPreference(key, v)) return *limit;
  if (key == "agentName") return checkAgentName(v);
  if (key == "agentVoice") return checkChoice(v, key, kAgentVoices, "agent voice");
  if (key == "agentTone") return checkChoice(v, key, kAgentTones, "agent tone");
  if (key == "agentLanguages") return checkAgentLanguages(v);
  if (key == "inAppNotifications" || key == "emailNotifications") {
    if (!v.is_bool()) throw ApiError(400, std::string(key) + " must be true or false");
    return v;
  }
  // Keys owned by other screens are stored as given; only their size is bounded.
  limits::checkDocument(v, limits::kPreferenceValueBytes, key);
  return v;
}

}  // namespace

// Leading "/", "..", and any character outside letters, digits and /_-+ are refused, so the name
// cannot climb out of the zone directory. The zone file must then open and begin with "TZif". An
// unset or empty TZDIR falls back to /usr/share/zoneinfo.
bool knownTimeZone(std::string_view name) {
  if (name.empty() || name.size() > 64 || name.front() == '/' || name.find("..") != std::string_view::npos)
    return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '_' ||
              c == '-' || c == '+';
    if (!ok) return false;
  }
  const char* dir = std::getenv("TZDIR");
  std::string path = std::string(dir && *dir ? dir : "/usr/share/zoneinfo") + "/" + std::string(name);
  std::ifstream file(path, std::ios::binary);
  char magic[4] = {};
  return file.read(magic, 4) && std::string_view(magic, 4) == "TZif";
}

// At most 100 keys, each 1–64 bytes. Nulls are kept in the result so mergePreferences can erase
// them.
json::object checkPreferenceChanges(const json::object& changes, PreferenceDocument into) {
  if (changes.size() > 100) throw ApiError(400, "Too many preference keys in one change");
  json::object out;
  for (auto& kv : changes) {
    std::string_view key = kv.key();
    if (key.empty() || key.size() > 64) throw ApiError(400, "Invalid preference key");
    // Only the per-user document refuses workspace-only keys; the workspace defaults take every
    // key.
    if (into == PreferenceDocument::User && oneOf(kWorkspaceOnly, key))
      throw ApiError(400, std::string(key) + " is a workspace setting; change it in the workspace defaults");
    out[key] = checkValue(key, kv.value());
  }
  return out;
}

// stored is taken by value and returned with the changes applied; null erases a key, and the size
// is checked on the merged result.
json::object mergePreferences(json::object stored, const json::object& changes) {
  for (auto& kv : changes) {
    if (kv.value().is_null())
      stored.erase(kv.key());
    else
      stored[kv.key()] = kv.value();
  }
  // Each change sends the whole document to the change log and every subscriber.
  limits::checkDocument(stored, limits::kDocumentBytes, "The preferences document");
  return stored;
}

// The user's values win over the defaults, and a null in the user's document leaves the default in
// force.
json::object effectivePreferences(const json::object& defaults, const json::object& own) {
  json::object out = defaults;
  for (auto& kv : own)
    if (!kv.value().is_null()) out[kv.key()] = kv.value();
  return out;
}

}  // namespace tsr::api
