// Inboxes, the numbers and addresses they receive on, and their members.
//
//   GET    /inboxes                               agentId, status (both optional)
//   GET    /inboxes/{id}
//   POST   /inboxes                               iconColor, iconName, prompt; creates its agent
//   PATCH  /inboxes/{id}                          name, icon, routing and business hours
//   POST   /inboxes/{id}/archive, /unarchive      inbox owners
//   GET    /inboxes/{id}/receivers
//   POST   /inboxes/{id}/receivers                a free number or an address on a verified domain
//   PATCH  /inboxes/{id}/receivers/{receiverId}   channelPreference (phone) or fromName (e-mail)
//   POST   /inboxes/{id}/receivers/{receiverId}/archive, /unarchive
//   GET    /inboxes/{id}/members                  each with its workspaceUser
//   POST   /inboxes/{id}/members                  workspaceUserId, role, canBeAssigned
//   PATCH  /inboxes/{id}/members/{memberId}       role or canBeAssigned
//   DELETE /inboxes/{id}/members/{memberId}
//
// Whoever creates an inbox becomes its owner. Inbox owners and admins change it
// and its members; only owners archive it or make other owners, and an owner is
// never demoted or removed, so an inbox always keeps one.
#include "api/app.hpp"
#include "api/members.hpp"
#include "channels/usage.hpp"
#include "core/clock.hpp"
#include "core/limits.hpp"
#include "inboxes/rules.hpp"

namespace json = boost::json;

