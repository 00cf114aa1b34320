/*
 * Decides whether a phone number or e-mail address is free for an inbox receiver or outbound
 * sender in one workspace. Every record whose status is anything but "archived" holds what it
 * names, so records still archiving keep it.
 */
#include "channels/usage.hpp"

#include "core/json_util.hpp"

namespace json = boost::json;

namespace tsr::channels {

namespace {

std::string text(const json::object& row, std::string_view key) {
  auto* v = row.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

bool holding(const json::object& row) { return text(row, "status") != "archived"; }

}  // namespace

void checkNumberFree(store::Records& records, const std::string& ws, const std::string& numberId) {
  auto number = records.get(ws, "channelPhoneNumber", numberId);
  // A soft-deleted number is reported as unknown, like a missing one.
  if (!number || !number->at("deletedAt").is_null()) throw ApiError(400, "Unknown phone number");
  // The checks run in this order, so a number that fails several gets only the first message.
  if (text(*number, "status") != "assigned")
    throw ApiError(409, "This phone number is not assigned to the workspace", "NUMBER_UNAVAILABLE");
  auto* reserved = number->if_contains("reservedForAppointmentReminders");
  if (reserved && reserved->is_bool() && reserved->as_bool())
    throw ApiError(409, "This phone number is reserved for appointment reminders", "NUMBER_UNAVAILABLE");
  for (auto& r : records.list(ws, "inboxReceiver", "channelPhoneNumberId", numberId))
    if (holding(r)) throw ApiError(409, "This phone number is already used by an inbox", "NUMBER_IN_USE");
  for (auto& s : records.list(ws, "outboundSender", "channelPhoneNumberId", numberId))
    if (holding(s)) throw ApiError(409, "This phone number is already used by an outbound", "NUMBER_IN_USE");
}

std::optional<std::string> addressHolder(store::Records& records, const std::string& ws, const std::string& address) {
  // Outbound senders are checked before inbox receivers, so the answer is "outbound" when both
  // hold it.
  for (auto& s : records.list(ws, "outboundSender"))
    if (holding(s) && lowercase(text(s, "fromEmail")) == address) return "outbound";
  for (auto& r : records.list(ws, "inboxReceiver"))
    if (holding(r) && lowercase(text(r, "emailAddress")) == address) return "inbox";
  return std::nullopt;
}

}  // namespace tsr::channels
