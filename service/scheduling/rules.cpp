/*
 * Validates user-supplied scheduling settings (slugs, sender local parts, notification flags and
 * reminder times, assignment strategies, buffers, slot intervals, weekly availability windows and
 * booking question identifiers). Each check either returns a normalized value or throws a 400
 * ApiError built by `bad`. The allowed-value tables at the top drive the membership tests, and for
 * notifications also the defaults that notificationSettingsOf fills in. checkNotificationSettings
 * reuses those defaults after it has rejected unknown keys. Time strings become minutes after
 * midnight through minutesOf, so availability windows compare as numbers; the functions share no
 * mutable state and can be called in any order.
 */
#include "scheduling/rules.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "core/json_util.hpp"
#include "core/limits.hpp"

namespace json = boost::json;

namespace tsr::scheduling {

namespace {

// Every check reports failure through this helper, so each rejection carries status 400 and a
// message meant for the user.
ApiError bad(std::string message) { return ApiError(400, std::move(message)); }

// The nine boolean keys a notification settings object may hold; notificationSettingsOf emits
// every one of them, defaulting to false.
const char* const kNotificationFlags[] = {
    "confirmationEmail", "confirmationSms",   "confirmationCall", "reminderEmail",    "reminderSms",
    "reminderCall",      "cancellationEmail", "cancellationSms",  "cancellationCall",
};
// The only reminder offsets accepted, in minutes; the error text in checkNotificationSettings
// lists the same values and has to stay in step with this table.
const int64_t kReminderTimes[] = {5, 15, 30, 60, 180, 360, 720};
// The only buffer lengths accepted, in minutes; checkBuffer's message repeats them.
const int64_t kBuffers[] = {0, 5, 10, 15, 30, 45, 60};

// ASCII-only tests that do not depend on the locale, so any byte of a multi-byte UTF-8 character
// fails every one of them.
bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }
bool isLower(char ch) { return ch >= 'a' && ch <= 'z'; }
bool isLetter(char ch) { return isLower(ch) || (ch >= 'A' && ch <= 'Z'); }

// "HH:mm" to minutes after midnight.
int minutesOf(std::string_view t, std::string_view what) {
  // Exactly five characters with the colon in the middle, so "9:30" and "09:30:00" are refused;
  // the digit tests run first so the subtractions below yield 0–9.
  if (t.size() != 5 || t[2] != ':' || !isDigit(t[0]) || !isDigit(t[1]) || !isDigit(t[3]) || !isDigit(t[4]))
    throw bad(std::string(what) + " must be a time of day as HH:mm.");
  // For example "17:45" gives h = 17, m = 45 and 1065 minutes; "24:00" passes the shape test but
  // fails the range test, so the latest time is 23:59.
  int h = (t[0] - '0') * 10 + (t[1] - '0'), m = (t[3] - '0') * 10 + (t[4] - '0');
  if (h > 23 || m > 59) throw bad(std::string(what) + " must be a time of day as HH:mm.");
  return h * 60 + m;
}

}  // namespace

// Emptiness is checked first so that front() and back() below never run on an empty view.
void checkSlug(std::string_view slug) {
  if (slug.empty()) throw bad("The slug is required.");
  limits::checkText(slug, limits::kLabel, "The slug");
  // Hyphens may only separate: "a-b" passes while "-a", "a-" and "a--b" fail.
  bool ok = slug.front() != '-' && slug.back() != '-' && slug.find("--") == std::string_view::npos;
  for (char ch : slug) ok = ok && (isLower(ch) || isDigit(ch) || ch == '-');
  if (!ok) throw bad("The slug may contain only lower-case letters, digits and hyphens.");
}

