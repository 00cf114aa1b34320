#pragma once
// Checks for appointment types and their availability as pure functions, so the
// handlers only see values that passed them. Each throws ApiError(400) with a
// message a user can act on.
#include <boost/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tsr::scheduling {

// Lower-case letters, digits and single hyphens, neither first nor last.
void checkSlug(std::string_view slug);
// The part before the at sign of a sender address. It ends up in a mail header,
// so only the characters of an unquoted local part pass (no spaces, line
// breaks, angle brackets or at signs). Trimmed; empty gives nullopt.
std::optional<std::string> checkFromAddress(const std::optional<std::string>& raw);
// Fills missing keys with the defaults (all off, reminders at 60 minutes) and
// refuses unknown keys, non-booleans and reminder times outside the offered ones.
boost::json::object checkNotificationSettings(const boost::json::value& v);
// The stored object, with the defaults filled in where keys are missing.
boost::json::object notificationSettingsOf(const boost::json::value& stored);

void checkAssignmentStrategy(std::string_view strategy);
void checkBuffer(int64_t minutes, std::string_view what);
void checkSlotInterval(const std::optional<int64_t>& minutes);

// One availability rule as written: weekdays 0–6 (sorted, without repeats) and
// one window of wall-clock times "HH:mm".
struct AvailabilityRule {
  std::vector<int> days;
  std::string startTime, endTime;
  bool isActive = true;
};
// Reads and checks the rules of a replacement: each window must end after it
// starts, and the active windows of one weekday must not overlap.
std::vector<AvailabilityRule> checkAvailabilityRules(const boost::json::value& rules);

// Booking question input types, in the order of the type picker.
const std::vector<std::string_view>& questionInputTypes();
bool isSelectType(std::string_view inputType);
// Letters, digits and underscores.
void checkQuestionIdentifier(std::string_view identifier);

}  // namespace tsr::scheduling
