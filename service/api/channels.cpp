// Phone numbers and e-mail domains of the workspace.
//
//   GET  /channels/phone/numbers                          the workspace's numbers, each with `usage`
//   GET  /channels/phone/numbers/available                offers: country (US, CA), areaCode, contains, limit
//   POST /channels/phone/numbers/purchase                 phoneNumber; 409 when any workspace owns it
//   POST /channels/phone/numbers/{id}/toggle-appointment-reminder
//   POST /channels/phone/numbers/{id}/archive, /unarchive
//   GET  /channels/email/domains                          with `usage` and `inboundMxRecord`
//   POST /channels/email/domains                          domain; answers it with its DNS records
//   POST /channels/email/domains/{id}/verify, /archive, /unarchive
//   GET  /channels/check-email?emailAddress=              whether an address is free
//
// A number or domain "archiving" goes back to use on unarchive, or is released
// (numbers) or archived (domains) by the sweeper seven days later.
#include <random>

#include "api/app.hpp"

#include "channels/dns.hpp"
#include "channels/numbers.hpp"
#include "channels/store.hpp"
#include "channels/usage.hpp"
#include "core/clock.hpp"
#include "core/limits.hpp"

namespace json = boost::json;

namespace tsr::api {

namespace {

// Returns the field as a string, or an empty string when the key is missing or holds a non-string
// value; callers treat empty as "not set".
std::string text(const json::object& row, std::string_view key) {
  auto* v = row.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// A receiver or sender uses its number or domain until it is archived.
bool stillUsing(const json::object& row) { return text(row, "status") != "archived"; }

// Who uses which number and domain in a workspace, read once per request.
struct Usage {
  // Keyed by phone-number id. An entry exists only once some sender, receiver or appointment type
  // refers to that number, and every entry has outboundSender, inboxReceiver and appointmentTypes.
  std::map<std::string, json::object> numbers;
  // Keyed by e-mail-domain id. Each element is {outboundName} for one non-archived sender on that
  // domain.
  std::map<std::string, json::array> domainSenders;

  // First maps outbound and inbox ids to names, then walks senders, receivers and non-archived
  // appointment types. An unknown outboundId or inboxId yields an empty name, because operator[]
  // inserts an empty string. When several senders or receivers use one number, the last one listed
  // overwrites the earlier ones.
  explicit Usage(App& app, const std::string& ws) {
    auto& records = app.records;
    std::map<std::string, std::string> outboundNames, inboxNames;
    for (auto& o : records.list(ws, "outbound")) outboundNames[text(o, "id")] = text(o, "name");
    for (auto& i : records.list(ws, "inbox")) inboxNames[text(i, "id")] = text(i, "name");
    for (auto& s : records.list(ws, "outboundSender")) {
      if (!stillUsing(s)) continue;
      json::object item{{"outboundName", outboundNames[text(s, "outboundId")]}};
      if (auto n = text(s, "channelPhoneNumberId"); !n.empty()) of(n)["outboundSender"] = item;
      if (auto d = text(s, "channelEmailDomainId"); !d.empty()) domainSenders[d].push_back(item);
    }
    for (auto& r : records.list(ws, "inboxReceiver")) {
      if (!stillUsing(r)) continue;
      if (auto n = text(r, "channelPhoneNumberId"); !n.empty())
        of(n)["inboxReceiver"] = json::object{{"inboxName", inboxNames[text(r, "inboxId")]}};
    }
    // Only archived types are skipped; every other status counts as using the number.
    for (auto& t : records.list(ws, "appointmentType")) {
      if (text(t, "status") == "archived") continue;
      if (auto n = text(t, "phoneNumberId"); !n.empty())
        of(n)["appointmentTypes"].as_array().push_back(json::object{{"title", text(t, "title")}});
    }
  }

  // try_emplace installs the empty three-key shape only on the first reference to a number and
  // otherwise returns the existing entry, so later pushes accumulate.
  json::object& of(const std::string& numberId) {
    return numbers
        .try_emplace(
            numberId,
            json::object{{"outboundSender", nullptr}, {"inboxReceiver", nullptr}, {"appointmentTypes", json::array()}})
        .first->second;
  }

  // Returns a copy. An id with no users gets the same empty shape, so byOutboundOrInbox and
  // byAppointmentTypes can always read all three keys.
  json::object number(const std::string& id) {
    auto it = numbers.find(id);
    return it != numbers.end()
               ? it->second
               : json::object{
                     {"outboundSender", nullptr}, {"inboxReceiver", nullptr}, {"appointmentTypes", json::array()}};
  }

  // Shapes the result as {outboundSenders: {count, items}}; a domain with no senders gives count 0
  // and an empty items array.
  json::object domain(const std::string& id) {
    auto it = domainSenders.find(id);
    json::array items = it != domainSenders.end() ? it->second : json::array();
    json::object senders{{"count", items.size()}, {"items", std::move(items)}};
    return json::object{{"outboundSenders", std::move(senders)}};
  }
};

// Numbers and domains cost money and carry the workspace's name: only its
// owners and admins provision them, as only they see the Channels page.
const std::string& managedWorkspace(Call& c) {
  const auto& ws = c.workspaceId();
  // Any role other than owner or admin gets 403 with the code FORBIDDEN before any work is done.
  if (c.member().role != "owner" && c.member().role != "admin")
    throw ApiError(403, "Only workspace owners and admins can change phone numbers and domains", "FORBIDDEN");
  return ws;
}

// True when an outbound sender or an inbox receiver uses the number; appointment types are judged
// separately by byAppointmentTypes.
bool byOutboundOrInbox(const json::object& usage) {
  return !usage.at("outboundSender").is_null() || !usage.at("inboxReceiver").is_null();
}
bool byAppointmentTypes(const json::object& usage) { return !usage.at("appointmentTypes").as_array().empty(); }

// Only numbers that are not deleted and whose status is assigned or archiving count as the
// workspace's own; any other status answers 404, as for a missing row.
json::object ownNumber(Call& c, const std::string& id) {
  auto row = c.app.records.get(c.workspaceId(), "channelPhoneNumber", id);
  auto status = row ? text(*row, "status") : "";
  if (!row || !row->at("deletedAt").is_null() || (status != "assigned" && status != "archiving"))
    throw ApiError(404, "Phone number not found");
  return *row;
}

// Takes the row by value and attaches the number's usage under usage.
json::object withUsage(json::object number, Usage& usage) {
  number["usage"] = usage.number(text(number, "id"));
  return number;
}

// An archived domain is reported as not found, just like a deleted one; archiving domains are
// still returned.
json::object ownDomain(Call& c, const std::string& id) {
  auto row = c.app.records.get(c.workspaceId(), "channelEmailDomain", id);
  if (!row || !row->at("deletedAt").is_null() || text(*row, "status") == "archived")
    throw ApiError(404, "Domain not found");
  return *row;
}

// Adds the usage summary and the inbound MX record, which is derived only from the domain name.
json::object domainAnswer(json::object domain, Usage& usage) {
  domain["usage"] = usage.domain(text(domain, "id"));
  domain["inboundMxRecord"] = channels::inboundMxRecord(text(domain, "domain"));
  return domain;
}

// Whether another workspace has already proved the domain is theirs.
bool verifiedElsewhere(App& app, const std::string& ws, const std::string& domain) {
  // Only rows in another workspace that are not deleted, have status verified or archiving, and
  // have dkimStatus success count. A pending or failed claim elsewhere does not block this
  // workspace.
  auto& st = app.db.prepare(
      "SELECT 1 FROM \"channel_email_domains\" WHERE \"domain\" = ? AND \"workspaceId\" <> ? AND \"deletedAt\" IS NULL "
      "AND \"status\" IN ('verified', 'archiving') AND \"dkimStatus\" = 'success' LIMIT 1");
  st.bindAll(domain, ws);
  bool found = st.step();
  // The prepared statement is reset after stepping so the next call can bind it again.
  st.reset();
  return found;
}

// Declared ahead because checkAgainLater schedules checkDomain and checkDomain schedules
// checkAgainLater.
json::object checkDomain(App& app, const store::Actor& actor, const json::object& domain);

// Looks the records up again once they are due to be seen, so a domain turns
// verified without anyone asking twice.
void checkAgainLater(App& app, const store::Actor& actor, const std::string& id, int64_t dueAtMs) {
  // The wait is the time left until the due moment plus 100 ms, never negative. For example, due
  // 5000 ms from now gives 5100 ms; a due time already past gives 100 ms.
  int64_t wait = std::max<int64_t>(dueAtMs - nowMs(), 0) + 100;
  // Captures app by reference and actor and id by copy, so the App must outlive the deferred task.
  app.deferred.after(std::chrono::milliseconds(wait), "domain verification", [&app, actor, id] {
    // The row is read again when the task runs. The task stops if the domain was deleted, has left
    // pending or verified (for example failed or archiving), or already has both checks at
    // success.
    auto row = app.records.get(actor.workspaceId, "channelEmailDomain", id);
    if (!row || !row->at("deletedAt").is_null()) return;
    auto status = text(*row, "status");
    if (status != "pending" && status != "verified") return;
    if (text(*row, "mailFromStatus") == "success" && text(*row, "dkimStatus") == "success") return;
    checkDomain(app, actor, *row);
  });
}

json::object checkDomain(App& app, const store::Actor& actor, const json::object& domain) {
  std::string name = text(domain, "domain");
  auto addedAt = msFromIso(text(domain, "createdAt")).value_or(0);
  int64_t now = nowMs();
  // The outcome depends on the name, the creation instant and now; an unparsable createdAt counts
  // as 0.
  auto check = channels::simulateDnsCheck(name, addedAt, now);
  // A DKIM success for a domain that another workspace has already verified is turned into failed
  // on all three statuses, so one domain cannot be verified in two workspaces.
  if (check.dkimStatus == "success" && verifiedElsewhere(app, actor.workspaceId, name))
    check = {"failed", "failed", "failed"};
  json::object fields{{"status", check.status},
                      {"dkimStatus", check.dkimStatus},
                      {"mailFromStatus", check.mailFromStatus},
                      {"lastCheckedAt", isoFromMs(now)}};
  // verifiedAt is stamped only on the first verified result; later checks keep the original
  // instant.
  if (check.status == "verified" && domain.at("verifiedAt").is_null()) fields["verifiedAt"] = isoFromMs(now);
  store::Db::Tx tx(app.db);
  auto updated = app.records.update(tx, actor, "channelEmailDomain", text(domain, "id"), fields);
  tx.commit();
  // Rechecks are scheduled for as long as the result is not failed and MAIL FROM is not yet
  // success, so the chain of checks ends once one of those holds or once the deferred task finds
  // the row changed.
  if (check.status != "failed" && check.mailFromStatus != "success")
    checkAgainLater(app, actor, text(domain, "id"), channels::dnsCompleteAt(name, addedAt));
  return updated;
}

std::string checkEmailAddress(const std::optional<std::string>& raw) {
  // The address is trimmed and lowercased before the checks. An empty value gives 400, and the
  // length limit is enforced before the format check.
  std::string address = lowercase(trim(raw.value_or("")));
  if (address.empty()) throw ApiError(400, "emailAddress is required");
  limits::checkText(address, limits::kEmail, "The email address");
  if (!looksLikeEmail(address)) throw ApiError(400, "Enter a valid email address");
  return address;
}

}  // namespace

void addChannelRoutes(Routes& r) {
  // ---- phone numbers ----
  r.add("GET", "/channels/phone/numbers", Access::Workspace, [](Call& c) {
    // Usage is computed once and shared by every number in the listing.
    Usage usage(c.app, c.workspaceId());
    json::array out;
    for (auto& n : c.app.records.list(c.workspaceId(), "channelPhoneNumber")) {
      auto status = text(n, "status");
      // Only assigned and archiving numbers are listed; the same statuses are accepted by
      // ownNumber.
      if (status == "assigned" || status == "archiving") out.push_back(withUsage(std::move(n), usage));
    }
    return http::Response::json(200, out);
  });

  r.add("GET", "/channels/phone/numbers/available", Access::Workspace, [](Call& c) {
    // The query parameters are validated and turned into a search by channels::checkOfferSearch.
    auto search = channels::checkOfferSearch(c.req.queryParam("country"), c.req.queryParam("areaCode"),
                                             c.req.queryParam("contains"), c.req.queryParam("limit"));
    // Offers are generated with a predicate that asks whether a number is already owned, and with
    // a fresh random seed on each request, so repeated searches can differ.
    auto offers = channels::generateOffers(
        search, [&](const std::string& number) { return channels::numberOwned(c.app.db, number); },
        std::random_device{}());
    json::array out;
    for (auto& o : offers)
      out.push_back(json::object{{"phoneNumber", o.phoneNumber},
                                 {"friendlyName", o.friendlyName},
                                 {"locality", o.locality},
                                 {"region", o.region},
                                 {"capabilities", json::object{{"sms", o.sms}, {"voice", o.voice}}}});
    return http::Response::json(200, out);
  });

  r.add("POST", "/channels/phone/numbers/purchase", Access::Workspace, [](Call& c) {
    // Called only for its 403; the returned workspace id is not needed here.
    managedWorkspace(c);
    auto f = c.body();
    // The stored phoneNumber is the one channels::describeNumber returns, not the raw request
    // string.
    auto number = channels::describeNumber(f.requireString("phoneNumber", 64));
    f.finish();
    auto actor = c.actor();
    // Checked and written in one write transaction: two purchases of one
    // number cannot both see it free.
    store::Db::Tx tx(c.app.db);
    // The ownership check runs inside the open transaction and queries c.app.db directly, not the
    // workspace records. A number already owned gives 409 with the code NUMBER_TAKEN.
    if (channels::numberOwned(c.app.db, number.phoneNumber))
      throw ApiError(409, "This number is no longer available. Search again and pick another.", "NUMBER_TAKEN");
    auto row = c.app.records.insert(
        tx, actor, "channelPhoneNumber",
        json::object{{"phoneNumber", number.phoneNumber},
                     {"friendlyName", number.friendlyName},
                     {"country", number.country},
                     {"region", number.region},
                     {"capabilities", json::object{{"sms", number.sms}, {"voice", number.voice}, {"mms", number.mms}}},
                     {"monthlyPrice", number.monthlyPrice},
                     {"status", "assigned"},
                     {"assignedAt", isoNow()}});
    tx.commit();
    return http::Response::json(200, row);
  });

  r.add("POST", "/channels/phone/numbers/:id/toggle-appointment-reminder", Access::Workspace, [](Call& c) {
    managedWorkspace(c);
    auto number = ownNumber(c, c.param("id"));
    Usage usage(c.app, c.workspaceId());
    auto used = usage.number(c.param("id"));
    // Reads the current flag with as_bool, so the row must hold a boolean there.
    bool reserved = number.at("reservedForAppointmentReminders").as_bool();
    // Reserving is refused while an outbound or inbox uses the number. Releasing the reservation
    // is refused while appointment types send from it. Each direction therefore has its own
    // precondition.
    if (!reserved && byOutboundOrInbox(used))
      throw ApiError(409, "A number used by an outbound or an inbox cannot be reserved for appointment reminders");
    if (reserved && byAppointmentTypes(used))
      throw ApiError(409, "Appointment types send their reminders from this number; choose another number there first");
    store::Db::Tx tx(c.app.db);
    auto row = c.app.records.update(tx, c.actor(), "channelPhoneNumber", c.param("id"),
                                    json::object{{"reservedForAppointmentReminders", !reserved}});
    tx.commit();
    // The usage read before the update is reused, since flipping the reservation does not change
    // who uses the number.
    return http::Response::json(200, withUsage(std::move(row), usage));
  });

  r.add("POST", "/channels/phone/numbers/:id/archive", Access::Workspace, [](Call& c) {
    managedWorkspace(c);
    auto number = ownNumber(c, c.param("id"));
    // ownNumber already limits the status to assigned or archiving, so any value other than
    // assigned here means archiving.
    if (text(number, "status") != "assigned") throw ApiError(409, "This number is already archiving");
    Usage usage(c.app, c.workspaceId());
    auto used = usage.number(c.param("id"));
    // Any use at all, whether by a sender, a receiver or an appointment type, blocks archiving.
    if (byOutboundOrInbox(used) || byAppointmentTypes(used))
      throw ApiError(409, "This number is in use; stop using it before archiving it");
    store::Db::Tx tx(c.app.db);
    auto row = c.app.records.update(tx, c.actor(), "channelPhoneNumber", c.param("id"),
                                    json::object{{"status", "archiving"}, {"archivingStartedAt", isoNow()}});
    tx.commit();
    return http::Response::json(200, row);
  });

  r.add("POST", "/channels/phone/numbers/:id/unarchive", Access::Workspace, [](Call& c) {
    managedWorkspace(c);
    auto number = ownNumber(c, c.param("id"));
    // Only an archiving number can be unarchived; an assigned one gives 409.
    if (text(number, "status") != "archiving") throw ApiError(409, "Only an archiving number can be unarchived");
    store::Db::Tx tx(c.app.db);
    auto row = c.app.records.update(tx, c.actor(), "channelPhoneNumber", c.param("id"),
                                    json::object{{"status", "assigned"}, {"archivingStartedAt", nullptr}});
    tx.commit();
    return http::Response::json(200, row);
  });

  // ---- e-mail domains ----
  r.add("GET", "/channels/email/domains", Access::Workspace, [](Call& c) {
    Usage usage(c.app, c.workspaceId());
    json::array out;
    for (auto& d : c.app.records.list(c.workspaceId(), "channelEmailDomain"))
      if (text(d, "status") != "archived") out.push_back(domainAnswer(std::move(d), usage));
    return http::Response::json(200, out);
  });

  r.add("POST", "/channels/email/domains", Access::Workspace, [](Call& c) {
    managedWorkspace(c);
    auto f = c.body();
    // The name is checked and normalised by channels::checkDomainName before it is compared or
    // stored.
    std::string domain = channels::checkDomainName(f.requireString("domain", 1000));
    f.finish();
    // Duplicates are looked for only among this workspace's non-archived rows, so an archived
    // domain can be added again as a new row. A duplicate gives 409 with the code DOMAIN_EXISTS.
    for (auto& d : c.app.records.list(c.workspaceId(), "channelEmailDomain", "domain", domain))
      if (text(d, "status") != "archived") throw ApiError(409, domain + " has already been added", "DOMAIN_EXISTS");
    if (verifiedElsewhere(c.app, c.workspaceId(), domain))
      throw ApiError(409, domain + " is verified by another workspace", "DOMAIN_TAKEN");
    // Each addition gets new DKIM selectors, so re-adding a domain produces different DKIM tokens.
    auto records = channels::dnsRecordsFor(domain, channels::newDkimSelectors());
    store::Db::Tx tx(c.app.db);
    // The domain starts as pending with no DNS check run; the first check happens through the
    // verify endpoint.
    auto row = c.app.records.insert(tx, c.actor(), "channelEmailDomain",
                                    json::object{{"domain", domain},
                                                 {"type", "custom"},
                                                 {"status", "pending"},
                                                 {"dkimTokens", records.dkimTokens},
                                                 {"mailFromDomain", records.mailFromDomain},
                                                 {"mailFromRecords", records.mailFromRecords}});
    tx.commit();
    // Usage is built after the commit. A new domain has no senders yet, so its count is 0.
    Usage usage(c.app, c.workspaceId());
    return http::Response::json(200, domainAnswer(std::move(row), usage));
  });

  r.add("POST", "/channels/email/domains/:id/verify", Access::Workspace, [](Call& c) {
    managedWorkspace(c);
    auto domain = ownDomain(c, c.param("id"));
    // Verification is refused while the domain is archiving.
    if (text(domain, "status") == "archiving") throw ApiError(409, "An archiving domain cannot be verified");
    bool complete = text(domain, "status") == "verified" && text(domain, "dkimStatus") == "success" &&
                    text(domain, "mailFromStatus") == "success";
    // A domain that is already fully verified is returned as stored, without a new DNS check and
    // without scheduling any recheck.
    auto row = complete ? domain : checkDomain(c.app, c.actor(), domain);
    Usage usage(c.app, c.workspaceId());
    return http::Response::json(200, domainAnswer(std::move(row), usage));
  });

  r.add("POST", "/channels/email/domains/:id/archive", Access::Workspace, [](Call& c) {
    managedWorkspace(c);
    auto domain = ownDomain(c, c.param("id"));
    // Only custom domains can be archived; any other type gives 409.
    if (text(domain, "type") != "custom") throw ApiError(409, "Only custom domains can be archived");
    if (text(domain, "status") == "archiving") throw ApiError(409, "This domain is already archiving");
    store::Db::Tx tx(c.app.db);
    auto row = c.app.records.update(tx, c.actor(), "channelEmailDomain", c.param("id"),
                                    json::object{{"status", "archiving"}, {"archivingStartedAt", isoNow()}});
    tx.commit();
    return http::Response::json(200, row);
  });

  r.add("POST", "/channels/email/domains/:id/unarchive", Access::Workspace, [](Call& c) {
    managedWorkspace(c);
    auto domain = ownDomain(c, c.param("id"));
    if (text(domain, "type") != "custom") throw ApiError(409, "Only custom domains can be unarchived");
    if (text(domain, "status") != "archiving") throw ApiError(409, "Only an archiving domain can be unarchived");
    // Archiving leaves the record checks as they were: the domain returns to what they say.
    auto dkim = text(domain, "dkimStatus"), mailFrom = text(domain, "mailFromStatus");
    // A DKIM success gives verified even when MAIL FROM failed. Otherwise a failure on either
    // check gives failed, and anything else gives pending. For example, DKIM pending with MAIL
    // FROM failed gives failed, and both pending gives pending.
    std::string status = dkim == "success"                          ? "verified"
                         : dkim == "failed" || mailFrom == "failed" ? "failed"
                                                                    : "pending";
    store::Db::Tx tx(c.app.db);
    auto row = c.app.records.update(tx, c.actor(), "channelEmailDomain", c.param("id"),
                                    json::object{{"status", status}, {"archivingStartedAt", nullptr}});
    tx.commit();
    return http::Response::json(200, row);
  });

  r.add("GET", "/channels/check-email", Access::Workspace, [](Call& c) {
    std::string address = checkEmailAddress(c.req.queryParam("emailAddress"));
    // The address is free when channels::addressHolder finds no holder; otherwise usedBy carries
    // the holder as returned.
    auto holder = channels::addressHolder(c.app.records, c.workspaceId(), address);
    return http::Response::json(
        200, json::object{{"available", !holder}, {"usedBy", holder ? json::value(*holder) : json::value(nullptr)}});
  });
}

}  // namespace tsr::api