// Trims before checking, so "  sales " is kept as "sales"; a missing or all-blank value means no
// custom sender and gives nullopt rather than an error.
std::optional<std::string> checkFromAddress(const std::optional<std::string>& raw) {
  if (!raw) return std::nullopt;
  std::string local = trim(*raw);
  if (local.empty()) return std::nullopt;
  if (local.size() > 64) throw bad("The from address is too long (at most 64 characters).");
  // Printable symbols allowed in an unquoted local part besides letters and digits; dots pass here
  // but, by the next line, not first, last or doubled.
  static const std::string_view kSymbols = "!#$%&'*+-/=?^_`{|}~.";
  bool ok = local.front() != '.' && local.back() != '.' && local.find("..") == std::string::npos;
  for (char ch : local) ok = ok && (isLetter(ch) || isDigit(ch) || kSymbols.find(ch) != std::string_view::npos);
  if (!ok)
    throw bad(
        "The from address is the part before the @ and may contain only letters, digits and . _ - + (no spaces or "
        "brackets).");
  return local;
}

// Reads tolerantly and never throws: a non-object input, or a flag that is missing or not a
// boolean, becomes false, and reminderTimes defaults to [60]. That makes it suitable for stored
// data that may not meet checkNotificationSettings.
json::object notificationSettingsOf(const json::value& stored) {
  json::object out;
  const json::object* o = stored.is_object() ? &stored.as_object() : nullptr;
  for (const char* key : kNotificationFlags) {
    auto* v = o ? o->if_contains(key) : nullptr;
    out[key] = v && v->is_bool() ? v->as_bool() : false;
  }
  auto* times = o ? o->if_contains("reminderTimes") : nullptr;
  // A stored array is copied as it is, without checking its elements.
  out["reminderTimes"] = times && times->is_array() ? *times : json::value(json::array{60});
  return out;
}

json::object checkNotificationSettings(const json::value& v) {
  if (!v.is_object()) throw bad("notificationSettings must be an object.");
  const auto& o = v.as_object();
  // Unknown keys and non-boolean flags are refused before defaults are applied, because
  // notificationSettingsOf would otherwise silently turn them into false.
  for (auto& kv : o) {
    bool known =
        kv.key() == "reminderTimes" || std::any_of(std::begin(kNotificationFlags), std::end(kNotificationFlags),
                                                   [&](const char* k) { return kv.key() == k; });
    if (!known) throw bad("Unknown notification setting: " + std::string(kv.key()) + ".");
    if (kv.key() != "reminderTimes" && !kv.value().is_bool())
      throw bad("Notification setting " + std::string(kv.key()) + " must be true or false.");
  }
  json::object out = notificationSettingsOf(v);
  // Only a supplied reminderTimes is re-validated; when it is absent, the default [60] stands.
  if (auto* times = o.if_contains("reminderTimes")) {
    if (!times->is_array()) throw bad("reminderTimes must be a list of minutes.");
    // The set drops duplicates and sorts, so [60, 5, 60] is stored as [5, 60]; an empty array
    // stays empty, meaning no reminders.
    std::set<int64_t> chosen;
    for (auto& t : times->as_array()) {
      // A number parsed as a double, such as 60.0, fails is_int64 and is refused like any value
      // outside the table.
      auto allowed = t.is_int64() && std::find(std::begin(kReminderTimes), std::end(kReminderTimes), t.as_int64()) !=
                                         std::end(kReminderTimes);
      if (!allowed) throw bad("Reminder times must be among 5, 15, 30, 60, 180, 360 and 720 minutes.");
      chosen.insert(t.as_int64());
    }
    json::array sorted;
    for (auto t : chosen) sorted.push_back(t);
    out["reminderTimes"] = std::move(sorted);
  }
  return out;
}

void checkAssignmentStrategy(std::string_view s) {
  if (s != "first_available" && s != "round_robin" && s != "contact_owner")
    throw bad("The assignment strategy must be first_available, round_robin or contact_owner.");
}

void checkBuffer(int64_t minutes, std::string_view what) {
  if (std::find(std::begin(kBuffers), std::end(kBuffers), minutes) == std::end(kBuffers))
    throw bad(std::string(what) + " must be 0, 5, 10, 15, 30, 45 or 60 minutes.");
}

// nullopt means the slot interval follows the event length, so only an explicit value is
// restricted.
void checkSlotInterval(const std::optional<int64_t>& minutes) {
  if (minutes && *minutes != 15 && *minutes != 30)
    throw bad("The time-slot interval must be 15 or 30 minutes, or the event length.");
}

