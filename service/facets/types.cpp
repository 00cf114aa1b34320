/*
 * Validates and normalizes field definitions and the values stored under them, raising ApiError
 * 400 through bad. The definition-side checks cover key, label, description, data type, target
 * type, configuration and configuration edits; checkConfig rebuilds the configuration from the
 * parts it checked. On the value side, valueKeyOf maps a definition's data type to its single
 * value key. checkValue requires the caller's key to match, validates the value and returns the
 * columns to store, appending reference ids to the caller's list. The date and time helpers parse
 * fixed-width text digit by digit rather than through a general parser.
 */
#include "facets/types.hpp"

#include <cmath>
#include <regex>
#include <set>

#include "core/clock.hpp"
#include "core/json_util.hpp"
#include "core/limits.hpp"

namespace json = boost::json;

namespace tsr::facets {

namespace {

bool contains(const std::vector<std::string_view>& list, std::string_view v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

// Errors built here carry only status 400 and a message, with no error code.
ApiError bad(std::string message) { return ApiError(400, std::move(message)); }

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The returned reference points into v, so it is valid only while v lives.
const json::object& requireObject(const json::value& v, std::string_view what) {
  if (!v.is_object()) throw bad(std::string(what) + " must be an object.");
  return v.as_object();
}

// Throws on the first key, in object order, that is not allowed.
void refuseUnknownKeys(const json::object& o, std::initializer_list<std::string_view> allowed, std::string_view what) {
  for (auto& kv : o)
    if (std::find(allowed.begin(), allowed.end(), kv.key()) == allowed.end())
      throw bad("Unknown field in " + std::string(what) + ": " + std::string(kv.key()));
}

std::string requireText(const json::object& o, std::string_view key, std::string_view what) {
  auto* v = o.if_contains(key);
  if (!v || !v->is_string()) throw bad(std::string(what) + " needs " + std::string(key) + " as text.");
  return std::string(v->as_string());
}

// A missing, null or empty options entry gives the "required" message before the list type is
// checked. Each option is rebuilt from its trimmed label and value plus color and order when
// present and non-null, so null colors or orders are dropped. Names collide case-insensitively,
// but values compare exactly: labels "Lead" and "lead" are rejected, while values "lead" and
// "Lead" are both allowed.
json::array checkOptions(const json::object& config) {
  auto* list = config.if_contains("options");
  if (!list || list->is_null() || (list->is_array() && list->as_array().empty()))
    throw bad("At least one option is required.");
  if (!list->is_array()) throw bad("options must be a list.");
  // The count is checked before any option is looked at.
  if (list->as_array().size() > limits::kSelectOptions)
    throw bad("A field can have at most " + std::to_string(limits::kSelectOptions) + " options.");
  json::array out;
  std::set<std::string> labels, values;
  for (auto& item : list->as_array()) {
    const auto& o = requireObject(item, "Each option");
    refuseUnknownKeys(o, {"color", "label", "order", "value"}, "an option");
    auto* label = o.if_contains("label");
    if (!label || !label->is_string() || trim(label->as_string()).empty())
      throw bad("All options must have a non-empty name.");
    std::string name = trim(label->as_string());
    limits::checkText(name, limits::kLabel, "An option name");
    auto* value = o.if_contains("value");
    if (!value || !value->is_string() || trim(value->as_string()).empty())
      throw bad("All options must have a non-empty value.");
    std::string v = trim(value->as_string());
    limits::checkText(v, limits::kLabel, "An option value");
    if (!labels.insert(lowercase(name)).second) throw bad("Duplicate option name: " + quoted(name) + ".");
    if (!values.insert(v).second) throw bad("Duplicate option value: " + quoted(v) + ".");
    json::object option{{"label", name}, {"value", v}};
    if (auto* color = o.if_contains("color"); color && !color->is_null()) {
      if (!color->is_string() || !contains(palette(), color->as_string())) throw bad("Please choose a valid color.");
      option["color"] = *color;
    }
    if (auto* order = o.if_contains("order"); order && !order->is_null()) {
      // The number is kept as sent, integer or double; only non-finite doubles are refused.
      if (!order->is_number() || !std::isfinite(order->to_number<double>()))
        throw bad("An option's order must be a number.");
      option["order"] = *order;
    }
    out.push_back(std::move(option));
  }
  return out;
}

// month must already be between 1 and 12. In isCalendarDate the && order checks the month before
// this is called. 2000 is leap and 1900 is not, so February has 29 and 28 days.
int daysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// Fixed-width digits at s[pos, pos + n).
std::optional<int> digits(std::string_view s, size_t pos, size_t n) {
  // A range past the end gives nullopt instead of reading beyond s. Signs and spaces fail the
  // digit test.
  if (pos + n > s.size()) return std::nullopt;
  int v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

bool isCalendarDate(std::string_view s) {
  // Exactly "yyyy-MM-dd": "2024-02-30" fails because February 2024 has 29 days, and "2024-2-05"
  // fails on length.
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  auto y = digits(s, 0, 4), m = digits(s, 5, 2), d = digits(s, 8, 2);
  return y && m && d && *m >= 1 && *m <= 12 && *d >= 1 && *d <= daysInMonth(*y, *m);
}

// "HH:mm" or "HH:mm:ss" → "HH:mm:ss".
std::optional<std::string> clockTime(std::string_view s) {
  // "9:30" fails on length and "24:00" on the hour. "09:30" becomes "09:30:00", and "09:30:15"
  // keeps its seconds.
  if ((s.size() != 5 && s.size() != 8) || s[2] != ':') return std::nullopt;
  auto h = digits(s, 0, 2), m = digits(s, 3, 2);
  if (!h || !m || *h > 23 || *m > 59) return std::nullopt;
  std::string out(s.substr(0, 5));
  if (s.size() == 8) {
    auto sec = digits(s, 6, 2);
    if (s[5] != ':' || !sec || *sec > 59) return std::nullopt;
    return out + std::string(s.substr(5));
  }
  return out + ":00";
}

// Date-and-time values are wall-clock times without a zone ("yyyy-MM-ddTHH:mm",
// as the editor writes them). They are stored as that wall time marked UTC,
// which is how the mirror's timestamp columns read back; a value that already
// carries a zone (a stored value sent back unchanged) is kept as the instant it names.
std::optional<std::string> dateTimeValue(std::string_view s) {
  // "2024-03-05T14:30" becomes "2024-03-05T14:30:00.000Z". A string with a zone, such as
  // "2024-03-05T14:30Z", fails here because its time part is six characters, and falls through to
  // msFromIso.
  if (s.size() >= 16 && s[10] == 'T' && isCalendarDate(s.substr(0, 10))) {
    if (auto t = clockTime(s.substr(11)); t) return std::string(s.substr(0, 10)) + "T" + *t + ".000Z";
  }
  if (auto ms = msFromIso(s)) return isoFromMs(*ms);
  return std::nullopt;
}

// Times of day go in the same timestamp column, on the first day of the epoch.
std::optional<std::string> timeValue(std::string_view s) {
  // For an instant, only the time of day is kept. The double modulo keeps instants before 1970 in
  // range: -3,600,000 ms stays -3,600,000 after % kDay, then adding 86,400,000 gives 82,800,000,
  // which is 23:00.
  if (auto t = clockTime(s)) return "1970-01-01T" + *t + ".000Z";
  if (auto ms = msFromIso(s)) {
    constexpr int64_t kDay = 24 * 3600 * 1000;
    return isoFromMs(((*ms % kDay) + kDay) % kDay);
  }
  return std::nullopt;
}

// A missing or malformed configuration gives an empty set, so every select value is then refused
// as "no option".
std::set<std::string> optionValues(const json::object& definition) {
  std::set<std::string> out;
  auto* config = definition.if_contains("configJson");
  if (!config || !config->is_object()) return out;
  auto* options = config->as_object().if_contains("options");
  if (!options || !options->is_array()) return out;
  for (auto& o : options->as_array())
    if (o.is_object())
      if (auto* v = o.as_object().if_contains("value"); v && v->is_string()) out.insert(std::string(v->as_string()));
  return out;
}

// The view points into o's string and is valid only while o is alive and unchanged. A missing or
// non-string entry gives an empty view.
std::string_view textOf(const json::object& o, std::string_view key) {
  auto* v = o.if_contains(key);
  return v && v->is_string() ? std::string_view(v->as_string()) : std::string_view();
}

}  // namespace

// Fourteen types, checked by checkDataType.
const std::vector<std::string_view>& dataTypes() {
  static const std::vector<std::string_view> types = {
      "text",      "number", "boolean", "date",     "time",          "datetime",     "email",
      "telephone", "url",    "address", "currency", "single_select", "multi_select", "reference"};
  return types;
}

const std::vector<std::string_view>& palette() {
  static const std::vector<std::string_view> colors = {"gray", "red",  "orange", "amber",  "green",
                                                       "teal", "blue", "indigo", "purple", "pink"};
  return colors;
}

// These are the six keys valueKeyOf can return.
const std::vector<std::string_view>& valueKeys() {
  static const std::vector<std::string_view> keys = {"valueText",    "valueTextArray", "valueNumber",
                                                     "valueBoolean", "valueDate",      "valueDateTime"};
  return keys;
}

// Only contact and opportunity carry fields. referenceable also admits workspace_user as a
// reference target.
bool carriesFields(std::string_view t) { return t == "contact" || t == "opportunity"; }
bool referenceable(std::string_view t) { return t == "workspace_user" || carriesFields(t); }

// The empty case is tested first for its own message, and the length limit before the pattern.
void checkKey(std::string_view key) {
  if (key.empty()) throw bad("Field name must include at least one letter or number.");
  limits::checkText(key, limits::kKey, "The key");
  static const std::regex pattern("^[a-z][a-z0-9_]*$");
  if (!std::regex_match(key.begin(), key.end(), pattern))
    throw bad("Use lowercase letters, numbers, and underscores. Must start with a letter.");
}

// Returns the trimmed label, so a label of only spaces is refused as missing.
std::string checkLabel(std::string_view label) {
  std::string t = trim(label);
  if (t.empty()) throw bad("Field name is required");
  limits::checkText(t, limits::kLabel, "The field name");
  return t;
}

// A description of only whitespace becomes absent, not an empty string.
std::optional<std::string> checkDescription(const std::optional<std::string>& description) {
  if (!description) return std::nullopt;
  std::string t = trim(*description);
  if (t.empty()) return std::nullopt;
  limits::checkText(t, limits::kDescription, "The description");
  return t;
}

void checkDataType(std::string_view dataType) {
  if (dataType.empty()) throw bad("Type is required");
  if (!contains(dataTypes(), dataType)) throw bad("Please select a valid type from the list.");
}

void checkTargetObjectType(std::string_view t) {
  if (!carriesFields(t)) throw bad("targetObjectType must be contact or opportunity.");
}

// The size limit applies to every type before anything else. "Empty" means null or {}. Select,
// currency and reference configurations are rebuilt from the checked parts, so unknown keys are
// never stored. Any other type must send null or {} and gets null back. For a reference on
// "contact", a related type of "contact" is refused and "workspace_user" is accepted.
json::value checkConfig(std::string_view dataType, std::string_view target, const json::value& config) {
  limits::checkDocument(config, limits::kDocumentBytes, "The field configuration");
  bool empty = config.is_null() || (config.is_object() && config.as_object().empty());
  if (dataType == "single_select" || dataType == "multi_select") {
    if (empty) throw bad("At least one option is required.");
    const auto& o = requireObject(config, "configJson");
    refuseUnknownKeys(o, {"options"}, "configJson");
    return json::object{{"options", checkOptions(o)}};
  }
  if (dataType == "currency") {
    // A missing or non-text currencyCode reads as empty and gets the same message as an unlisted
    // code.
    if (empty) throw bad("Please choose a valid currency (USD or CAD).");
    const auto& o = requireObject(config, "configJson");
    refuseUnknownKeys(o, {"currencyCode"}, "configJson");
    std::string_view code = textOf(o, "currencyCode");
    if (code != "USD" && code != "CAD") throw bad("Please choose a valid currency (USD or CAD).");
    return json::object{{"currencyCode", code}};
  }
  if (dataType == "reference") {
    if (empty) throw bad("Please select which object this field references.");
    const auto& o = requireObject(config, "configJson");
    refuseUnknownKeys(o, {"relatedTargetObjectType", "relationMode"}, "configJson");
    std::string_view related = textOf(o, "relatedTargetObjectType");
    if (!referenceable(related)) throw bad("Please select which object this field references.");
    if (related == target) throw bad("This object type cannot reference itself. Choose a different related type.");
    // A missing relationMode defaults to "single". One that is present but not text reads as empty
    // and is refused.
    std::string_view mode = o.contains("relationMode") ? textOf(o, "relationMode") : "single";
    if (mode != "single" && mode != "multi") throw bad("relationMode must be single or multi.");
    return json::object{{"relatedTargetObjectType", related}, {"relationMode", mode}};
  }
  if (!empty) throw bad("Fields of type " + std::string(dataType) + " take no configuration.");
  return nullptr;
}

// Only the stored side gets the "single" default for relationMode. An edited reference
// configuration without relationMode reads as empty and is refused as a change.
void checkConfigEdit(std::string_view dataType, const json::value& stored, const json::value& edited) {
  auto field = [](const json::value& config, std::string_view key) -> std::string_view {
    return config.is_object() ? textOf(config.as_object(), key) : std::string_view();
  };
  if (dataType == "reference") {
    if (field(stored, "relatedTargetObjectType") != field(edited, "relatedTargetObjectType"))
      throw bad("The object a reference field points at cannot change.");
    std::string_view before = field(stored, "relationMode"), after = field(edited, "relationMode");
    if ((before.empty() ? "single" : before) != after)
      throw bad("The relation mode of a reference field cannot change.");
  }
  if (dataType == "single_select" || dataType == "multi_select") {
    // Options carry no identity beyond their position, and a relabelled option
    // gets a new value, so "not removed" is judged by their number.
    auto count = [](const json::value& config) -> size_t {
      if (!config.is_object()) return 0;
      auto* o = config.as_object().if_contains("options");
      return o && o->is_array() ? o->as_array().size() : 0;
    };
    // For example, three stored options edited to three, with one replaced, pass. Edited to two,
    // they fail.
    if (count(edited) < count(stored)) throw bad("Options cannot be removed from a field.");
  }
}

// A missing or unknown dataType falls through to valueText. For references, relationMode picks
// between a single id and a list of ids.
std::string_view valueKeyOf(const json::object& def) {
  std::string_view type = textOf(def, "dataType");
  if (type == "number" || type == "currency") return "valueNumber";
  if (type == "boolean") return "valueBoolean";
  if (type == "date") return "valueDate";
  if (type == "time" || type == "datetime") return "valueDateTime";
  if (type == "multi_select") return "valueTextArray";
  if (type == "reference") {
    auto* config = def.if_contains("configJson");
    bool multi = config && config->is_object() && textOf(config->as_object(), "relationMode") == "multi";
    return multi ? "valueTextArray" : "valueText";
  }
  return "valueText";
}

std::string labelOf(const json::object& def) { return std::string(textOf(def, "label")); }

// The caller's key must equal valueKeyOf(def) before the value is looked at. references is
// appended to, never cleared, and only reference fields add to it. The returned object holds the
// columns to store: one value key, plus valueJson for addresses.
json::object checkValue(const json::object& def, std::string_view key, const json::value& value,
                        std::vector<std::string>& references) {
  const std::string field = "Field " + quoted(labelOf(def));
  std::string_view expected = valueKeyOf(def);
  if (key != expected) throw bad(field + " takes " + std::string(expected) + ", not " + std::string(key) + ".");
  std::string_view type = textOf(def, "dataType");
  auto text = [&](size_t maxCharacters) {
    if (!value.is_string()) throw bad(field + " takes text.");
    limits::checkText(value.as_string(), maxCharacters, field + "'s value");
    return std::string(value.as_string());
  };
  // Entries are limited to kLabel characters each, duplicates are refused, and the order sent is
  // kept.
  auto list = [&]() {
    if (!value.is_array()) throw bad(field + " takes a list of text.");
    const auto& items = value.as_array();
    if (items.size() > limits::kListValues)
      throw bad(field + " takes at most " + std::to_string(limits::kListValues) + " entries.");
    std::set<std::string> seen;
    std::vector<std::string> out;
    for (auto& item : items) {
      if (!item.is_string()) throw bad(field + " takes a list of text.");
      std::string s(item.as_string());
      limits::checkText(s, limits::kLabel, field + "'s entry");
      if (!seen.insert(s).second) throw bad(field + " lists " + quoted(s) + " twice.");
      out.push_back(std::move(s));
    }
    return out;
  };

  if (type == "number" || type == "currency") {
    // numeric(20, 6): fourteen digits before the point.
    if (!value.is_number() || !std::isfinite(value.to_number<double>()) || std::abs(value.to_number<double>()) >= 1e14)
      throw bad(field + " takes a number.");
    return {{"valueNumber", value}};
  }
  if (type == "boolean") {
    if (!value.is_bool()) throw bad(field + " takes true or false.");
    return {{"valueBoolean", value}};
  }
  if (type == "date") {
    // The string is stored unchanged because the format check is exact.
    if (!value.is_string() || !isCalendarDate(value.as_string())) throw bad(field + " takes a date (yyyy-MM-dd).");
    return {{"valueDate", value}};
  }
  if (type == "datetime") {
    auto v = value.is_string() ? dateTimeValue(value.as_string()) : std::nullopt;
    if (!v) throw bad(field + " takes a date and time (yyyy-MM-ddTHH:mm).");
    return {{"valueDateTime", *v}};
  }
  if (type == "time") {
    auto v = value.is_string() ? timeValue(value.as_string()) : std::nullopt;
    if (!v) throw bad(field + " takes a time of day (HH:mm).");
    return {{"valueDateTime", *v}};
  }
  if (type == "single_select") {
    std::string v = text(limits::kLabel);
    // Matching against option values is exact and case-sensitive.
    if (!optionValues(def).count(v)) throw bad(field + " has no option " + quoted(v) + ".");
    return {{"valueText", v}};
  }
  if (type == "multi_select") {
    auto values = list();
    auto options = optionValues(def);
    for (auto& v : values)
      if (!options.count(v)) throw bad(field + " has no option " + quoted(v) + ".");
    return {{"valueTextArray", json::value_from(values)}};
  }
  if (type == "reference") {
    // key already equals valueKeyOf(def), so valueTextArray here means the definition's
    // relationMode is "multi".
    if (key == "valueTextArray") {
      auto ids = list();
      references.insert(references.end(), ids.begin(), ids.end());
      return {{"valueTextArray", json::value_from(ids)}};
    }
    // Ids are only length-checked here; they are passed on to the caller through references.
    std::string id = text(limits::kLabel);
    references.push_back(id);
    return {{"valueText", id}};
  }
  if (type == "address") {
    // The editor writes one line of text; tables and suggestions read valueJson's
    // parts. Keeping the line as the street makes both show what was typed.
    std::string v = text(limits::kFieldText);
    return {{"valueText", v}, {"valueJson", json::object{{"street", v}}}};
  }
  if (type == "email") return {{"valueText", text(limits::kEmail)}};
  if (type == "url") return {{"valueText", text(limits::kUrl)}};
  if (type == "telephone") return {{"valueText", text(limits::kPhone)}};
  if (type == "text") return {{"valueText", text(limits::kFieldText)}};
  // Reached for any data type not handled above, including an empty one.
  throw bad(field + " has an unknown type " + quoted(type) + ".");
}

}  // namespace tsr::facets