namespace tsr::api {

namespace {

json::object requireInbox(Call& c, const std::string& id) {
  auto inbox = c.app.records.get(c.workspaceId(), "inbox", id);
  // A row that live rejects gets the same 404 as a missing one.
  if (!live(inbox)) throw ApiError(404, "Inbox not found");
  return *inbox;
}

// The caller's role in the inbox, empty when not a member.
std::string inboxRole(Call& c, const std::string& inboxId) {
  auto wu = c.workspaceUserId();
  // A caller with no workspace user in this workspace has no role in any inbox.
  if (!wu) return {};
  for (auto& m : c.app.records.list(c.workspaceId(), "inboxMember", "inboxId", inboxId))
    if (text(m, "workspaceUserId") == *wu) return text(m, "role");
  return {};
}

// Returns the caller's role so callers can pass it to mayGrant without looking it up again. A
// non-member has an empty role and gets 403, like a plain member.
std::string requireEditor(Call& c, const std::string& inboxId) {
  auto role = inboxRole(c, inboxId);
  if (role != "owner" && role != "admin")
    throw ApiError(403, "Only the inbox's owners and admins can change it", "FORBIDDEN");
  return role;
}

void requireOwner(Call& c, const std::string& inboxId) {
  // Admins are refused here; only the owner role passes.
  if (inboxRole(c, inboxId) != "owner")
    throw ApiError(403, "Only the inbox's owners can archive or unarchive it", "FORBIDDEN");
}

// A non-string value, null included, fails exactly like an unknown one. Callers that accept null
// test for it before calling. The choices text only feeds the message; validity is decided by ok
// alone.
std::string requireEnum(const json::value& v, std::string_view key, bool (*ok)(std::string_view),
                        std::string_view choices) {
  if (!v.is_string() || !ok(v.as_string()))
    throw ApiError(400, std::string(key) + " must be one of " + std::string(choices));
  return std::string(v.as_string());
}

// These lists appear only in error messages. isIconColor and isIconName decide what is valid, so
// the two must be kept in step by hand.
constexpr std::string_view kColors = "gray, red, orange, amber, green, teal, blue, indigo, purple, pink";
constexpr std::string_view kIcons =
    "inbox, mailbox, message_bubble, headset, megaphone, lightning, rocket, star, heart, bell, flag, bookmark, "
    "compass, target, shield, flame, sparkle, gift, crown, paper_plane";

// Text or null; blank is null.
json::value optionalText(const json::value& v, std::string_view key, size_t max) {
  // Example: "  " becomes null and "  Sales " becomes "Sales". The length limit applies to the
  // trimmed text.
  if (v.is_null()) return nullptr;
  if (!v.is_string()) throw ApiError(400, std::string(key) + " must be text or null");
  std::string t = trim(v.as_string());
  if (t.empty()) return nullptr;
  limits::checkText(t, max, key);
  return json::string(t);
}

// ---- receivers ----

void checkNumberFree(Call& c, const std::string& numberId) {
  channels::checkNumberFree(c.app.records, c.workspaceId(), numberId);
}

void checkAddressFree(Call& c, const std::string& address) {
  // Only the holders "outbound" and "inbox" refuse the address. Any other result, empty included,
  // lets it through.
  auto holder = channels::addressHolder(c.app.records, c.workspaceId(), address);
  if (holder == "outbound") throw ApiError(409, "This email address is already used by an outbound", "ADDRESS_IN_USE");
  if (holder == "inbox") throw ApiError(409, "This email address is already used by another inbox", "ADDRESS_IN_USE");
}

json::object phoneReceiver(Call& c, Fields& f) {
  // Returns only the receiver's own fields. The caller adds inboxId and status.
  std::string numberId = f.requireString("channelPhoneNumberId", 100);
  std::string preference = "sms_and_voice";
  // A null preference is treated like a missing one and keeps the sms_and_voice default.
  if (auto* p = f.optValue("channelPreference"); p && !p->is_null())
    preference =
        requireEnum(*p, "channelPreference", inboxes::isChannelPreference, "sms_and_voice, sms_only, voice_only");
  f.finish();
  // Runs inside the transaction the POST route opened, so this check and the insert that follows
  // share one write transaction.
  checkNumberFree(c, numberId);
  return json::object{{"type", "phone"}, {"channelPhoneNumberId", numberId}, {"channelPreference", preference}};
}

json::object emailReceiver(Call& c, Fields& f) {
  std::string domainId = f.requireString("channelEmailDomainId", 100);
  // The address is trimmed and lowercased so it can be compared with the lowercased domain suffix
  // below and looked up by addressHolder in one case.
  std::string address = lowercase(trim(f.requireString("emailAddress", limits::kEmail)));
  json::value fromName = nullptr;
  if (auto* n = f.optValue("fromName")) fromName = optionalText(*n, "fromName", limits::kLabel);
  f.finish();
  auto domain = c.app.records.get(c.workspaceId(), "channelEmailDomain", domainId);
  // The domain id comes from the body, so an unknown one is a 400 rather than a 404.
  if (!live(domain)) throw ApiError(400, "Unknown e-mail domain");
  if (text(*domain, "status") != "verified")
    throw ApiError(409, "Only a verified domain can receive e-mail", "DOMAIN_UNVERIFIED");
  std::string suffix = "@" + lowercase(text(*domain, "domain"));
  if (!looksLikeEmail(address) || address.size() <= suffix.size() || !address.ends_with(suffix) ||
      address.find('@') != address.size() - suffix.size())
    throw ApiError(400, "The address must be a prefix, an at sign and the domain " + suffix.substr(1));
  // Runs after the shape checks, so a malformed address reports its shape error first.
  checkAddressFree(c, address);
  return json::object{{"type", "email"},
                      {"channelEmailDomainId", domainId},
                      {"emailAddress", address},
                      {"fromName", std::move(fromName)}};
}

json::object requireReceiver(Call& c, const std::string& inboxId, const std::string& id) {
  auto row = c.app.records.get(c.workspaceId(), "inboxReceiver", id);
  // A receiver in "archiving" status passes, so it can still be edited or unarchived. An archived
  // one, or one from another inbox, is 404.
  if (!live(row) || text(*row, "inboxId") != inboxId || text(*row, "status") == "archived")
    throw ApiError(404, "Receiver not found");
  return *row;
}

// ---- members ----

json::object requireMember(Call& c, const std::string& inboxId, const std::string& id) {
  auto row = c.app.records.get(c.workspaceId(), "inboxMember", id);
  // A member id from another inbox of the same workspace is reported as not found.
  if (!live(row) || text(*row, "inboxId") != inboxId) throw ApiError(404, "Member not found");
  return *row;
}

}  // namespace

void addInboxRoutes(Routes& r) {
  r.add("GET", "/inboxes", Access::Workspace, [](Call& c) {
    auto agentId = c.req.queryParam("agentId");
    auto status = c.req.queryParam("status");
    json::array out;
    // Both filters are exact string matches, applied in memory to the workspace's whole inbox
    // list.
    for (auto& inbox : c.app.records.list(c.workspaceId(), "inbox")) {
      if (agentId && text(inbox, "agentId") != *agentId) continue;
      if (status && text(inbox, "status") != *status) continue;
      out.push_back(std::move(inbox));
    }
    return http::Response::json(200, out);
  });

  r.add("GET", "/inboxes/:id", Access::Workspace,
        [](Call& c) { return http::Response::json(200, requireInbox(c, c.param("id"))); });

  r.add("POST", "/inboxes", Access::Workspace, [](Call& c) {
    // Every body field is checked before the transaction opens.
    auto f = c.body();
    std::string color = "blue", icon = "inbox";
    if (auto* v = f.optValue("iconColor"); v && !v->is_null())
      color = requireEnum(*v, "iconColor", inboxes::isIconColor, kColors);
    if (auto* v = f.optValue("iconName"); v && !v->is_null())
      icon = requireEnum(*v, "iconName", inboxes::isIconName, kIcons);
    // The raw prompt is accepted up to four times the note limit and then trimmed, so only the
    // trimmed length is held to kNote.
    std::string prompt = trim(f.requireString("prompt", limits::kNote * 4));
    f.finish();
    if (prompt.empty()) throw ApiError(400, "Please describe the purpose of this inbox");
    limits::checkText(prompt, limits::kNote, "The inbox purpose");
    auto wu = c.workspaceUserId();
    // The creator becomes the owner member, so a caller without a workspace user cannot create an
    // inbox.
    if (!wu) throw ApiError(403, "You are not a user of this workspace", "FORBIDDEN");
    auto actor = c.actor();
    // The agent, inbox, owner membership and stat row are written in one transaction, in this
    // order because each later row refers to an id returned by an earlier insert.
    store::Db::Tx tx(c.app.db);
    auto agent = c.app.records.insert(tx, actor, "agent",
                                      json::object{{"prompt", prompt},
                                                   {"enabledJobs", json::array{"searchContext", "handoff"}},
                                                   {"allowedAppointmentTypeIds", json::array{}}});
    auto inbox = c.app.records.insert(tx, actor, "inbox",
                                      json::object{{"name", inboxes::nameFromPurpose(prompt)},
                                                   {"iconColor", color},
                                                   {"iconName", icon},
                                                   {"agentId", agent.at("id")},
                                                   {"status", "active"}});
    c.app.records.insert(tx, actor, "inboxMember",
                         json::object{{"inboxId", inbox.at("id")}, {"workspaceUserId", *wu}, {"role", "owner"}});
    c.app.records.insert(tx, actor, "inboxStat", json::object{{"inboxId", inbox.at("id")}});
    tx.commit();
    return http::Response::json(200, inbox);
  });

  r.add("PATCH", "/inboxes/:id", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    // Each field is optional. Unlike POST, a null iconColor, iconName or assignmentStrategy is
    // refused by requireEnum here.
    auto f = c.body();
    json::object fields;
    if (auto* v = f.optValue("name")) {
      if (!v->is_string()) throw ApiError(400, "name must be text");
      std::string name = trim(v->as_string());
      if (name.empty()) throw ApiError(400, "The inbox name cannot be blank");
      limits::checkText(name, limits::kLabel, "The inbox name");
      fields["name"] = name;
    }
    if (auto* v = f.optValue("iconColor"))
      fields["iconColor"] = requireEnum(*v, "iconColor", inboxes::isIconColor, kColors);
    if (auto* v = f.optValue("iconName")) fields["iconName"] = requireEnum(*v, "iconName", inboxes::isIconName, kIcons);
    if (auto* v = f.optValue("agentTrafficPercent")) {
      // Only JSON integers pass: a value parsed as a double, such as 50.0, is refused.
      if (!v->is_int64() || v->as_int64() < 0 || v->as_int64() > 100)
        throw ApiError(400, "agentTrafficPercent must be a whole number from 0 to 100");
      fields["agentTrafficPercent"] = v->as_int64();
    }
    if (auto* v = f.optValue("assignmentStrategy"))
      fields["assignmentStrategy"] = requireEnum(*v, "assignmentStrategy", inboxes::isAssignmentStrategy,
                                                 "round_robin, load_balanced, contact_owner_round_robin");
    if (auto* v = f.optValue("businessHours")) fields["businessHours"] = inboxes::checkBusinessHours(*v);
    if (auto* v = f.optValue("humanForwardingPhone")) {
      auto phone = optionalText(*v, "humanForwardingPhone", limits::kPhone);
      // Null or blank clears the number. Any other text must pass the E.164 test.
      if (phone.is_string() && !inboxes::isE164(phone.as_string()))
        throw ApiError(400, "humanForwardingPhone must be a phone number in E.164 form, like +15125550100");
      fields["humanForwardingPhone"] = phone;
    }
    if (auto* v = f.optValue("failedTransferAutoReply")) {
      if (!v->is_bool()) throw ApiError(400, "failedTransferAutoReply must be true or false");
      fields["failedTransferAutoReply"] = v->as_bool();
    }
    if (auto* v = f.optValue("failedTransferSmsMessage"))
      fields["failedTransferSmsMessage"] = optionalText(*v, "failedTransferSmsMessage", limits::kDescription);
    // The body is fully checked before the inbox lookup and the editor check, so a malformed body
    // gets 400 even from a caller who may not edit.
    f.finish();
    auto inbox = requireInbox(c, id);
    requireEditor(c, id);
    if (fields.empty()) throw ApiError(400, "Nothing to change");
    // Judged on the inbox as it will be, so neither field can be changed alone into a broken pair.
    auto traffic =
        fields.contains("agentTrafficPercent") ? fields.at("agentTrafficPercent") : inbox.at("agentTrafficPercent");
    auto phone =
        fields.contains("humanForwardingPhone") ? fields.at("humanForwardingPhone") : inbox.at("humanForwardingPhone");
    // Example: the inbox stores 100 and no phone, and the request sends only agentTrafficPercent
    // 80. The phone comes from the stored null, so the request is refused. Sending 80 together
    // with "+15125550100" passes. Clearing the phone while the stored traffic is below 100 is
    // refused too.
    if (traffic.to_number<int64_t>() < 100 && !phone.is_string())
      throw ApiError(400, "A forwarding number is required when agent handling is below 100%.");
    store::Db::Tx tx(c.app.db);
    auto row = c.app.records.update(tx, c.actor(), "inbox", id, fields);
    tx.commit();
    return http::Response::json(200, row);
  });

