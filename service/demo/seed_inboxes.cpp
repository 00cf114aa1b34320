// The demo workspace's "Support" inbox (a phone line for calls and texts) and
// "Sales" inbox (an address on the workspace's verified domain), each with its
// own agent, its team and its business hours.
#include "core/clock.hpp"
#include "demo/activity.hpp"

namespace json = boost::json;

namespace tsr::demo {

namespace {

// Builds {"schedule": [...]} with one range per listed day, each with the same start and end. This
// file uses days 1–5 for weekdays and 6 for Saturday.
json::object weekHours(std::initializer_list<int> days, const char* start, const char* end) {
  json::array ranges;
  for (int day : days) ranges.push_back(json::object{{"day", day}, {"start", start}, {"end", end}});
  return json::object{{"schedule", std::move(ranges)}};
}

}  // namespace

void seedInboxes(api::App& app, store::Db::Tx& tx, const std::string& ws, const std::string& ownerWu,
                 const std::string& memberWu, int64_t now) {
  // Every row below is written with the owner as actor.
  Writer w{app, tx, {ws, ownerWu}, {}};
  // The support line came a month ago; the sales address just after the domain was verified.
  StoryTime story(now - 30 * kDay);

  // The agent is written first because the inbox stores its id in agentId. The empty
  // appointment-type list is kept as is even though "booking" is among the enabled jobs.
  std::string supportAgent = w.put(
      "agent",
      {{"prompt", "Answer patients' questions about their treatment, appointments and billing. Be warm and brief."},
       {"enabledJobs", json::array{"searchContext", "handoff", "booking"}},
       {"allowedAppointmentTypeIds", json::array{}}});
  std::string supportLine =
      w.put("channelPhoneNumber", {{"phoneNumber", "+15125550160"},
                                   {"friendlyName", "Support line"},
                                   {"country", "US"},
                                   {"region", "TX"},
                                   {"status", "assigned"},
                                   {"assignedAt", isoFromMs(now - 30 * kDay)},
                                   {"monthlyPrice", 1.15},
                                   {"capabilities", json::object{{"mms", true}, {"sms", true}, {"voice", true}}}});
  // Weekdays plus Saturday morning; the agent answers outside them only when a person is free.
  json::object supportHours = weekHours({1, 2, 3, 4, 5}, "08:00", "18:00");
  // Appends a seventh-slot range after the five weekday ranges, so Support ends up with six:
  // Monday–Friday 08:00–18:00 and Saturday 09:00–13:00.
  supportHours["schedule"].as_array().push_back(json::object{{"day", 6}, {"start", "09:00"}, {"end", "13:00"}});
  // seedConversations looks inboxes up by the exact names "Support" and "Sales" and does nothing
  // if either is missing, so renaming them here leaves it without any threads.
  std::string support = w.put("inbox", {{"name", "Support"},
                                        {"agentId", supportAgent},
                                        {"iconName", "headset"},
                                        {"iconColor", "teal"},
                                        {"agentTrafficPercent", 90},
                                        {"humanForwardingPhone", "+15125550111"},
                                        {"assignmentStrategy", "round_robin"},
                                        {"businessHours", supportHours}});
  // The receiver ties the phone-number row to the inbox for both texts and calls. This is the same
  // line the Support conversations arrive on.
  w.put("inboxReceiver", {{"inboxId", support},
                          {"type", "phone"},
                          {"channelPhoneNumberId", supportLine},
                          {"channelPreference", "sms_and_voice"}});
  w.put("inboxMember", {{"inboxId", support}, {"workspaceUserId", ownerWu}, {"role", "owner"}});
  w.put("inboxMember", {{"inboxId", support}, {"workspaceUserId", memberWu}, {"role", "member"}});
  // Each inbox gets a stat row holding only its inbox id.
  w.put("inboxStat", {{"inboxId", support}});

  // Moving to 56 days back puts the Sales setup two days after the domain's verification at 58
  // days back in seedChannels.
  story.moveTo(now - 56 * kDay);
  std::string salesAgent =
      w.put("agent", {{"prompt", "Answer questions from companies about group programs and prices, and offer a call."},
                      {"enabledJobs", json::array{"searchContext", "handoff"}},
                      {"allowedAppointmentTypeIds", json::array{}}});
  std::string sales = w.put("inbox", {{"name", "Sales"},
                                      {"agentId", salesAgent},
                                      {"iconName", "rocket"},
                                      {"iconColor", "purple"},
                                      {"assignmentStrategy", "load_balanced"},
                                      {"failedTransferAutoReply", false},
                                      {"businessHours", weekHours({1, 2, 3, 4, 5}, "09:00", "17:00")}});
  const std::string domain = "demo-workspace.example";
  // This relies on a domain row for this name already existing, which seedChannels writes, so that
  // must run before this in the same workspace.
  std::string domainId = w.firstId("channelEmailDomain", "domain", domain);
  w.put("inboxReceiver", {{"inboxId", sales},
                          {"type", "email"},
                          {"channelEmailDomainId", domainId},
                          {"emailAddress", "deals@" + domain},
                          {"fromName", "Demo Workspace Sales"}});
  w.put("inboxMember", {{"inboxId", sales}, {"workspaceUserId", ownerWu}, {"role", "owner"}});
  // The member administers Sales but is flagged as not assignable, whereas on Support the member
  // is an ordinary member with no such flag.
  w.put("inboxMember",
        {{"inboxId", sales}, {"workspaceUserId", memberWu}, {"role", "admin"}, {"canBeAssigned", false}});
  w.put("inboxStat", {{"inboxId", sales}});
}

}  // namespace tsr::demo
