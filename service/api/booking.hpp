#pragma once
// A booking made on the public booking page, as one step the page's endpoint
// and the demo's simulated visitors share.
#include <boost/json.hpp>
#include <string>

#include "api/app.hpp"
#include "appointments/calendar.hpp"

namespace tsr::api {

struct BookingRequest {
  int64_t startMs = 0;
  std::string timeZone;                                 // the visitor's, kept for the confirmation
  std::string firstName, lastName, email, phoneNumber;  // e-mail and phone in their normal forms
  boost::json::object answers;                          // checked against the type's questions
};

// The type's settings, weekly windows and exceptions as the slot rules read them.
appointments::BookingRules bookingRulesOf(App& app, const std::string& workspaceId, const boost::json::object& type);
// The type's enabled questions in their order, as the booking page shows them.
boost::json::array bookingQuestions(App& app, const std::string& workspaceId, const std::string& typeId);

// Books the slot in one transaction: checks it against the type's rules and
// its advisors' busy time (409 when nobody is free at it any more), finds or
// makes the contact, picks the advisor by the type's rule and tells them.
// Answers {appointment: {id, startTime, endTime}, title}.
boost::json::object bookSlot(App& app, const std::string& workspaceId, const boost::json::object& type,
                             const BookingRequest& request);

}  // namespace tsr::api
