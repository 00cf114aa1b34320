// The knowledge base: short texts the workspace's agents may consult.
//
//   GET    /knowledge-base?includeExpired=&search=&status=   newest first; expired ones only when asked
//   POST   /knowledge-base        title, content (both required, trimmed), expiresAt (a calendar day)
//   PATCH  /knowledge-base/{id}   any of the three; expiresAt null clears it
//   DELETE /knowledge-base/{id}
//
// The service keeps `status`: "expired" once the expiry day is over, "active" otherwise.
#include "api/knowledge_base.hpp"

#include <algorithm>
#include <ctime>

#include "core/clock.hpp"
#include "core/limits.hpp"

namespace json = boost::json;

namespace tsr::api {

namespace {

// kLastZoneDayEndMs works out to 36 × 3,600,000 = 129,600,000 ms.
constexpr int64_t kHourMs = 3600 * 1000;
// From a day's midnight UTC to its end at UTC-12.
constexpr int64_t kLastZoneDayEndMs = 36 * kHourMs;

std::optional<std::string> dayFromDateText(std::string_view s) {
  // Only the exact YYYY-MM-DD shape with digits in all eight places passes. The result is the
  // instant of that day's midnight UTC.
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
  std::tm tm{};
  // stoi cannot fail here because all eight positions were checked to be digits.
  tm.tm_year = std::stoi(std::string(s.substr(0, 4))) - 1900;
  tm.tm_mon = std::stoi(std::string(s.substr(5, 2))) - 1;
  tm.tm_mday = std::stoi(std::string(s.substr(8, 2)));
  std::tm check = tm;
  // timegm normalises check in place, so comparing it with the untouched tm shows whether any
  // field rolled over.
  std::time_t t = timegm(&check);
  // timegm rolls 2026-02-30 over into March: such a text is no day.
  if (check.tm_year != tm.tm_year || check.tm_mon != tm.tm_mon || check.tm_mday != tm.tm_mday) return std::nullopt;
  return isoFromMs(static_cast<int64_t>(t) * 1000);
}

std::string checkTopic(const std::string& raw) {
  std::string title = trim(raw);
  if (title.empty()) throw ApiError(400, "A knowledge entry needs a topic");
  limits::checkText(title, limits::kLabel, "The topic");
  return title;
}

std::string checkContent(const std::string& raw) {
  std::string content = trim(raw);
  if (content.empty()) throw ApiError(400, "A knowledge entry needs content");
  limits::checkText(content, limits::kNote, "The content");
  return content;
}

std::string statusFor(const json::value& expiresAt) {
  return expiresAt.is_string() && expiryPassed(expiresAt.as_string(), nowMs()) ? "expired" : "active";
}

bool truthy(const std::optional<std::string>& v) { return v && (*v == "true" || *v == "1"); }

bool containsIgnoringCase(const json::object& row, std::string_view key, const std::string& needle) {
  auto* v = row.if_contains(key);
  return v && v->is_string() && lowercase(v->as_string()).find(needle) != std::string::npos;
}

json::object liveEntry(Call& c, const std::string& id) {
  auto entry = c.app.records.get(c.workspaceId(), "knowledgeEntry", id);
  if (!entry || !entry->at("deletedAt").is_null()) throw ApiError(404, "Knowledge entry not found");
  return *entry;
}

}  // namespace

std::optional<std::string> parseExpiryDate(const json::value& v) {
  if (v.is_null()) return std::nullopt;
  if (v.is_string()) {
    std::string text = trim(v.as_string());
    if (auto day = dayFromDateText(text)) return day;
    // A full timestamp is cut to its UTC calendar day. It is formatted back to ISO, its first ten
    // characters are taken, and they are parsed again to midnight. Any other string, and any
    // non-string value, ends in the 400 below.
    if (auto ms = msFromIso(text)) return dayFromDateText(isoFromMs(*ms).substr(0, 10));
  }
  throw ApiError(400, "expiresAt must be a date (YYYY-MM-DD) or null");
}

bool expiryPassed(std::string_view storedExpiry, int64_t now) {
  auto ms = msFromIso(storedExpiry);
  // A stored value that does not parse never counts as passed. Example: expiresAt at midnight UTC
  // of a day counts as expired from noon UTC of the next day, 36 hours later.
  return ms && now >= *ms + kLastZoneDayEndMs;
}

// An empty workspaceId sweeps every workspace. The function returns how many entries it marked
// expired.
int expireKnowledgeEntries(App& app, const std::string& workspaceId, int64_t now) {
  std::string sql =
      "SELECT \"id\", \"workspaceId\", \"updatedByWorkspaceUserId\" FROM \"knowledge_entries\" WHERE \"status\" = "
      "'active' AND \"deletedAt\" IS NULL AND \"expiresAt\" IS NOT NULL AND \"expiresAt\" <= ?";
  if (!workspaceId.empty()) sql += " AND \"workspaceId\" = ?";
  auto& st = app.db.prepare(sql);
  st.reset();
  // Stored instants all share one fixed-width UTC form, so text order is time order.
  st.bind(1, isoFromMs(now - kLastZoneDayEndMs));
  if (!workspaceId.empty()) st.bind(2, workspaceId);
  struct Due {
    std::string id, workspaceId;
    std::optional<std::string> editor;
  };
  // All due rows are read before the transaction opens, so the updates run only after the cursor
  // has finished.
  std::vector<Due> due;
  while (st.step()) due.push_back({st.getText(0), st.getText(1), st.getOptText(2)});
  if (due.empty()) return 0;
  store::Db::Tx tx(app.db);
  for (auto& d : due)
    // The last person to edit the entry stays its last editor: expiring is not an edit.
    app.records.update(tx, {d.workspaceId, d.editor}, "knowledgeEntry", d.id, json::object{{"status", "expired"}});
  tx.commit();
  return static_cast<int>(due.size());
}

void addKnowledgeBaseRoutes(Routes& r) {
  r.add("GET", "/knowledge-base", Access::Workspace, [](Call& c) {
    auto status = c.req.queryParam("status");
    if (status && !status->empty() && *status != "active" && *status != "expired")
      throw ApiError(400, "status must be active or expired");
    // Asking for status=expired implies includeExpired. An empty status applies no status filter.
    bool includeExpired = truthy(c.req.queryParam("includeExpired")) || (status && *status == "expired");
    // The search is trimmed and lowercased and then matched as a substring of the lowercased title
    // or content.
    std::string search = lowercase(trim(c.req.queryParam("search").value_or("")));
    if (search.size() > limits::kLabel) throw ApiError(400, "The search is too long");

    // Entries are swept before listing so their status is current. This means a GET can write.
    expireKnowledgeEntries(c.app, c.workspaceId(), nowMs());
    auto rows = c.app.records.list(c.workspaceId(), "knowledgeEntry");
    // Sorts newest first by comparing createdAt text. A stable sort keeps rows with equal
    // timestamps in the order the list returned them.
    std::stable_sort(rows.begin(), rows.end(), [](const json::object& a, const json::object& b) {
      return a.at("createdAt").as_string() > b.at("createdAt").as_string();
    });
    json::array out;
    for (auto& row : rows) {
      std::string_view rowStatus = row.at("status").as_string();
      if (!includeExpired && rowStatus == "expired") continue;
      if (status && !status->empty() && rowStatus != *status) continue;
      if (!search.empty() && !containsIgnoringCase(row, "title", search) &&
          !containsIgnoringCase(row, "content", search))
        continue;
      out.push_back(std::move(row));
    }
    return http::Response::json(200, out);
  });

  r.add("POST", "/knowledge-base", Access::Workspace, [](Call& c) {
    auto f = c.body();
    // The raw caps are generous. checkTopic and checkContent apply kLabel and kNote to the trimmed
    // text.
    json::object fields{{"title", checkTopic(f.requireString("title", 100000))},
                        {"content", checkContent(f.requireString("content", 1000000))}};
    const json::value* expires = f.optValue("expiresAt");
    f.finish();
    auto day = expires ? parseExpiryDate(*expires) : std::nullopt;
    fields["expiresAt"] = day ? json::value(*day) : json::value(nullptr);
    // A day that is already over is stored as expired at once, without waiting for a sweep.
    fields["status"] = statusFor(fields["expiresAt"]);
    store::Db::Tx tx(c.app.db);
    auto entry = c.app.records.insert(tx, c.actor(), "knowledgeEntry", fields);
    tx.commit();
    return http::Response::json(200, entry);
  });

  r.add("PATCH", "/knowledge-base/:id", Access::Workspace, [](Call& c) {
    auto f = c.body();
    json::object fields;
    if (f.has("title")) fields["title"] = checkTopic(f.requireString("title", 100000));
    if (f.has("content")) fields["content"] = checkContent(f.requireString("content", 1000000));
    const json::value* expires = f.optValue("expiresAt");
    f.finish();
    // Body fields are checked before the lookup, so a malformed body gets 400 even for an unknown
    // id.
    auto entry = liveEntry(c, c.param("id"));
    if (expires) {
      auto day = parseExpiryDate(*expires);
      fields["expiresAt"] = day ? json::value(*day) : json::value(nullptr);
    }
    if (fields.empty()) throw ApiError(400, "Nothing to change");
    // Status is recomputed on every change, from the new or the stored expiresAt. Example: editing
    // only the title of an entry whose day has passed but that has not been swept yet stores it as
    // expired.
    fields["status"] = statusFor(fields.contains("expiresAt") ? fields["expiresAt"] : entry.at("expiresAt"));
    store::Db::Tx tx(c.app.db);
    auto updated = c.app.records.update(tx, c.actor(), "knowledgeEntry", c.param("id"), fields);
    tx.commit();
    return http::Response::json(200, updated);
  });

  r.add("DELETE", "/knowledge-base/:id", Access::Workspace, [](Call& c) {
    // liveEntry makes a second delete of the same entry return 404.
    liveEntry(c, c.param("id"));
    store::Db::Tx tx(c.app.db);
    c.app.records.remove(tx, c.actor(), "knowledgeEntry", c.param("id"));
    tx.commit();
    return http::Response::json(200, json::object{{"success", true}});
  });
}

}  // namespace tsr::api
