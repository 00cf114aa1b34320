/*
 * Turns a raw answer into the value stored for a question's input type, or nullopt when it is
 * refused or empty. Booleans take a JSON bool or the text "true" or "false" in any case. Numbers
 * take a finite JSON number or text that parses whole. A multi-select array becomes a list of
 * distinct option values. Every other case needs non-empty trimmed text, within a length cap that
 * depends on the type.
 */
#include "appointments/answers.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/json_util.hpp"

namespace json = boost::json;

namespace tsr::appointments {

namespace {

// A config without an "options" array matches nothing, so every select answer is refused. An
// answer must equal an option's "value" string exactly.
bool isOption(const json::value& config, std::string_view value) {
  auto* options = config.is_object() ? config.as_object().if_contains("options") : nullptr;
  if (!options || !options->is_array()) return false;
  return std::any_of(options->as_array().begin(), options->as_array().end(), [&](const json::value& o) {
    auto* v = o.is_object() ? o.as_object().if_contains("value") : nullptr;
    return v && v->is_string() && v->as_string() == value;
  });
}

bool plausibleEmail(std::string_view s) {
  if (s.size() > 254 || s.find_first_of(" \t\r\n") != std::string_view::npos) return false;
  auto at = s.find('@');
  if (at == std::string_view::npos || at == 0 || at + 1 >= s.size()) return false;
  return s.substr(at + 1).find('.') != std::string_view::npos;
}

// "+1 (555) 123-4567" is 17 characters and passes. A plus sign anywhere but first fails, and so
// does any letter.
bool plausiblePhone(std::string_view s) {
  if (s.size() < 7 || s.size() > 24) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char ch = s[i];
    bool ok = (ch >= '0' && ch <= '9') || ch == ' ' || ch == '(' || ch == ')' || ch == '-' || (ch == '+' && i == 0);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::optional<json::value> normalizeAnswer(std::string_view type, const json::value& raw, const json::value& config) {
  if (type == "boolean") {
    if (raw.is_bool()) return raw;
    if (!raw.is_string()) return std::nullopt;
    auto t = lowercase(trim(raw.as_string()));
    if (t == "true" || t == "false") return json::value(t == "true");
    return std::nullopt;
  }
  if (type == "number") {
    if (raw.is_number()) {
      double v = raw.to_number<double>();
      return std::isfinite(v) ? std::optional<json::value>(raw) : std::nullopt;
    }
    if (!raw.is_string()) return std::nullopt;
    auto t = trim(raw.as_string());
    if (t.empty()) return std::nullopt;
    try {
      size_t used = 0;
      // The used check refuses trailing text: "12abc" stops after 2 of 5 characters. stod throws
      // on "abc" and on out-of-range text such as "1e999", and the catch turns both into nullopt.
      double v = std::stod(t, &used);
      if (used != t.size() || !std::isfinite(v)) return std::nullopt;
      return json::value(v);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  // A single item that is not an allowed option refuses the whole answer, not just that item.
  // ["a", "a"] is stored as ["a"], and an empty array counts as no answer.
  if (type == "multi_select" && raw.is_array()) {
    json::array chosen;
    for (auto& item : raw.as_array()) {
      if (!item.is_string() || item.as_string().size() > 200 || !isOption(config, item.as_string()))
        return std::nullopt;
      if (std::find(chosen.begin(), chosen.end(), item) == chosen.end()) chosen.push_back(item);
    }
    return chosen.empty() ? std::nullopt : std::optional<json::value>(std::move(chosen));
  }
  if (!raw.is_string()) return std::nullopt;
  std::string t = trim(raw.as_string());
  if (t.empty()) return std::nullopt;
  if (type == "email") return plausibleEmail(t) ? std::optional<json::value>(lowercase(t)) : std::nullopt;
  if (type == "telephone") return plausiblePhone(t) ? std::optional<json::value>(t) : std::nullopt;
  // A multi_select answer sent as one string is kept as that single string, not wrapped in an
  // array.
  if (type == "single_select" || type == "multi_select")
    return t.size() <= 200 && isOption(config, t) ? std::optional<json::value>(t) : std::nullopt;
  if (type == "date" || type == "time" || type == "datetime")
    return t.size() <= 50 ? std::optional<json::value>(t) : std::nullopt;
  return t.size() <= 2000 ? std::optional<json::value>(t) : std::nullopt;
}

}  // namespace tsr::appointments
