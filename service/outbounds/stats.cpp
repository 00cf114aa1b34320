#include "outbounds/stats.hpp"

#include <algorithm>
#include <map>
#include <vector>

#include "conversations/handoff.hpp"
#include "core/clock.hpp"
#include "outbounds/runner.hpp"

namespace json = boost::json;

namespace tsr::outbounds {

namespace {

constexpr int64_t kMinuteMs = 60'000;
constexpr int64_t kHourMs = 60 * kMinuteMs;
constexpr int64_t kDayMs = 24 * kHourMs;
constexpr int64_t kWeekMinutes = 7 * 24 * 60;
constexpr int64_t kQuarterMs = 15 * kMinuteMs;

struct Counts {
  int64_t total = 0, contacted = 0, responded = 0, skipped = 0;
  std::map<std::string, int64_t> byStatus;
};

// Every figure but the meetings, from the recipients' counts by status (see
// outbounds::createTables): a few rows per outbound, however many recipients.
Counts countRecipients(api::App& app, const char* column, const std::string& value) {
  auto& st = app.db.prepare(std::string("SELECT status, sum(recipients), sum(contacted), sum(responded) FROM "
                                        "outbound_recipient_counts WHERE ") +
                            column + " = ? GROUP BY status HAVING sum(recipients) > 0");
  st.bindAll(value);
  Counts c;
  while (st.step()) {
    std::string status = st.getText(0);
    int64_t n = st.getInt(1);
    c.byStatus[status] = n;
    c.total += n;
    c.contacted += st.getInt(2);
    c.responded += st.getInt(3);
    if (status == "skipped") c.skipped += n;
  }
  return c;
}

int64_t meetingsBooked(api::App& app, const char* column, const std::string& value) {
  auto& st = app.db.prepare(std::string("SELECT coalesce(sum(\"meetingsBooked\"), 0) FROM outbound_stats WHERE \"") +
                            column + "\" = ? AND \"deletedAt\" IS NULL");
  st.bindAll(value);
  int64_t n = st.step() ? st.getInt(0) : 0;
  st.reset();
  return n;
}

// Spans of the last year in which the zone keeps one offset from UTC: found by
// weekly samples and, where two differ, a search down to the minute.
struct Span {
  int64_t from, to, offset;
};
std::vector<Span> constantOffsetSpans(const std::string& zone, int64_t from, int64_t to) {
  std::vector<Span> spans;
  int64_t at = from, offset = zoneOffsetMs(zone, from);
  while (at < to) {
    int64_t probe = std::min(at + 7 * kDayMs, to);
    int64_t probeOffset = zoneOffsetMs(zone, probe);
    if (probeOffset == offset) {
      if (probe == to) break;
      at = probe;
      continue;
    }
    int64_t lo = at, hi = probe;  // the offset changes after lo, by hi
    while (hi - lo > kMinuteMs) {
      int64_t mid = lo + (hi - lo) / 2;
      (zoneOffsetMs(zone, mid) == offset ? lo : hi) = mid;
    }
    spans.push_back({spans.empty() ? from : spans.back().to, hi, offset});
    at = hi;
    offset = zoneOffsetMs(zone, hi);
  }
  spans.push_back({spans.empty() ? from : spans.back().to, to, offset});
  return spans;
}

}  // namespace

std::string workspaceTimeZone(api::App& app, const std::string& ws) {
  std::string zone = "America/Toronto";
  for (auto& row : app.records.list(ws, "workspacePreference")) {
    if (!row.at("workspaceUserId").is_null() || !row.at("data").is_object()) continue;
    if (auto* tz = row.at("data").as_object().if_contains("timezone");
        tz && tz->is_string() && !tz->as_string().empty())
      zone = std::string(tz->as_string());
  }
  return zone;
}

int64_t zoneOffsetMs(const std::string& zone, int64_t ms) {
  // The wall clock's moment of the week against UTC's; zones lie within a day
  // of UTC, so the difference read round the week is the offset.
  auto local = conversations::weekMomentIn(zone, ms);
  auto utc = conversations::weekMomentIn("UTC", ms);
  int64_t diff = (local.weekday * 1440 + local.minute) - (utc.weekday * 1440 + utc.minute);
  if (diff >= kWeekMinutes / 2) diff -= kWeekMinutes;
  if (diff < -kWeekMinutes / 2) diff += kWeekMinutes;
  return diff * kMinuteMs;
}

std::string localDateKey(const std::string& zone, int64_t ms) {
  return isoFromMs(ms + zoneOffsetMs(zone, ms)).substr(0, 10);
}

json::object workspaceStats(api::App& app, const std::string& ws) {
  auto c = countRecipients(app, "workspaceId", ws);
  return {{"totalRecipients", c.total},
          {"contacted", c.contacted},
          {"responded", c.responded},
          {"skipped", c.skipped},
          {"meetingsBooked", meetingsBooked(app, "workspaceId", ws)}};
}

json::object outboundStats(api::App& app, const std::string& ws, const std::string& outboundId) {
  (void)ws;  // the caller found the outbound in its workspace
  auto c = countRecipients(app, "outboundId", outboundId);
  return {{"totalRecipients", c.total},
          {"contacted", c.contacted},
          {"responded", c.responded},
          {"meetingsBooked", meetingsBooked(app, "outboundId", outboundId)}};
}

json::array dailyActivity(api::App& app, const std::string& ws, const std::string& outboundId, int64_t now) {
  std::string zone = workspaceTimeZone(app, ws);
  // A year and a week back (the grid starts on the Sunday on or before 364 days
  // ago, in the viewer's zone), through now.
  int64_t from = now - 371 * kDayMs;
  // The zone's offsets over the year change twice at most: found once an hour.
  static std::map<std::pair<std::string, int64_t>, std::vector<Span>> known;
  int64_t hour = now / kHourMs;
  auto key = std::make_pair(zone, hour);
  auto found = known.find(key);
  if (found == known.end()) {
    if (known.size() > 64) known.clear();
    found =
        known.emplace(key, constantOffsetSpans(zone, hour * kHourMs - 372 * kDayMs, (hour + 1) * kHourMs + 1)).first;
  }
  const auto& spans = found->second;
  // A contact hears at most one message of an outbound a day (its steps are
  // days apart), so the day's touches are the day's distinct contacts.
  static_assert(kFollowUpAfterMs >= kDayMs + kHourMs, "one touch per contact and day");
  // Hours serve every zone whose offsets are whole hours; quarters the others.
  bool wholeHours = std::all_of(spans.begin(), spans.end(), [](const Span& s) { return s.offset % kHourMs == 0; });
  const int64_t slotMs = wholeHours ? kHourMs : kQuarterMs;
  auto& st = app.db.prepare(
      wholeHours ? "SELECT hour, touches FROM outbound_touch_hours WHERE outboundId = ? AND hour >= ? AND hour <= ?"
                   " ORDER BY hour"
                 : "SELECT quarter, touches FROM outbound_touch_quarters WHERE outboundId = ? AND quarter >= ?"
                   " AND quarter <= ? ORDER BY quarter");
  st.bindAll(outboundId, from / slotMs, now / slotMs);
  std::vector<std::pair<std::string, int64_t>> days;
  size_t span = 0;
  int64_t dayEnd = 0;  // where the local day of the last slot ends, as a UTC instant
  while (st.step()) {
    int64_t at = st.getInt(0) * slotMs;
    if (days.empty() || at >= dayEnd) {
      while (span + 1 < spans.size() && at >= spans[span].to) ++span;
      int64_t localDay = (at + spans[span].offset) / kDayMs * kDayMs;
      dayEnd = localDay + kDayMs - spans[span].offset;
      std::string key = isoFromMs(localDay).substr(0, 10);
      // A day split by a change of offset adds its two halves.
      if (days.empty() || days.back().first != key) days.emplace_back(key, 0);
    }
    days.back().second += st.getInt(1);
  }
  json::array out;
  out.reserve(days.size());
  for (auto& [day, count] : days) out.push_back(json::object{{"date", day}, {"count", count}});
  return out;
}

json::array statusBreakdown(api::App& app, const std::string& ws, const std::string& outboundId) {
  (void)ws;
  auto c = countRecipients(app, "outboundId", outboundId);
  json::array out;
  for (auto& [status, count] : c.byStatus) out.push_back(json::object{{"status", status}, {"count", count}});
  return out;
}

}  // namespace tsr::outbounds
