// The block list and the contact limit: the compliance rules every send obeys.
//
//   GET    /channels/suppressions?channelType=&search=   newest first
//   POST   /channels/suppressions    channelType (email, phone), identifier, reason; 409 when already blocked
//   DELETE /channels/suppressions/{id}
//
// Entries live only in the service (they are not synced). E-mail addresses are
// kept in their normal form lower-cased and numbers in E.164 (national forms
// read in the workspace's country), so one address has one entry whatever its spelling.
#include "api/contact_limits.hpp"
#include "channels/addresses.hpp"
#include "channels/store.hpp"
#include "core/clock.hpp"
#include "core/limits.hpp"

namespace json = boost::json;

namespace tsr::api {

namespace {

// The only reasons an entry may carry; POST falls back to "manual" when none is given.
constexpr const char* kReasons[] = {"manual", "bounce", "complaint", "unsubscribe"};
// Every value but "total" maps to a rolling window in contactLimitWindowStart; "total" falls
// through there to 0, so all sends ever made are counted.
constexpr const char* kFrequencies[] = {"day", "week", "month", "year", "total"};

// Returns the reason unchanged when it is one of kReasons, otherwise rejects the request with 400.
std::string checkReason(const std::string& reason) {
  for (auto* r : kReasons)
    if (reason == r) return reason;
  throw ApiError(400, "reason must be manual, bounce, complaint or unsubscribe");
}

}  // namespace

// Checks one preference key: for the three contact-limit keys it returns the value to store or
// throws 400, and for any other key it returns nullopt so the caller can treat it elsewhere.
std::optional<json::value> checkContactLimitPreference(std::string_view key, const json::value& v) {
  if (key == "globalContactLimitEnabled") {
    if (!v.is_bool()) throw ApiError(400, "globalContactLimitEnabled must be true or false");
    return v;
  }
  if (key == "globalContactLimit") {
    // A double counts as whole when it equals its own integer cast, so 5.0 passes and is stored as
    // 5, while 5.5 is refused.
    bool whole =
        v.is_int64() || v.is_uint64() || (v.is_double() && v.as_double() == static_cast<int64_t>(v.as_double()));
    double n = whole ? v.to_number<double>() : 0;
    if (!whole || n < 1 || n > 100) throw ApiError(400, "The contact limit must be a whole number from 1 to 100");
    return json::value(static_cast<int64_t>(n));
  }
  if (key == "globalContactLimitFrequency") {
    if (v.is_string())
      for (auto* f : kFrequencies)
        if (v.as_string() == f) return v;
    throw ApiError(400, "globalContactLimitFrequency must be day, week, month, year or total");
  }
  return std::nullopt;
}

// Starts from ContactLimit's own defaults and overrides only the fields whose stored value is
// present, non-null and passes checkContactLimitPreference.
ContactLimit contactLimitOf(const json::object& defaults) {
  ContactLimit limit;
  auto read = [&](const char* key) -> const json::value* {
    auto* v = defaults.if_contains(key);
    if (!v || v->is_null()) return nullptr;
    try {
      checkContactLimitPreference(key, *v);
    } catch (const ApiError&) {
      return nullptr;  // a value stored before it was checked counts as unset
    }
    return v;
  };
  if (auto* v = read("globalContactLimitEnabled")) limit.enabled = v->as_bool();
  if (auto* v = read("globalContactLimit")) limit.maximum = static_cast<int64_t>(v->to_number<double>());
  if (auto* v = read("globalContactLimitFrequency")) limit.frequency = std::string(v->as_string());
  return limit;
}

int64_t contactLimitWindowStart(const std::string& frequency, int64_t now) {
  constexpr int64_t day = 24LL * 3600 * 1000;
  if (frequency == "day") return now - day;
  if (frequency == "week") return now - 7 * day;
  if (frequency == "month") return now - 30 * day;
  if (frequency == "year") return now - 365 * day;
  return 0;
}

// Reads the workspace-wide preference row (the one with no workspaceUserId; if several are listed,
// the last one wins), then counts live outbound calls, texts and e-mails to the contact since the
// window start. For example, with a maximum of 3 per week, 2 calls and 1 text in the last 7 days
// give 3 >= 3, so the limit is reached.
bool contactLimitReached(App& app, const std::string& ws, const std::string& contactId, int64_t now) {
  json::object defaults;
  for (auto& row : app.records.list(ws, "workspacePreference"))
    if (row.at("workspaceUserId").is_null() && row.at("data").is_object()) defaults = row.at("data").as_object();
  auto limit = contactLimitOf(defaults);
  // A disabled limit never blocks, whatever the counts.
  if (!limit.enabled) return false;
  // The window start goes to the query as ISO text and is compared with createdAt there.
  std::string since = isoFromMs(contactLimitWindowStart(limit.frequency, now));
  int64_t sent = 0;
  // The table name comes from this fixed list, never from the request, before it is spliced into
  // the SQL.
  for (auto* table : {"channel_call_messages", "channel_sms_messages", "channel_email_messages"}) {
    auto& st = app.db.prepare(std::string("SELECT count(*) FROM \"") + table +
                              "\" WHERE \"workspaceId\" = ? AND \"contactId\" = ? AND \"direction\" = 'outbound' "
                              "AND \"deletedAt\" IS NULL AND \"createdAt\" >= ?");
    st.bindAll(ws, contactId, since);
    if (st.step()) sent += st.getInt(0);
    // Reset after reading so the prepared statement can be bound again on the next pass.
    st.reset();
  }
  return sent >= limit.maximum;
}

void addSuppressionRoutes(Routes& r) {
  r.add("GET", "/channels/suppressions", Access::Workspace, [](Call& c) {
    auto type = c.req.queryParam("channelType");
    std::optional<std::string> channelType;
    // An absent or empty channelType lists entries of every type.
    if (type && !type->empty()) channelType = channels::checkChannelType(*type);
    std::string search = trim(c.req.queryParam("search").value_or(""));
    limits::checkText(search, limits::kEmail, "The search");
    json::array out;
    for (auto& s : channels::listSuppressions(c.app.db, c.workspaceId(), channelType, search))
      out.push_back(s.toJson());
    return http::Response::json(200, out);
  });

  r.add("POST", "/channels/suppressions", Access::Workspace, [](Call& c) {
    auto f = c.body();
    std::string type = channels::checkChannelType(f.optString("channelType", 20).value_or("email"));
    std::string identifier = f.requireString("identifier", 1000);
    std::string reason = checkReason(f.optString("reason", 40).value_or("manual"));
    f.finish();
    // The workspace's country lets a number written in national form be stored in E.164.
    auto s = channels::addSuppression(c.app.db, c.workspaceId(), type, identifier, reason,
                                      channels::workspaceCountry(c.app.records, c.workspaceId()));
    return http::Response::json(200, s.toJson());
  });

  r.add("DELETE", "/channels/suppressions/:id", Access::Workspace, [](Call& c) {
    // Removal reports false when the id is not an entry of this workspace, which becomes a 404.
    if (!channels::removeSuppression(c.app.db, c.workspaceId(), c.param("id")))
      throw ApiError(404, "Block-list entry not found");
    return http::Response::json(200, json::object{{"success", true}});
  });
}

}  // namespace tsr::api