// Each rule is checked field by field, then its window is compared with every active window
// already accepted on each of its weekdays; inactive rules are returned but never take part in the
// overlap test.
std::vector<AvailabilityRule> checkAvailabilityRules(const json::value& v) {
  if (!v.is_array()) throw bad("rules must be a list.");
  // The count limit is checked before any rule is parsed.
  if (v.as_array().size() > limits::kBatchItems) throw bad("Too many availability rules.");
  std::vector<AvailabilityRule> out;
  // Active windows accepted so far, per weekday, as half-open minute ranges [start, end).
  std::map<int, std::vector<std::pair<int, int>>> windowsByDay;
  for (auto& item : v.as_array()) {
    if (!item.is_object()) throw bad("Each rule must be an object.");
    const auto& o = item.as_object();
    for (auto& kv : o)
      if (kv.key() != "days" && kv.key() != "startTime" && kv.key() != "endTime" && kv.key() != "isActive")
        throw bad("Unknown field in a rule: " + std::string(kv.key()) + ".");
    AvailabilityRule rule;
    auto* days = o.if_contains("days");
    if (!days || !days->is_array() || days->as_array().empty()) throw bad("Each rule needs at least one weekday.");
    // Repeated weekdays collapse and the set sorts them: [3, 1, 3] becomes [1, 3].
    std::set<int> seen;
    for (auto& d : days->as_array()) {
      if (!d.is_int64() || d.as_int64() < 0 || d.as_int64() > 6)
        throw bad("Weekdays are numbers from 0 (Sunday) to 6 (Saturday).");
      seen.insert(static_cast<int>(d.as_int64()));
    }
    rule.days.assign(seen.begin(), seen.end());
    auto* start = o.if_contains("startTime");
    auto* end = o.if_contains("endTime");
    if (!start || !start->is_string() || !end || !end->is_string()) throw bad("Each rule needs startTime and endTime.");
    rule.startTime = std::string(start->as_string());
    rule.endTime = std::string(end->as_string());
    int from = minutesOf(rule.startTime, "startTime"), to = minutesOf(rule.endTime, "endTime");
    // Equal times are refused too, so a window lasts at least a minute and cannot cross midnight.
    if (to <= from) throw bad("A time range must end after it starts (" + rule.startTime + "–" + rule.endTime + ").");
    // A null isActive counts as absent and keeps the default true.
    if (auto* active = o.if_contains("isActive"); active && !active->is_null()) {
      if (!active->is_bool()) throw bad("isActive must be true or false.");
      rule.isActive = active->as_bool();
    }
    if (rule.isActive)
      for (int d : rule.days) {
        // Windows overlap only when each starts before the other ends: 09:00–12:00 and 12:00–13:00
        // on one day pass, while 09:00–12:00 and 11:30–13:00 throw.
        for (auto [s, e] : windowsByDay[d])
          if (from < e && s < to) throw bad("Time ranges of the same day must not overlap.");
        windowsByDay[d].push_back({from, to});
      }
    out.push_back(std::move(rule));
  }
  return out;
}

// Built once on first call and returned by reference, so callers may keep the reference.
const std::vector<std::string_view>& questionInputTypes() {
  static const std::vector<std::string_view> types = {"text", "email", "telephone", "number",        "boolean",
                                                      "date", "time",  "datetime",  "single_select", "multi_select"};
  return types;
}

bool isSelectType(std::string_view t) { return t == "single_select" || t == "multi_select"; }

void checkQuestionIdentifier(std::string_view id) {
  if (id.empty()) throw bad("Each question needs an identifier.");
  // Length is compared in bytes; only ASCII letters, digits and underscores pass the loop below,
  // so a hyphen or space throws.
  if (id.size() > limits::kKey) throw bad("A question identifier is too long (at most 64 characters).");
  for (char ch : id)
    if (!isLetter(ch) && !isDigit(ch) && ch != '_')
      throw bad("A question identifier may contain only letters, digits and underscores.");
}

}  // namespace tsr::scheduling
