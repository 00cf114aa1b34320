// The demo workspace's outbound campaigns: a live one that has reached patients
// for four months (its recipients, touches and figures written by the runner's
// own history step), a draft aimed by hand-made filters, and last spring's open
// house invitations, archived once the day had passed.
#include "core/clock.hpp"
#include "demo/activity.hpp"
#include "outbounds/filters.hpp"
#include "outbounds/touches.hpp"

namespace json = boost::json;

namespace tsr::demo {

namespace {

// Scans the contact field definitions for this key and throws logic_error when none matches, so
// seeding stops instead of aiming filters at an empty id.
std::string fieldId(api::App& app, const std::string& ws, std::string_view key) {
  for (auto& def : app.records.list(ws, "facetDefinition", "targetObjectType", "contact"))
    if (def.at("key").as_string() == key) return std::string(def.at("id").as_string());
  throw std::logic_error("no contact field " + std::string(key));
}

// One clause in the shape that contactFilters' "filters" array holds: field id, operator and
// value.
json::object filter(const std::string& fieldId, const char* op, json::value value) {
  return json::object{{"facetDefinitionId", fieldId}, {"operator", op}, {"value", std::move(value)}};
}

// An outbound as the service creates it: its agent, the outbound, its creator as owner, its statistics.
std::string putOutbound(Writer& w, const std::string& ownerWu, const std::string& goal, json::object fields) {
  // Each outbound gets its own agent whose prompt is the goal. The agent may search context and
  // book, but with an empty list of allowed appointment types.
  std::string agent = w.put("agent", {{"prompt", goal},
                                      {"enabledJobs", json::array{"searchContext", "booking"}},
                                      {"allowedAppointmentTypeIds", json::array{}}});
  fields["agentId"] = agent;
  // Set after the caller's fields are copied in, so every outbound starts as a draft whatever it
  // is given. Callers publish or archive it afterwards with change().
  fields["status"] = "draft";
  std::string id = w.put("outbound", std::move(fields));
  // Its creator joins as owner, and an empty statistics row is made beside it.
  w.put("outboundMember", {{"outboundId", id}, {"workspaceUserId", ownerWu}, {"role", "owner"}});
  w.put("outboundStat", {{"outboundId", id}});
  return id;
}

// The contacts the outbound's target selects, oldest first.
std::vector<std::string> targetedContacts(api::App& app, const std::string& ws, const json::value& contactFilters) {
  auto query = outbounds::contactQueryOf(app, ws, contactFilters);
  std::vector<std::pair<std::string, std::string>> found;  // createdAt, id
  // With no query for the filters, no contact is targeted.
  if (!query) return {};
  // Pages of 200 rows are read, each time following the previous page's cursor, until a page
  // reports no next page.
  store::PageRequest page{std::nullopt, std::nullopt, 200};
  for (;;) {
    auto result = store::listPage(app.db, *query, page);
    for (auto& row : result.items)
      found.emplace_back(std::string(row.at("createdAt").as_string()), std::string(row.at("id").as_string()));
    if (!result.hasNextPage) break;
    page.after = result.after;
  }
  // Pairs compare on createdAt first, and ISO timestamps of a single format sort lexically in time
  // order. Equal times fall back to the id.
  std::sort(found.begin(), found.end());
  std::vector<std::string> ids;
  for (auto& f : found) ids.push_back(f.second);
  return ids;
}

}  // namespace

void seedOutbounds(api::App& app, store::Db::Tx& tx, const std::string& ws, const std::string& ownerWu,
                   const std::string& memberWu, int64_t now) {
  Writer w{app, tx, {ws, ownerWu}, {}};
  // Both lookups throw if the field is absent. lead_source is a custom field that seedRecords
  // creates, so it must exist before this runs.
  const std::string type = fieldId(app, ws, "type"), source = fieldId(app, ws, "lead_source");
  const std::string domain = "demo-workspace.example";
  const std::string domainId = w.firstId("channelEmailDomain", "domain", domain);

  // ---- live: follow-ups since the start of the autumn ----
  StoryTime story(now - 125 * kDay);
  // A second number, used only as the live campaign's SMS sender; assignedAt is the moment the
  // story starts at.
  std::string outreachLine =
      w.put("channelPhoneNumber", {{"phoneNumber", "+15125550170"},
                                   {"friendlyName", "Outreach line"},
                                   {"country", "US"},
                                   {"region", "TX"},
                                   {"status", "assigned"},
                                   {"assignedAt", isoFromMs(now - 125 * kDay)},
                                   {"monthlyPrice", 1.15},
                                   {"capabilities", json::object{{"mms", true}, {"sms", true}, {"voice", true}}}});
  story.moveTo(now - 122 * kDay);
  const std::string followUpGoal =
      "Check in with patients who have not been in for a while to book their follow-up assessment";
  // Everyone but those who left: new patients join the campaign as they arrive.
  json::object followUpTarget{{"prompt", "Patients and leads who have not churned"},
                              {"filters", json::array{filter(type, "neq", "churned")}},
                              {"logic", "and"},
                              {"mode", "prompt"}};
  // The stored target is kept in followUpTarget so the same filters can pick the history's
  // recipients below.
  std::string live = putOutbound(w, ownerWu, followUpGoal,
                                 {{"name", "Follow-up assessments"},
                                  {"contactFilters", followUpTarget},
                                  {"autoAddContacts", "daily"},
                                  {"cadence", json::object{{"maxTouches", 3}, {"period", "week"}}},
                                  {"assignmentStrategy", "contact_owner_round_robin"}});
  // The SMS sender exists from the start; the email sender is only added at 50 days ago.
  w.put("outboundSender", {{"outboundId", live},
                           {"type", "phone"},
                           {"channelPhoneNumberId", outreachLine},
                           {"channelPreference", "sms_only"},
                           {"status", "active"}});
  w.put("outboundMember", {{"outboundId", live}, {"workspaceUserId", memberWu}, {"role", "member"}});
  story.moveTo(now - 120 * kDay);
  // Published two days after it was created as a draft.
  w.change("outbound", live, {{"status", "published"}, {"startedAt", isoFromMs(now - 120 * kDay)}});
  // The address came once the domain was verified.
  story.moveTo(now - 50 * kDay);
  w.put("outboundSender", {{"outboundId", live},
                           {"type", "email"},
                           {"channelEmailDomainId", domainId},
                           {"fromEmail", "care@" + domain},
                           {"fromName", "Demo Clinic Care Team"},
                           {"status", "active"}});
  // Its past: every contact it targets but the newest few, whom the runner reaches live. The
  // history counts back from the moment it is told at: a few minutes ago.
  story.moveTo(now - 10 * 60 * 1000);
  // Resolved with the filters the outbound stores, so the history covers exactly the contacts its
  // target selects now.
  auto targeted = targetedContacts(app, ws, followUpTarget);
  // At most four are held back. With three targeted, all three wait and the history gets none, and
  // resize never goes below zero.
  const size_t waiting = std::min<size_t>(4, targeted.size());
  // The list is sorted oldest first, so cutting its tail leaves out the newest contacts.
  targeted.resize(targeted.size() - waiting);
  outbounds::seedHistory(app, tx, w.actor, live, targeted, 118);
  // A recipient's row moves on with its latest touch or reply, as the runner would have written it then.
  for (auto& r : app.records.list(ws, "outboundRecipient", "outboundId", live)) {
    std::string latest(r.at("updatedAt").as_string());
    for (auto key : {"sentAt", "lastTouchAt", "lastReplyAt"})
      if (auto& v = r.at(key); v.is_string() && v.as_string() > latest) latest = v.as_string();
    // A row whose updatedAt is already its latest moment needs no further write.
    if (latest == r.at("updatedAt").as_string()) continue;
    // This StoryTime lives only for this pass of the loop, so the change below is made at the
    // recipient's own latest moment.
    StoryTime then(*msFromIso(latest));
    // lastTouchAt is written back unchanged; the write exists for its moment, not for a new value.
    w.change("outboundRecipient", std::string(r.at("id").as_string()), {{"lastTouchAt", r.at("lastTouchAt")}});
  }

  // ---- archived: last spring's open house ----
  story.moveTo(now - 100 * kDay);
  // Aimed at contacts whose type is customer, and it lets recipients unsubscribe.
  std::string openHouse =
      putOutbound(w, ownerWu, "Invite our customers to the spring open house for a free posture check",
                  {{"name", "Spring open house invitations"},
                   {"contactFilters", json::object{{"prompt", "Customers"},
                                                   {"filters", json::array{filter(type, "eq", "customer")}},
                                                   {"logic", "and"},
                                                   {"mode", "prompt"}}},
                   {"allowUnsubscribe", true}});
  w.put("outboundMember", {{"outboundId", openHouse}, {"workspaceUserId", memberWu}, {"role", "member"}});
  story.moveTo(now - 57 * kDay);
  // The sender's id is kept because it is archived in two steps below.
  std::string events = w.put("outboundSender", {{"outboundId", openHouse},
                                                {"type", "email"},
                                                {"channelEmailDomainId", domainId},
                                                {"fromEmail", "events@" + domain},
                                                {"fromName", "Demo Clinic Events"},
                                                {"status", "active"}});
  story.moveTo(now - 55 * kDay);
  w.change("outbound", openHouse, {{"status", "published"}, {"startedAt", isoFromMs(now - 55 * kDay)}});
  story.moveTo(now - 35 * kDay);
  // The campaign is archived 20 days after it was published, and its sender enters archiving at
  // that same moment.
  w.change("outbound", openHouse, {{"status", "archived"}, {"archivedAt", isoFromMs(now - 35 * kDay)}});
  w.change("outboundSender", events, {{"status", "archiving"}, {"archivingStartedAt", isoFromMs(now - 35 * kDay)}});
  story.moveTo(now - 28 * kDay);
  // Archiving comes a week before archived, so the sender passes through both states in order.
  w.change("outboundSender", events, {{"status", "archived"}, {"archivedAt", isoFromMs(now - 28 * kDay)}});

  // ---- draft: Instagram leads, aimed by hand ----
  story.moveTo(now - 5 * kDay);
  // Manual mode with two clauses joined by "and". It sends at most two touches a week, within
  // 10:00 to 16:00 on days 2 and 4. It is never published, so it stays a draft.
  std::string draft = putOutbound(
      w, ownerWu, "Re-engage leads who found us on Instagram and never booked a first visit",
      {{"name", "Instagram leads"},
       {"contactFilters",
        json::object{{"prompt", "Leads who found us on Instagram"},
                     {"filters", json::array{filter(type, "eq", "lead"), filter(source, "eq", "instagram")}},
                     {"logic", "and"},
                     {"mode", "manual"}}},
       {"cadence", json::object{{"maxTouches", 2}, {"period", "week"}}},
       {"businessHours",
        json::object{{"schedule", json::array{json::object{{"day", 2}, {"start", "10:00"}, {"end", "16:00"}},
                                              json::object{{"day", 4}, {"start", "10:00"}, {"end", "16:00"}}}}}}});
  // Its only sender is an email one, on the same verified domain as the other campaigns.
  w.put("outboundSender", {{"outboundId", draft},
                           {"type", "email"},
                           {"channelEmailDomainId", domainId},
                           {"fromEmail", "welcome@" + domain},
                           {"fromName", "Demo Clinic"},
                           {"status", "active"}});
}

}  // namespace tsr::demo
