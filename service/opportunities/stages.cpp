/*
 * Turns stage names into keys, reads and writes stage orders as exact fixed-point numbers, and
 * reads and seeds a workspace's stages. An order is an Order scaled by kOrderScale. parseOrder and
 * fromDouble bring text and JSON numbers in, and formatOrder writes the text kept in the "order"
 * field. storedOrder, sortStages and orderAfter work on those scaled values. ensureSystemStages
 * adds the missing Default-pipeline stages through Records, finding the existing ones with
 * stagesOf, and createIndexes sets up the index that keeps keys unique.
 */
#include "opportunities/stages.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "core/json_util.hpp"
#include "core/limits.hpp"

namespace json = boost::json;

namespace tsr::opportunities {

namespace {

std::string text(const json::object& row, std::string_view key) {
  auto* v = row.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// 10^20 - 1 units, which formatOrder prints as 9999999999.9999999999.
constexpr Order kMaxOrder = Order(10'000'000'000LL) * kOrderScale - 1;  // ten digits before the point

// A double is printed with ten fractional digits and parsed again, so it meets the same rules as
// text. NaN, infinities and magnitudes of 1e10 or more give nullopt before anything is printed.
std::optional<Order> fromDouble(double d) {
  if (!std::isfinite(d) || std::fabs(d) >= 1e10) return std::nullopt;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10f", d);
  return parseOrder(buf);
}

}  // namespace

// Example: "  Follow-up (2nd) " becomes "follow_up_2nd_", and its trailing "_" is dropped. Bytes
// outside ASCII also become "_".
std::string stageKeyOf(std::string_view name) {
  std::string key;
  for (char ch : trim(name)) {
    char c = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    if ((c >= 'a' && c <= 'z') || isDigit(c))
      key += c;
    else if (key.empty() || key.back() != '_')
      key += '_';
  }
  if (!key.empty() && key.front() == '_') key.erase(0, 1);
  if (!key.empty() && key.back() == '_') key.pop_back();
  return key;
}

bool validStageKey(std::string_view key) {
  // Upper-case letters are refused, not folded, so a key must already be in the form stageKeyOf
  // gives.
  if (key.empty() || key.size() > limits::kLabel) return false;
  return std::all_of(key.begin(), key.end(), [](char c) { return (c >= 'a' && c <= 'z') || isDigit(c) || c == '_'; });
}

bool isStageIcon(std::string_view name) {
  static const std::string_view icons[] = {"dashed_circle",        "solid_circle", "quarter_circle", "half_circle",
                                           "three_quarter_circle", "check_circle", "cancel_circle"};
  return std::find(std::begin(icons), std::end(icons), name) != std::end(icons);
}

std::optional<Order> parseOrder(std::string_view s) {
  if (s.empty() || s.size() > 400) return std::nullopt;
  // Text with an exponent goes through strtod. It must be consumed whole and start with a digit
  // after an optional "-", so "+1e3", ".5e1" and "e3" are refused.
  if (s.find_first_of("eE") != std::string_view::npos) {
    std::string copy(s);
    char* end = nullptr;
    double d = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !isDigit(copy.front() == '-' ? copy[1] : copy.front()))
      return std::nullopt;
    return fromDouble(d);
  }
  size_t i = 0;
  bool negative = s[0] == '-';
  if (negative) ++i;
  Order whole = 0;
  int significant = 0, digits = 0;
  // Leading zeros do not count toward the ten significant digits: "0000012" has two.
  for (; i < s.size() && isDigit(s[i]); ++i, ++digits) {
    if (significant || s[i] != '0') ++significant;
    if (significant > 10) return std::nullopt;
    whole = whole * 10 + (s[i] - '0');
  }
  Order fraction = 0;
  int fractionDigits = 0;
  bool roundUp = false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    for (; i < s.size() && isDigit(s[i]); ++i, ++digits) {
      // Only ten fractional digits are kept. The eleventh decides rounding and any later digit is
      // ignored: "0.00000000005" gives 1 unit.
      if (fractionDigits < 10) {
        fraction = fraction * 10 + (s[i] - '0');
        ++fractionDigits;
      } else if (fractionDigits == 10) {
        roundUp = s[i] >= '5';
        ++fractionDigits;
      }
    }
  }
  // Refused when anything follows the number or no digit was read at all ("-", ".", "-.").
  if (i != s.size() || digits == 0) return std::nullopt;
  // Pads the fraction to ten digits: "12.34" gives 3400000000 here and 123400000000 in total.
  for (; fractionDigits < 10; ++fractionDigits) fraction *= 10;
  Order value = whole * kOrderScale + fraction + (roundUp ? 1 : 0);
  // Only a rounding carry can pass this bound: "9999999999.99999999995" rounds to 10^20 units and
  // is refused.
  if (value > kMaxOrder) return std::nullopt;
  // The sign goes on after the magnitude is rounded, so halves round away from zero.
  return negative ? -value : value;
}

Order requireOrder(const json::value& v) {
  std::optional<Order> order;
  // Integers go through decimal text so they meet the same ten-digit limit. Booleans, null, arrays
  // and objects leave order empty and give the 400.
  if (v.is_int64())
    order = parseOrder(std::to_string(v.as_int64()));
  else if (v.is_uint64())
    order = parseOrder(std::to_string(v.as_uint64()));
  else if (v.is_double())
    order = fromDouble(v.as_double());
  else if (v.is_string())
    order = parseOrder(v.as_string());
  if (!order) throw ApiError(400, "order must be a decimal number with at most 10 digits before the point");
  return *order;
}

std::string formatOrder(Order order) {
  bool negative = order < 0;
  Order a = negative ? -order : order;
  auto digitsOf = [](Order n) {
    std::string out;
    do {
      out.insert(out.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
      n /= 10;
    } while (n > 0);
    return out;
  };
  // Example: 5000000000 units has the whole part "0" and the fraction "5000000000", whose zeros
  // are then dropped, giving "0.5".
  std::string out = (negative ? "-" : "") + digitsOf(a / kOrderScale);
  std::string fraction = digitsOf(a % kOrderScale);
  // Small fractions are padded back to ten places: 1 unit is "0000000001", printed as
  // "0.0000000001".
  fraction.insert(0, 10 - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

Order storedOrder(const json::object& stage) {
  auto* v = stage.if_contains("order");
  // A missing, unreadable or other-typed order counts as 0. An int64 is taken as whole units.
  if (!v) return 0;
  std::optional<Order> order;
  if (v->is_double()) order = fromDouble(v->as_double());
  if (v->is_int64()) order = Order(v->as_int64()) * kOrderScale;
  if (v->is_string()) order = parseOrder(v->as_string());
  return order.value_or(0);
}

Order orderAfter(std::optional<Order> last) {
  constexpr Order kStep = 1000 * kOrderScale, kBound = 1'000'000 * kOrderScale;
  if (!last) return kStep;
  // Example: after 999,500, adding 1,000 would reach the bound, so the new order is halfway there,
  // 999,750. A last order at or past 1,000,000 moves on by 1,000, capped at kMaxOrder.
  if (*last + kStep < kBound) return *last + kStep;
  if (*last < kBound) return *last + (kBound - *last) / 2;
  return std::min(*last + kStep, kMaxOrder);
}

const std::vector<SystemStage>& systemStages() {
  // In-progress stages sit at quarters of the 1,000,000 range and the two done stages at thirds,
  // each side spaced on its own.
  static const std::vector<SystemStage> list = {
      {"new", "New", "gray", "dashed_circle", false, false, 250'000 * kOrderScale},
      {"qualified", "Qualified", "blue", "quarter_circle", false, false, 500'000 * kOrderScale},
      {"proposal", "Proposal", "amber", "three_quarter_circle", false, false, 750'000 * kOrderScale},
      {"won", "Won", "green", "check_circle", true, true, 333'333 * kOrderScale},
      {"lost", "Lost", "red", "cancel_circle", true, false, 666'666 * kOrderScale},
  };
  return list;
}

void ensureSystemStages(store::Records& records, store::Db::Tx& tx, const std::string& ws) {
  auto existing = stagesOf(records, ws, std::nullopt);
  store::Actor actor{ws, std::nullopt};
  for (auto& s : systemStages()) {
    auto held = std::find_if(existing.begin(), existing.end(), [&](auto& row) { return text(row, "key") == s.key; });
    if (held != existing.end()) {
      // A Default-pipeline stage not made by the system keeps its key; the clash is only logged.
      if (!held->at("createdBySystem").as_bool())
        std::cerr << "[stages] " << ws << ": the Default stage key \"" << s.key
                  << "\" belongs to a user's stage; the system stage is not added" << std::endl;
      continue;
    }
    records.insert(tx, actor, "opportunityStage",
                   json::object{{"key", s.key},
                                {"name", s.name},
                                {"iconColor", s.iconColor},
                                {"iconName", s.iconName},
                                {"isClosed", s.isClosed},
                                {"isWon", s.isWon},
                                {"order", formatOrder(s.order)},
                                {"opportunityPipelineId", nullptr},
                                {"status", "active"},
                                {"createdBySystem", true},
                                {"version", 1}});
  }
}

void createIndexes(store::Db& db) {
  try {
    // COALESCE puts every stage without a pipeline into one "" group. The partial index skips
    // deleted rows, so a deleted stage's key can be used again.
    db.exec(
        "CREATE UNIQUE INDEX IF NOT EXISTS \"opportunity_stages_key_unique_idx\" ON \"opportunity_stages\" "
        "(\"workspaceId\", COALESCE(\"opportunityPipelineId\", ''), \"key\") WHERE \"deletedAt\" IS NULL");
  } catch (const std::exception& e) {
    // Stages written before the rule may share a key; the write path's own check still holds for new ones.
    std::cerr << "[stages] stage keys are not unique yet, the index waits: " << e.what() << std::endl;
  }
}

std::vector<json::object> stagesOf(store::Records& records, const std::string& ws,
                                   const std::optional<std::string>& pipelineId) {
  std::vector<json::object> out;
  if (pipelineId) return records.list(ws, "opportunityStage", "opportunityPipelineId", *pipelineId);
  for (auto& row : records.list(ws, "opportunityStage"))
    if (row.at("opportunityPipelineId").is_null()) out.push_back(std::move(row));
  return out;
}

bool stageHoldsOpportunities(store::Db& db, const std::string& ws, const std::string& stageId) {
  auto& st = db.prepare(
                   "SELECT 1 FROM \"opportunities\" WHERE \"workspaceId\" = ? AND \"opportunityStageId\" = ? AND "
                   "\"deletedAt\" IS NULL LIMIT 1")
                 .bindAll(ws, stageId);
  // Only the presence of a first row matters. The reset leaves the statement, which is held by
  // reference, ready for the next call.
  bool held = st.step();
  st.reset();
  return held;
}

void sortStages(std::vector<json::object>& stages) {
  // Stable, so stages with equal orders keep the order they came in. Each comparison reads both
  // orders again from the stored value.
  std::stable_sort(stages.begin(), stages.end(),
                   [](const json::object& a, const json::object& b) { return storedOrder(a) < storedOrder(b); });
}

bool scopeToPipeline(store::Records& records, const std::string& ws, const std::string& pipelineParam,
                     store::ListQuery& query) {
  std::optional<std::string> pipeline;
  // "_null" picks the Default pipeline without a lookup; any other id must name a pipeline that is
  // not deleted.
  if (pipelineParam != kDefaultPipeline) {
    auto row = records.get(ws, "opportunityPipeline", pipelineParam);
    if (!row || !row->at("deletedAt").is_null()) return false;
    pipeline = pipelineParam;
  }
  json::array ids;
  for (auto& stage : stagesOf(records, ws, pipeline)) ids.push_back(stage.at("id"));
  // Without stage ids no opportunity can match, so false is returned instead of an empty In
  // filter.
  if (ids.empty()) return false;
  store::ListField field{"pipelineId", "Pipeline", "text", "opportunityStageId", ""};
  query.scope.push_back({std::move(field), store::FilterOp::In, std::move(ids)});
  return true;
}

}  // namespace tsr::opportunities
