// Outbound campaigns, the numbers and addresses they send from, and their members.
//
//   GET    /outbounds                                agentId, status (both optional); newest first
//   GET    /outbounds/{id}
//   POST   /outbounds                                prompt (the goal); creates its agent, owner and statistics
//   PATCH  /outbounds/{id}                           name, status, contactFilters, autoAddContacts, cadence,
//                                                    allowUnsubscribe, scheduledAt, businessHours, assignmentStrategy
//   POST   /outbounds/{id}/archive, /unarchive
//   POST   /outbounds/{id}/generate-filters          prompt → the outbound with new contactFilters
//   GET    /outbounds/{id}/senders
//   POST   /outbounds/{id}/senders                   a free number or an address on a verified domain
//   PATCH  /outbounds/{id}/senders/{senderId}        channelPreference (phone) or fromName (e-mail)
//   POST   /outbounds/{id}/senders/{senderId}/archive
//   GET    /outbounds/{id}/members                   each with its workspaceUser
//   POST   /outbounds/{id}/members                   workspaceUserId
//   DELETE /outbounds/{id}/members/{memberId}
//
// Only the creator changes an outbound's settings and senders, and only while
// it is a draft: a live campaign is not rewritten under the contacts it is
// reaching. Publishing, unpublishing and archiving are also open to the
// outbound's owners and the workspace's owners and admins; members are managed
// by the outbound's owners, and an owner is never removed.
#include "api/app.hpp"
#include "api/members.hpp"
#include "api/rows.hpp"
#include "channels/usage.hpp"
#include "core/clock.hpp"
#include "core/limits.hpp"
#include "inboxes/rules.hpp"
#include "outbounds/filters.hpp"
#include "outbounds/generate.hpp"
#include "outbounds/rules.hpp"

namespace json = boost::json;