  // Registers one handler per direction, each capturing archive by value.
  for (bool archive : {true, false}) {
    r.add("POST", archive ? "/inboxes/:id/archive" : "/inboxes/:id/unarchive", Access::Workspace, [archive](Call& c) {
      std::string id = c.param("id");
      auto inbox = requireInbox(c, id);
      requireOwner(c, id);
      bool archived = text(inbox, "status") == "archived";
      // Archiving needs a status other than archived, and unarchiving needs exactly archived.
      // archivedAt is set to now or cleared to match.
      if (archive == archived)
        throw ApiError(409, archive ? "This inbox is already archived" : "This inbox is not archived");
      json::object fields{{"status", archive ? "archived" : "active"},
                          {"archivedAt", archive ? json::value(isoNow()) : json::value(nullptr)}};
      store::Db::Tx tx(c.app.db);
      auto row = c.app.records.update(tx, c.actor(), "inbox", id, fields);
      tx.commit();
      return http::Response::json(200, row);
    });
  }

  // ---- receivers ----
  r.add("GET", "/inboxes/:id/receivers", Access::Workspace, [](Call& c) {
    // The inbox check turns an unknown inbox into 404 rather than an empty list.
    requireInbox(c, c.param("id"));
    json::array out;
    for (auto& row : c.app.records.list(c.workspaceId(), "inboxReceiver", "inboxId", c.param("id")))
      out.push_back(std::move(row));
    return http::Response::json(200, out);
  });