namespace tsr::api {

namespace {

// Looks the id up within the caller's workspace and answers 404 for any row that live() rejects.
// Callers get a copy of the row, read before any transaction of theirs opens.
json::object requireOutbound(Call& c, const std::string& id) {
  auto outbound = c.app.records.get(c.workspaceId(), "outbound", id);
  if (!live(outbound)) throw ApiError(404, "Outbound not found");
  return *outbound;
}

// Gathers the facts that the outbounds::rules checks judge by. The workspace role is always filled
// in, but the creator and owner flags are set only when the caller has a workspace user id;
// without one they keep the Caller defaults.
outbounds::Caller callerOf(Call& c, const json::object& outbound) {
  outbounds::Caller caller;
  caller.workspaceRole = c.member().role;
  auto wu = c.workspaceUserId();
  if (!wu) return caller;
  caller.creator = text(outbound, "createdByWorkspaceUserId") == *wu;
  // Every membership row of the outbound is scanned, and a single row pairing this user with the
  // owner role is enough to set the flag.
  for (auto& m : c.app.records.list(c.workspaceId(), "outboundMember", "outboundId", text(outbound, "id")))
    if (text(m, "workspaceUserId") == *wu && text(m, "role") == "owner") caller.owner = true;
  return caller;
}

void requireSettingsEditor(Call& c, const json::object& outbound) {
  // settingsRefusal weighs both the outbound's current status and the caller. Its refusal, when
  // there is one, is thrown as it comes, so its status code and message are decided there, not
  // here.
  if (auto refusal = outbounds::settingsRefusal(text(outbound, "status"), callerOf(c, outbound))) throw *refusal;
}

void requireStatusChanger(Call& c, const json::object& outbound) {
  // Unlike the settings check, this check does not look at the outbound's status; mayChangeStatus
  // sees only the caller.
  if (!outbounds::mayChangeStatus(callerOf(c, outbound)))
    throw ApiError(403,
                   "Only the outbound's creator, its owners and workspace admins can publish, archive or unarchive it",
                   "FORBIDDEN");
}

// Every answer that is an outbound carries its creator, so a screen can put
// any of them in its cache in place of another.
json::object withCreator(Call& c, json::object outbound) {
  // An empty creator id gives null without a lookup; otherwise the creator is read and summarised
  // on every call.
  auto id = text(outbound, "createdByWorkspaceUserId");
  outbound["createdByWorkspaceUser"] =
      id.empty() ? json::value(nullptr) : userSummary(c.app.records.get(c.workspaceId(), "workspaceUser", id));
  return outbound;
}

std::string requireEnum(const json::value& v, std::string_view key, bool (*ok)(std::string_view),
                        std::string_view choices) {
  // The predicate alone decides validity, and choices only fills the message. Null or any
  // non-string fails the same way: for example, 7 for autoAddContacts answers "autoAddContacts
  // must be one of none, daily, weekly".
  if (!v.is_string() || !ok(v.as_string()))
    throw ApiError(400, std::string(key) + " must be one of " + std::string(choices));
  return std::string(v.as_string());
}

// Text or null; blank is null.
json::value optionalText(const json::value& v, std::string_view key, size_t max) {
  if (v.is_null()) return nullptr;
  if (!v.is_string()) throw ApiError(400, std::string(key) + " must be text or null");
  // Length is checked on the trimmed text, so surrounding spaces never count against max: "  Sales
  // " is kept as "Sales", and "   " becomes null.
  std::string t = trim(v.as_string());
  if (t.empty()) return nullptr;
  limits::checkText(t, max, key);
  return json::string(t);
}

std::string requirePrompt(Fields& f, std::string_view blankMessage) {
  auto* v = f.optValue("prompt");
  // A missing or non-text prompt gets one fixed message, while a whitespace-only prompt gets the
  // caller's blankMessage. The trimmed prompt is what is limited by kNote and returned.
  if (!v || !v->is_string()) throw ApiError(400, "prompt is required and must be text");
  std::string prompt = trim(v->as_string());
  if (prompt.empty()) throw ApiError(400, std::string(blankMessage));
  limits::checkText(prompt, limits::kNote, "prompt");
  return prompt;
}

// The target a description gives, as the settings page's prompt mode stores it.
json::object generatedFilters(Call& c, const std::string& prompt) {
  // The workspace's contact fields are handed to the generator so the filters it writes can refer
  // to them.
  auto fields = outbounds::contactFieldsOf(c.app, c.workspaceId());
  // The first ten characters of the ISO timestamp are its YYYY-MM-DD date, passed as today's date.
  auto filters = outbounds::generateFilters(prompt, fields, isoNow().substr(0, 10));
  // The filters are always joined with "and". Both callers store this object as the whole
  // contactFilters value, replacing any earlier one rather than merging with it.
  return json::object{{"prompt", prompt}, {"filters", std::move(filters)}, {"logic", "and"}, {"mode", "prompt"}};
}

// ---- senders ----

json::object phoneSender(Call& c, Fields& f) {
  std::string numberId = f.requireString("channelPhoneNumberId", 100);
  // An absent or null channelPreference keeps the sms_and_voice default; any other value must be
  // one of the three choices.
  std::string preference = "sms_and_voice";
  if (auto* p = f.optValue("channelPreference"); p && !p->is_null())
    preference =
        requireEnum(*p, "channelPreference", inboxes::isChannelPreference, "sms_and_voice, sms_only, voice_only");
  // finish() comes once this sender type's own fields are read; the route had already read type
  // from the same Fields.
  f.finish();
  // The number's availability is checked only after the body is fully read, and the check runs
  // inside the transaction the route has opened.
  channels::checkNumberFree(c.app.records, c.workspaceId(), numberId);
  return json::object{{"type", "phone"}, {"channelPhoneNumberId", numberId}, {"channelPreference", preference}};
}

json::object emailSender(Call& c, Fields& f) {
  std::string domainId = f.requireString("channelEmailDomainId", 100);
  // fromEmail is bounded by kEmail here, before it is checked against the domain.
  std::string fromEmail = f.requireString("fromEmail", limits::kEmail);
  json::value fromName = nullptr;
  if (auto* n = f.optValue("fromName")) fromName = optionalText(*n, "fromName", limits::kLabel);
  f.finish();
  auto domain = c.app.records.get(c.workspaceId(), "channelEmailDomain", domainId);
  // The domain id comes from the body, so an unknown one answers 400 rather than the 404 used for
  // ids in the path.
  if (!live(domain)) throw ApiError(400, "Unknown e-mail domain");
  if (text(*domain, "status") != "verified")
    throw ApiError(409, "Only a verified domain can send e-mail", "DOMAIN_UNVERIFIED");
  // checkSenderAddress judges fromEmail against the domain's name and returns the address that is
  // checked and stored from here on.
  std::string address = outbounds::checkSenderAddress(fromEmail, text(*domain, "domain"));
  // The same answers the address check gives the sender dialog while it is typed.
  auto holder = channels::addressHolder(c.app.records, c.workspaceId(), lowercase(address));
  // The holder lookup uses the lowercased address, so addresses that differ only in case collide,
  // while the stored fromEmail keeps its case. Both holders share the ADDRESS_IN_USE code and
  // differ only in message; any other holder value lets the address through.
  if (holder == "outbound")
    throw ApiError(409, "This email address is already used by another outbound", "ADDRESS_IN_USE");
  if (holder == "inbox") throw ApiError(409, "This email address is already used by an inbox", "ADDRESS_IN_USE");
  return json::object{
      {"type", "email"}, {"channelEmailDomainId", domainId}, {"fromEmail", address}, {"fromName", std::move(fromName)}};
}

json::object requireSender(Call& c, const std::string& outboundId, const std::string& id) {
  // A sender is found only if it belongs to the outbound in the path, so one outbound's path
  // cannot reach another's senders. Archived senders count as gone, while archiving ones are still
  // found.
  auto row = c.app.records.get(c.workspaceId(), "outboundSender", id);
  if (!live(row) || text(*row, "outboundId") != outboundId || text(*row, "status") == "archived")
    throw ApiError(404, "Sender not found");
  return *row;
}

// ---- members ----

json::object requireMember(Call& c, const std::string& outboundId, const std::string& id) {
  // Membership rows are tied to the outbound in the path like senders, but with no status check.
  auto row = c.app.records.get(c.workspaceId(), "outboundMember", id);
  if (!live(row) || text(*row, "outboundId") != outboundId) throw ApiError(404, "Member not found");
  return *row;
}

void requireMemberManager(Call& c, const json::object& outbound) {
  // Managing members rests on mayManageMembers alone; the outbound's status plays no part.
  if (!outbounds::mayManageMembers(callerOf(c, outbound)))
    throw ApiError(403, "Only the outbound's owners can add or remove members", "FORBIDDEN");
}

}  // namespace

void addOutboundRoutes(Routes& r) {
  r.add("GET", "/outbounds", Access::Workspace, [](Call& c) {
    // Each filter applies only when given and compares exactly against the stored text.
    auto agentId = c.req.queryParam("agentId");
    auto status = c.req.queryParam("status");
    std::map<std::string, json::value> creators;
    // Every workspace user is summarised once up front, so each listed outbound takes its creator
    // from the map instead of a read per row. A creator missing from the map yields null.
    for (auto& wu : c.app.records.list(c.workspaceId(), "workspaceUser")) creators[text(wu, "id")] = userSummary(wu);
    auto rows = c.app.records.list(c.workspaceId(), "outbound");
    // Newest first; rows come oldest first, and one moment may hold several.
    std::stable_sort(rows.begin(), rows.end(),
                     [](auto& a, auto& b) { return text(a, "createdAt") > text(b, "createdAt"); });
    json::array out;
    for (auto& outbound : rows) {
      // Filtering after the sort keeps what remains in newest-first order.
      if (agentId && text(outbound, "agentId") != *agentId) continue;
      if (status && text(outbound, "status") != *status) continue;
      auto it = creators.find(text(outbound, "createdByWorkspaceUserId"));
      outbound["createdByWorkspaceUser"] = it != creators.end() ? it->second : json::value(nullptr);
      out.push_back(std::move(outbound));
    }
    return http::Response::json(200, out);
  });

  r.add("GET", "/outbounds/:id", Access::Workspace,
        [](Call& c) { return http::Response::json(200, withCreator(c, requireOutbound(c, c.param("id")))); });

  r.add("POST", "/outbounds", Access::Workspace, [](Call& c) {
    auto f = c.body();
    std::string goal = requirePrompt(f, "Please describe your outreach goal");
    f.finish();
    // The caller needs a workspace user id because it becomes the outbound's owner member. This is
    // checked before any filters are generated or rows written.
    auto wu = c.workspaceUserId();
    if (!wu) throw ApiError(403, "You are not a user of this workspace", "FORBIDDEN");
    // A new outbound already targets what its goal describes; the creator refines it in its settings.
    auto contactFilters = generatedFilters(c, goal);
    // The filters are generated before the write transaction is opened.
    auto actor = c.actor();
    // The agent is inserted first because the outbound stores its id, and the owner membership and
    // statistics rows need the outbound's id. All four inserts share one transaction, committed at
    // the end.
    store::Db::Tx tx(c.app.db);
    // The new agent gets the goal as its prompt, only the searchContext job, and no appointment
    // types.
    auto agent = c.app.records.insert(tx, actor, "agent",
                                      json::object{{"prompt", goal},
                                                   {"enabledJobs", json::array{"searchContext"}},
                                                   {"allowedAppointmentTypeIds", json::array{}}});
    // The name is derived from the goal, and every new outbound starts as a draft.
    auto outbound = c.app.records.insert(tx, actor, "outbound",
                                         json::object{{"name", outbounds::nameFromGoal(goal)},
                                                      {"agentId", agent.at("id")},
                                                      {"status", "draft"},
                                                      {"contactFilters", std::move(contactFilters)}});
    // The creator is inserted as the outbound's one owner.
    c.app.records.insert(tx, actor, "outboundMember",
                         json::object{{"outboundId", outbound.at("id")}, {"workspaceUserId", *wu}, {"role", "owner"}});
    // The statistics row starts with nothing but its outboundId.
    c.app.records.insert(tx, actor, "outboundStat", json::object{{"outboundId", outbound.at("id")}});
    tx.commit();
    return http::Response::json(200, withCreator(c, std::move(outbound)));
  });

  r.add("PATCH", "/outbounds/:id", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    auto f = c.body();
    json::object fields;
    // Every field is validated before the outbound is loaded. A malformed body therefore answers
    // 400 even for an unknown id, and an empty body answers "Nothing to change" before any 404.
    if (auto* v = f.optValue("name")) {
      if (!v->is_string()) throw ApiError(400, "name must be text");
      std::string name = trim(v->as_string());
      if (name.empty()) throw ApiError(400, "name cannot be blank");
      limits::checkText(name, limits::kLabel, "name");
      fields["name"] = name;
    }
    // What checkContactFilters returns, not the raw request value, is what gets stored.
    if (auto* v = f.optValue("contactFilters"))
      fields["contactFilters"] = outbounds::checkContactFilters(c.app, c.workspaceId(), *v);
    if (auto* v = f.optValue("autoAddContacts"))
      fields["autoAddContacts"] = requireEnum(*v, "autoAddContacts", outbounds::isAutoAdd, "none, daily, weekly");
    if (auto* v = f.optValue("cadence")) fields["cadence"] = outbounds::checkCadence(*v);
    if (auto* v = f.optValue("allowUnsubscribe")) {
      if (!v->is_bool()) throw ApiError(400, "allowUnsubscribe must be true or false");
      fields["allowUnsubscribe"] = v->as_bool();
    }
    if (auto* v = f.optValue("scheduledAt")) fields["scheduledAt"] = outbounds::checkScheduledAt(*v);
    if (auto* v = f.optValue("businessHours")) fields["businessHours"] = inboxes::checkBusinessHours(*v);
    if (auto* v = f.optValue("assignmentStrategy"))
      fields["assignmentStrategy"] = requireEnum(*v, "assignmentStrategy", outbounds::isAssignmentStrategy,
                                                 "round_robin, contact_owner_round_robin");
    // status is kept apart from the settings fields because a different permission check guards it
    // below.
    std::optional<std::string> status;
    if (auto* v = f.optValue("status")) {
      if (!v->is_string() || (v->as_string() != "draft" && v->as_string() != "published"))
        throw ApiError(400, "status must be draft or published (archive an outbound with its archive action)");
      status = std::string(v->as_string());
    }
    f.finish();
    if (fields.empty() && !status) throw ApiError(400, "Nothing to change");
    auto outbound = requireOutbound(c, id);
    // A settings change needs the settings check and a status change needs the status check; a
    // body with both must pass both. The settings check still sees the status from before this
    // patch.
    if (!fields.empty()) requireSettingsEditor(c, outbound);
    if (status) {
      requireStatusChanger(c, outbound);
      // The archived check comes after the permission check, so a caller without rights gets 403
      // before learning the outbound is archived.
      if (text(outbound, "status") == "archived")
        throw ApiError(409, "An archived outbound cannot be published or unpublished. Unarchive it first.",
                       "OUTBOUND_ARCHIVED");
      fields["status"] = *status;
      // Worked case: a never-published draft patched to published gets status, startedAt set to
      // now and scheduledAt set to null. Unpublishing then writes only status. Publishing again
      // keeps that first startedAt and clears scheduledAt again. A scheduledAt sent alongside the
      // publish is overwritten with null.
      if (*status == "published" && text(outbound, "status") != "published") {
        if (outbound.at("startedAt").is_null()) fields["startedAt"] = isoNow();
        // A schedule is a plan to publish: once published it has been carried out, and
        // it must not publish again after a later unpublish.
        fields["scheduledAt"] = nullptr;
      }
    }
    store::Db::Tx tx(c.app.db);
    auto row = c.app.records.update(tx, c.actor(), "outbound", id, fields);
    tx.commit();
    return http::Response::json(200, withCreator(c, std::move(row)));
  });