  r.add("POST", "/inboxes/:id/receivers", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    auto f = c.body();
    // Only type is read before the permission checks. phoneReceiver or emailReceiver read the
    // remaining fields and call finish.
    std::string type = f.requireString("type", 16);
    auto inbox = requireInbox(c, id);
    requireEditor(c, id);
    if (text(inbox, "status") == "archived") throw ApiError(409, "An archived inbox receives nothing");
    // Checked and written in one write transaction, so two inboxes cannot both take one number.
    store::Db::Tx tx(c.app.db);
    json::object fields;
    // An unknown type throws after the transaction has opened but before any write or commit.
    if (type == "phone")
      fields = phoneReceiver(c, f);
    else if (type == "email")
      fields = emailReceiver(c, f);
    else
      throw ApiError(400, "type must be phone or email");
    fields["inboxId"] = id;
    fields["status"] = "active";
    auto row = c.app.records.insert(tx, c.actor(), "inboxReceiver", fields);
    tx.commit();
    return http::Response::json(200, row);
  });

  r.add("PATCH", "/inboxes/:id/receivers/:receiverId", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    // Unlike POST, the inbox, the editor role and the receiver are all checked before the body is
    // read.
    requireInbox(c, id);
    requireEditor(c, id);
    auto receiver = requireReceiver(c, id, c.param("receiverId"));
    auto f = c.body();
    json::object fields;
    if (text(receiver, "type") == "phone") {
      // For a phone receiver channelPreference is required: a missing key reaches requireEnum as
      // null and is refused.
      fields["channelPreference"] =
          requireEnum(f.optValue("channelPreference") ? *f.optValue("channelPreference") : json::value(nullptr),
                      "channelPreference", inboxes::isChannelPreference, "sms_and_voice, sms_only, voice_only");
    } else {
      auto* name = f.optValue("fromName");
      if (!name) throw ApiError(400, "fromName is required");
      // For an e-mail receiver the fromName key must be present, but null or blank clears it.
      fields["fromName"] = optionalText(*name, "fromName", limits::kLabel);
    }
    f.finish();
    store::Db::Tx tx(c.app.db);
    auto row = c.app.records.update(tx, c.actor(), "inboxReceiver", text(receiver, "id"), fields);
    tx.commit();
    return http::Response::json(200, row);
  });

  for (bool archive : {true, false}) {
    r.add("POST",
          archive ? "/inboxes/:id/receivers/:receiverId/archive" : "/inboxes/:id/receivers/:receiverId/unarchive",
          Access::Workspace, [archive](Call& c) {
            std::string id = c.param("id");
            requireInbox(c, id);
            requireEditor(c, id);
            auto receiver = requireReceiver(c, id, c.param("receiverId"));
            auto status = text(receiver, "status");
            // Archiving moves active to archiving and stamps archivingStartedAt. Unarchiving is
            // allowed only from archiving and clears the stamp. An archived receiver never reaches
            // this point because requireReceiver reports it as 404.
            if (archive && status != "active") throw ApiError(409, "This channel is already archiving");
            if (!archive && status != "archiving") throw ApiError(409, "Only an archiving channel can be unarchived");
            json::object fields{{"status", archive ? "archiving" : "active"},
                                {"archivingStartedAt", archive ? json::value(isoNow()) : json::value(nullptr)}};
            store::Db::Tx tx(c.app.db);
            auto row = c.app.records.update(tx, c.actor(), "inboxReceiver", text(receiver, "id"), fields);
            tx.commit();
            return http::Response::json(200, row);
          });
  }

  // ---- members ----
  r.add("GET", "/inboxes/:id/members", Access::Workspace, [](Call& c) {
    requireInbox(c, c.param("id"));
    json::array out;
    for (auto& row : c.app.records.list(c.workspaceId(), "inboxMember", "inboxId", c.param("id")))
      out.push_back(withWorkspaceUser(c, std::move(row)));
    return http::Response::json(200, out);
  });

  r.add("POST", "/inboxes/:id/members", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    auto f = c.body();
    std::string wu = f.requireString("workspaceUserId", 100);
    std::string role = "member";
    if (auto* v = f.optValue("role"); v && !v->is_null())
      role = requireEnum(*v, "role", inboxes::isMemberRole, "owner, admin, member");
    // The defaults are role member and canBeAssigned true.
    bool assignable = f.optBool("canBeAssigned").value_or(true);
    f.finish();
    requireInbox(c, id);
    auto mine = requireEditor(c, id);
    // mayGrant judges the requested role against the caller's own role. The refusal message names
    // granting the owner role.
    if (!inboxes::mayGrant(mine, role)) throw ApiError(403, "Only an inbox owner can add another owner", "FORBIDDEN");
    requireActiveWorkspaceUser(c, wu);
    store::Db::Tx tx(c.app.db);
    // The duplicate test runs inside the transaction, so the check and the insert share it.
    for (auto& m : c.app.records.list(c.workspaceId(), "inboxMember", "inboxId", id))
      if (text(m, "workspaceUserId") == wu) throw ApiError(409, "This user is already a member of this inbox");
    auto row = c.app.records.insert(
        tx, c.actor(), "inboxMember",
        json::object{{"inboxId", id}, {"workspaceUserId", wu}, {"role", role}, {"canBeAssigned", assignable}});
    tx.commit();
    return http::Response::json(200, withWorkspaceUser(c, std::move(row)));
  });

  r.add("PATCH", "/inboxes/:id/members/:memberId", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    auto f = c.body();
    std::optional<std::string> role;
    if (auto* v = f.optValue("role")) role = requireEnum(*v, "role", inboxes::isMemberRole, "owner, admin, member");
    auto assignable = f.optBool("canBeAssigned");
    f.finish();
    requireInbox(c, id);
    auto mine = requireEditor(c, id);
    auto member = requireMember(c, id, c.param("memberId"));
    json::object fields;
    if (role && *role != text(member, "role")) {
      // Owners cannot be given another role, which keeps every inbox with at least one owner.
      // Changing canBeAssigned alone on an owner is still allowed.
      if (text(member, "role") == "owner") throw ApiError(409, "An inbox owner keeps the owner role");
      if (!inboxes::mayGrant(mine, *role))
        throw ApiError(403, "Only an inbox owner can make another owner", "FORBIDDEN");
      fields["role"] = *role;
    }
    if (assignable) fields["canBeAssigned"] = *assignable;
    // A body with neither key is refused.
    if (!role && !assignable) throw ApiError(400, "Nothing to change");
    // Example: sending role admin for a member who is already an admin, with no canBeAssigned,
    // returns the member unchanged and writes nothing.
    if (fields.empty()) return http::Response::json(200, withWorkspaceUser(c, std::move(member)));
    store::Db::Tx tx(c.app.db);
    auto row = c.app.records.update(tx, c.actor(), "inboxMember", text(member, "id"), fields);
    tx.commit();
    return http::Response::json(200, withWorkspaceUser(c, std::move(row)));
  });

  r.add("DELETE", "/inboxes/:id/members/:memberId", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    requireInbox(c, id);
    // Only the editor check applies here; mayGrant is not consulted. An admin can therefore remove
    // other admins, members, or themselves, but no one can remove an owner.
    requireEditor(c, id);
    auto member = requireMember(c, id, c.param("memberId"));
    if (text(member, "role") == "owner") throw ApiError(409, "An inbox owner cannot be removed");
    store::Db::Tx tx(c.app.db);
    c.app.records.remove(tx, c.actor(), "inboxMember", text(member, "id"));
    tx.commit();
    return http::Response::json(200, json::object{{"ok", true}});
  });
}

}  // namespace tsr::api