  // One lambda body serves both routes; archive is captured by value, so each route keeps its own
  // flag.
  for (bool archive : {true, false}) {
    r.add("POST", archive ? "/outbounds/:id/archive" : "/outbounds/:id/unarchive", Access::Workspace,
          [archive](Call& c) {
            std::string id = c.param("id");
            auto outbound = requireOutbound(c, id);
            requireStatusChanger(c, outbound);
            // Archive is accepted from any status but archived, including published, and unarchive
            // only from archived; the other case answers 409.
            bool archived = text(outbound, "status") == "archived";
            if (archive == archived)
              throw ApiError(409, archive ? "This outbound is already archived" : "This outbound is not archived");
            // Unarchiving returns a draft, never a live campaign: reaching contacts
            // again takes a deliberate publish.
            json::object fields{{"status", archive ? "archived" : "draft"},
                                {"archivedAt", archive ? json::value(isoNow()) : json::value(nullptr)}};
            // archivedAt is stamped on archive and reset to null on unarchive, in the same update
            // as status.
            store::Db::Tx tx(c.app.db);
            auto row = c.app.records.update(tx, c.actor(), "outbound", id, fields);
            tx.commit();
            return http::Response::json(200, withCreator(c, std::move(row)));
          });
  }

  r.add("POST", "/outbounds/:id/generate-filters", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    auto f = c.body();
    // The prompt is parsed before the outbound is loaded and the permission checked. The filters
    // are generated before the transaction opens.
    std::string prompt = requirePrompt(f, "Describe the contacts to reach");
    f.finish();
    requireSettingsEditor(c, requireOutbound(c, id));
    auto contactFilters = generatedFilters(c, prompt);
    store::Db::Tx tx(c.app.db);
    auto row = c.app.records.update(tx, c.actor(), "outbound", id,
                                    json::object{{"contactFilters", std::move(contactFilters)}});
    tx.commit();
    return http::Response::json(200, withCreator(c, std::move(row)));
  });

  // ---- senders ----
  r.add("GET", "/outbounds/:id/senders", Access::Workspace, [](Call& c) {
    // This only confirms the outbound exists. The list holds senders of every status, archived
    // ones too, unlike requireSender.
    requireOutbound(c, c.param("id"));
    json::array out;
    for (auto& row : c.app.records.list(c.workspaceId(), "outboundSender", "outboundId", c.param("id")))
      out.push_back(std::move(row));
    return http::Response::json(200, out);
  });

  r.add("POST", "/outbounds/:id/senders", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    auto f = c.body();
    // The type is read first and the permission checked before the type-specific fields. An
    // unknown type is rejected only after that, inside the transaction.
    std::string type = f.requireString("type", 16);
    requireSettingsEditor(c, requireOutbound(c, id));
    // Checked and written in one write transaction, so two senders cannot both take one number or address.
    store::Db::Tx tx(c.app.db);
    json::object fields;
    if (type == "phone")
      fields = phoneSender(c, f);
    else if (type == "email")
      fields = emailSender(c, f);
    else
      throw ApiError(400, "type must be phone or email");
    // outboundId and status are set after the type-specific fields, overwriting anything of the
    // same name those returned.
    fields["outboundId"] = id;
    fields["status"] = "active";
    auto row = c.app.records.insert(tx, c.actor(), "outboundSender", fields);
    tx.commit();
    return http::Response::json(200, row);
  });

  r.add("PATCH", "/outbounds/:id/senders/:senderId", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    // Permission is checked before the sender is looked up and before the body is read.
    requireSettingsEditor(c, requireOutbound(c, id));
    auto sender = requireSender(c, id, c.param("senderId"));
    auto f = c.body();
    json::object fields;
    // A phone sender must send channelPreference: when it is absent, null goes to requireEnum and
    // fails with the choices listed.
    if (text(sender, "type") == "phone") {
      auto* p = f.optValue("channelPreference");
      fields["channelPreference"] = requireEnum(p ? *p : json::value(nullptr), "channelPreference",
                                                inboxes::isChannelPreference, "sms_and_voice, sms_only, voice_only");
    } else {
      // Any sender that is not phone is treated as e-mail. fromName must be present, but null or
      // blank clears it.
      auto* name = f.optValue("fromName");
      if (!name) throw ApiError(400, "fromName is required");
      fields["fromName"] = optionalText(*name, "fromName", limits::kLabel);
    }
    f.finish();
    store::Db::Tx tx(c.app.db);
    auto row = c.app.records.update(tx, c.actor(), "outboundSender", text(sender, "id"), fields);
    tx.commit();
    return http::Response::json(200, row);
  });

  // The seven-day step from "archiving" to "archived" is the channel sweeper's (channels/archiving).
  r.add("POST", "/outbounds/:id/senders/:senderId/archive", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    requireSettingsEditor(c, requireOutbound(c, id));
    auto sender = requireSender(c, id, c.param("senderId"));
    // requireSender already turns archived senders away, so this sender is either active or
    // archiving. Only an active one may start archiving, which also stamps archivingStartedAt.
    if (text(sender, "status") != "active") throw ApiError(409, "This channel is already archiving");
    store::Db::Tx tx(c.app.db);
    auto row = c.app.records.update(tx, c.actor(), "outboundSender", text(sender, "id"),
                                    json::object{{"status", "archiving"}, {"archivingStartedAt", isoNow()}});
    tx.commit();
    return http::Response::json(200, row);
  });

  // ---- members ----
  r.add("GET", "/outbounds/:id/members", Access::Workspace, [](Call& c) {
    // Each member row comes back with its workspace user attached.
    requireOutbound(c, c.param("id"));
    json::array out;
    for (auto& row : c.app.records.list(c.workspaceId(), "outboundMember", "outboundId", c.param("id")))
      out.push_back(withWorkspaceUser(c, std::move(row)));
    return http::Response::json(200, out);
  });

  r.add("POST", "/outbounds/:id/members", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    auto f = c.body();
    std::string wu = f.requireString("workspaceUserId", 100);
    f.finish();
    // Permission comes first, then the added user must be an active workspace user, both before
    // the duplicate check.
    requireMemberManager(c, requireOutbound(c, id));
    requireActiveWorkspaceUser(c, wu);
    store::Db::Tx tx(c.app.db);
    // The duplicate check covers every role, so an owner cannot be added again as a member. New
    // members always get the member role.
    for (auto& m : c.app.records.list(c.workspaceId(), "outboundMember", "outboundId", id))
      if (text(m, "workspaceUserId") == wu) throw ApiError(409, "This user is already a member of this outbound");
    auto row = c.app.records.insert(tx, c.actor(), "outboundMember",
                                    json::object{{"outboundId", id}, {"workspaceUserId", wu}, {"role", "member"}});
    tx.commit();
    return http::Response::json(200, withWorkspaceUser(c, std::move(row)));
  });

  r.add("DELETE", "/outbounds/:id/members/:memberId", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    requireMemberManager(c, requireOutbound(c, id));
    // The member must belong to this outbound; owners are refused with 409 before anything is
    // removed.
    auto member = requireMember(c, id, c.param("memberId"));
    if (text(member, "role") == "owner") throw ApiError(409, "An outbound owner cannot be removed");
    store::Db::Tx tx(c.app.db);
    c.app.records.remove(tx, c.actor(), "outboundMember", text(member, "id"));
    tx.commit();
    return http::Response::json(200, json::object{{"ok", true}});
  });
}

}  // namespace tsr::api
