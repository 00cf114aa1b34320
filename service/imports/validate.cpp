/*
 * Turns one trimmed cell of an import file into the JSON value its field expects, or into an error
 * message for the person importing. parseCell dispatches on the definition's dataType to a reader
 * for numbers, amounts, yes/no, dates, date-times, times, e-mail, phone, selects and web
 * addresses. It then passes the result to facets::checkValue. Dates need a column-wide DateOrder,
 * which dateOrderOf derives from the column's distinct values before its cells are parsed.
 */
#include "imports/validate.hpp"

#include <charconv>
#include <cmath>
#include <optional>
#include <set>

#include "channels/addresses.hpp"
#include "core/json_util.hpp"
#include "facets/types.hpp"

namespace json = boost::json;

namespace tsr::imports {

namespace {

// Wraps s in the quote marks that every error message here uses around the file's text.
std::string quoted(std::string_view s) { return "\xE2\x80\x9C" + std::string(s) + "\xE2\x80\x9D"; }

std::string text(const json::object& o, std::string_view key) {
  auto* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// ok stays false and value stays null, so callers see only the error.
CellValue fail(std::string error) {
  CellValue r;
  r.error = std::move(error);
  return r;
}

CellValue good(json::value v) {
  CellValue r;
  r.ok = true;
  r.value = std::move(v);
  return r;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A number as people write it: "1,234.50", "1 234,5", "-12", "+3.5e2". With both
// a comma and a point, the later one is the decimal mark; with commas alone, a
// comma followed by exactly three digits groups thousands (1,234) and any other
// is a decimal comma (12,5).
std::optional<double> readNumber(std::string_view s) {
  // Spaces, apostrophes and underscores are treated as digit grouping and removed: "1 234",
  // "1'234" and "1_234" all read 1234.
  std::string t;
  for (char c : s)
    if (c != ' ' && c != '\'' && c != '_') t += c;
  if (t.empty()) return std::nullopt;
  size_t lastComma = t.rfind(','), lastPoint = t.rfind('.');
  std::string plain;
  if (lastComma != std::string::npos && lastPoint != std::string::npos) {
    // With both marks present, the later one is the decimal mark. In "1.234,50" the last comma
    // (index 5) follows the last point (index 1), so points are dropped and the comma becomes a
    // point, giving 1234.50.
    char decimal = lastComma > lastPoint ? ',' : '.';
    for (char c : t)
      if (c == decimal)
        plain += '.';
      else if (c != ',' && c != '.')
        plain += c;
  } else if (lastComma != std::string::npos) {
    // grouping survives only if every comma is followed by exactly three digits. "12,5" has one
    // comma with one digit after it, so it reads 12.5. "1,234" reads 1234. "1,23,4" has several
    // commas that do not all group, so it is rejected.
    bool grouping = true;
    size_t commas = 0;
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i] != ',') continue;
      ++commas;
      size_t digits = 0;
      while (i + 1 + digits < t.size() && isDigit(t[i + 1 + digits])) ++digits;
      if (digits != 3) grouping = false;
    }
    if (commas > 1 && !grouping) return std::nullopt;
    for (char c : t)
      if (c != ',')
        plain += c;
      else if (!grouping)
        plain += '.';
  } else {
    plain = t;
  }
  // A leading plus is removed because from_chars does not accept one. The character check below
  // still lets "e+" exponents through.
  if (!plain.empty() && plain[0] == '+') plain.erase(0, 1);
  if (plain.empty()) return std::nullopt;
  for (char c : plain)
    if (!isDigit(c) && c != '.' && c != '-' && c != 'e' && c != 'E' && c != '+') return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), v);
  // The text must be consumed entirely and give a finite, in-range double, so "1e999" fails.
  if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

json::value numberValue(double v) {
  double whole = 0;
  // Whole values below 9e15 in magnitude become int64, so "3.0" is stored as 3.
  if (std::modf(v, &whole) == 0 && std::abs(v) < 9e15) return json::value(static_cast<int64_t>(v));
  // Stored with six decimals at most.
  return json::value(std::round(v * 1e6) / 1e6);
}

std::optional<double> readAmount(std::string_view s) {
  std::string t(s);
  bool negative = false;
  // Parentheses mark an accounting negative: "(1,200.00)" reads -1200. A minus inside the
  // parentheses is rejected rather than read as a double negative.
  if (t.size() >= 2 && t.front() == '(' && t.back() == ')') {
    negative = true;
    t = t.substr(1, t.size() - 2);
  }
  // Codes and symbols are erased wherever they occur, before trimming, so "USD 12.50" and "12.50
  // usd" both read 12.5.
  for (std::string_view code : {"USD", "CAD", "EUR", "GBP", "usd", "cad", "eur", "gbp", "US$", "CA$", "C$"})
    for (size_t at; (at = t.find(code)) != std::string::npos;) t.erase(at, code.size());
  for (std::string_view symbol : {"$", "\xE2\x82\xAC", "\xC2\xA3"})
    for (size_t at; (at = t.find(symbol)) != std::string::npos;) t.erase(at, symbol.size());
  t = trim(t);
  if (!t.empty() && t[0] == '-' && negative) return std::nullopt;
  auto v = readNumber(t);
  if (v && negative) *v = -*v;
  return v;
}

// Case is ignored, but the whole text must equal one word; "yes please" fails.
std::optional<bool> readYesNo(std::string_view s) {
  std::string t = lowercase(s);
  for (auto yes : {"yes", "y", "true", "t", "1"})
    if (t == yes) return true;
  for (auto no : {"no", "n", "false", "f", "0"})
    if (t == no) return false;
  return std::nullopt;
}

int daysIn(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

struct Ymd {
  int y = 0, m = 0, d = 0;
};

std::optional<Ymd> checked(int y, int m, int d) {
  // Years outside 1000–9999 fail, as do impossible days such as 31 April or 29 February 2023.
  if (y < 1000 || y > 9999 || m < 1 || m > 12 || d < 1 || d > daysIn(y, m)) return std::nullopt;
  return Ymd{y, m, d};
}

int fullYear(int y, size_t digits) {
  if (digits > 2) return y;
  // Two-digit years pivot at 70: "24" is 2024, "69" is 2069, "70" is 1970.
  return y < 70 ? 2000 + y : 1900 + y;
}

std::optional<int> monthNamed(std::string_view word) {
  static const char* names[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  std::string w = lowercase(word);
  // Needs at least three letters and matches by prefix, so "Mar" and "March" both give 3.
  if (w.size() < 3) return std::nullopt;
  for (int i = 0; i < 12; ++i)
    if (w.compare(0, 3, names[i]) == 0) return i + 1;
  return std::nullopt;
}

// Splits "12/03/2024" into its numbers and words; the separator seen first is kept.
struct Parts {
  std::vector<std::string> items;
  std::vector<bool> numeric;
  char sep = 0;
};

// Splits on / . - space and comma. sep records only the first of / . - seen, so "4 Mar-24" has sep
// '-'. An item is numeric when every character is a digit.
Parts splitDate(std::string_view s) {
  Parts p;
  std::string cur;
  auto flush = [&] {
    if (cur.empty()) return;
    bool num = true;
    for (char c : cur) num = num && isDigit(c);
    p.items.push_back(cur);
    p.numeric.push_back(num);
    cur.clear();
  };
  for (char c : s) {
    if (c == '/' || c == '.' || c == '-' || c == ' ' || c == ',') {
      flush();
      if (!p.sep && c != ' ' && c != ',') p.sep = c;
    } else {
      cur += c;
    }
  }
  flush();
  return p;
}

int toInt(const std::string& s) {
  int v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

std::optional<Ymd> readDate(std::string_view s, DateOrder order) {
  Parts p = splitDate(s);
  if (p.items.size() != 3) return std::nullopt;
  auto& it = p.items;
  bool allNumeric = p.numeric[0] && p.numeric[1] && p.numeric[2];
  if (allNumeric) {
    // A four-digit first item is the year, and the rest read as month then day whatever the order.
    if (it[0].size() == 4) return checked(toInt(it[0]), toInt(it[1]), toInt(it[2]));  // 2024-03-04
    if (it[2].size() != 4 && it[2].size() != 2) return std::nullopt;
    if (it[0].size() > 2 || it[1].size() > 2) return std::nullopt;
    int a = toInt(it[0]), b = toInt(it[1]), y = fullYear(toInt(it[2]), it[2].size());
    // A number above 12 can only be a day, which settles this value alone: "31/01/2024" is 31
    // January. When both are 12 or less, order decides, and BySeparator looks at p.sep.
    if (a > 12 && b <= 12) return checked(y, b, a);
    if (b > 12 && a <= 12) return checked(y, a, b);
    bool dayFirst = order == DateOrder::DayFirst || (order == DateOrder::BySeparator && p.sep != '/');
    return dayFirst ? checked(y, b, a) : checked(y, a, b);
  }
  // "4 March 2024", "March 4, 2024", "4-Mar-24"
  if (!p.numeric[0] && p.numeric[1] && p.numeric[2]) {
    auto m = monthNamed(it[0]);
    if (!m) return std::nullopt;
    // "March 4, 2024" splits into March, 4 and 2024: month, then day, then year.
    return checked(fullYear(toInt(it[2]), it[2].size()), *m, toInt(it[1]));
  }
  if (p.numeric[0] && !p.numeric[1] && p.numeric[2]) {
    auto m = monthNamed(it[1]);
    if (!m) return std::nullopt;
    // Day-month-year unless the first item has four digits: "4-Mar-24" and "2024 Mar 4" are both 4
    // March 2024.
    if (it[0].size() == 4) return checked(toInt(it[0]), *m, toInt(it[2]));
    return checked(fullYear(toInt(it[2]), it[2].size()), *m, toInt(it[0]));
  }
  return std::nullopt;
}

// "14:05", "2:05 pm", "14:05:30", "2pm"; answers minutes after midnight.
std::optional<int> readTime(std::string_view s) {
  std::string t = lowercase(trim(s));
  int add = 0;
  bool twelveHour = false;
  // "p.m." is tried before "pm" so it is stripped whole. The text must be longer than the suffix,
  // so a bare "pm" is not taken as a suffix.
  for (std::string_view suffix : {"a.m.", "p.m.", "am", "pm"}) {
    if (t.size() > suffix.size() && t.ends_with(suffix)) {
      twelveHour = true;
      add = suffix[0] == 'p' ? 12 : 0;
      t = trim(t.substr(0, t.size() - suffix.size()));
      break;
    }
  }
  int h = 0, m = 0;
  size_t i = 0;
  auto digits = [&](int& out) {
    size_t start = i;
    while (i < t.size() && isDigit(t[i])) out = out * 10 + (t[i++] - '0');
    return i - start;
  };
  size_t hd = digits(h);
  if (hd < 1 || hd > 2) return std::nullopt;
  // With no minutes, only a twelve-hour time such as "2pm" is accepted; "14" alone fails.
  if (i < t.size()) {
    if (t[i] != ':' && t[i] != '.') return std::nullopt;
    ++i;
    // Minutes need exactly two digits: "2:5" fails.
    if (digits(m) != 2) return std::nullopt;
    if (i < t.size() && t[i] == ':') {
      ++i;
      int sec = 0;
      if (digits(sec) != 2 || sec > 59) return std::nullopt;
      // A fraction of a second is dropped.
      if (i < t.size() && t[i] == '.') {
        ++i;
        int frac = 0;
        if (digits(frac) == 0) return std::nullopt;
      }
    }
    if (i != t.size()) return std::nullopt;
  } else if (!twelveHour) {
    return std::nullopt;
  }
  if (m > 59) return std::nullopt;
  if (twelveHour) {
    if (h < 1 || h > 12) return std::nullopt;
    // h % 12 turns 12 into 0 before add, so 12 am is 0 and 12 pm is 12. "2:05 pm" gives 14*60+5 =
    // 845.
    h = h % 12 + add;
  } else if (h > 23) {
    return std::nullopt;
  }
  return h * 60 + m;
}

std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

std::string isoDate(const Ymd& d) { return std::to_string(d.y) + "-" + two(d.m) + "-" + two(d.d); }

std::string hhmm(int minutes) { return two(minutes / 60) + ":" + two(minutes % 60); }

// A date with a time: "2024-03-04T14:05:00Z", "2024-03-04 14:05", "03/04/2024 2:05 PM".
std::optional<std::string> readDateTime(std::string_view s, DateOrder order) {
  std::string t(s);
  size_t split = std::string::npos;
  // An ISO-looking value splits at index 10. Its date is read by separator, which is enough
  // because a four-digit first item is always read year-month-day.
  if (t.size() > 10 && (t[10] == 'T' || t[10] == ' ') && isDigit(t[0]) && t[4] == '-') {
    split = 10;
  } else {
    // The time begins at the first space followed by a digit-colon pattern.
    for (size_t i = 0; i + 2 < t.size(); ++i)
      if (t[i] == ' ' && isDigit(t[i + 1]) &&
          (t.find(':', i) != std::string::npos || t.find("m", i) != std::string::npos)) {
        // A space that does not end a readable date is skipped and the next one tried. The same
        // happens when the date reads but the text after it is not a time.
        auto date = readDate(std::string_view(t).substr(0, i), order);
        if (!date) continue;
        auto time = readTime(std::string_view(t).substr(i + 1));
        if (time) return isoDate(*date) + "T" + hhmm(*time);
      }
    // With no readable time, the whole text read as a date gives midnight.
    auto date = readDate(t, order);
    if (date) return isoDate(*date) + "T00:00";
    return std::nullopt;
  }
  auto date = readDate(std::string_view(t).substr(0, split), DateOrder::BySeparator);
  if (!date) return std::nullopt;
  std::string rest = t.substr(split + 1);
  // An instant with a zone stays that instant; without one it is the wall-clock time.
  if (rest.find('Z') != std::string::npos || rest.find('+') != std::string::npos ||
      (rest.size() > 5 && rest.find('-') != std::string::npos))
    return t.substr(0, 10) + "T" + rest;
  auto time = readTime(rest);
  if (!time) return std::nullopt;
  return isoDate(*date) + "T" + hhmm(*time);
}

struct Option {
  std::string label, value;
};

// Options come from configJson.options. Non-object entries are skipped, and a missing label or
// value reads as empty.
std::vector<Option> optionsOf(const json::object& def) {
  std::vector<Option> out;
  auto* config = def.if_contains("configJson");
  if (!config || !config->is_object()) return out;
  auto* options = config->as_object().if_contains("options");
  if (!options || !options->is_array()) return out;
  for (auto& o : options->as_array())
    if (o.is_object()) out.push_back({text(o.as_object(), "label"), text(o.as_object(), "value")});
  return out;
}

// An option named by its label or its value, case and surrounding spaces ignored.
std::optional<std::string> matchOption(const std::vector<Option>& options, std::string_view raw) {
  // Labels are tried before values, so a label wins over another option's equal value. Values are
  // compared lowercased but not trimmed.
  std::string wanted = lowercase(trim(raw));
  for (auto& o : options)
    if (lowercase(trim(o.label)) == wanted) return o.value;
  for (auto& o : options)
    if (lowercase(o.value) == wanted) return o.value;
  return std::nullopt;
}

}  // namespace

// Lowercase ASCII letters and digits are kept, and each run of other characters becomes one
// underscore between kept ones: "  Gold Plan (Annual)" gives "gold_plan_annual". A result not
// starting with a letter gets "field_": "3 months" gives "field_3_months". A label with nothing to
// keep comes back only trimmed.
std::string optionValueFor(std::string_view label) {
  std::string out;
  bool gap = false;
  for (char ch : lowercase(trim(label))) {
    bool keep = (ch >= 'a' && ch <= 'z') || isDigit(ch);
    if (keep) {
      if (gap && !out.empty()) out += '_';
      out += ch;
      gap = false;
    } else {
      gap = true;
    }
  }
  if (out.empty()) return trim(label);
  if (!(out[0] >= 'a' && out[0] <= 'z')) out = "field_" + out;
  return out;
}

// Checks run in the order read-only, reference type, archived, so a read-only archived field
// reports read-only. An empty answer means the field can be imported.
std::string unimportableReason(const json::object& def) {
  auto* ro = def.if_contains("readOnly");
  if (ro && ro->is_bool() && ro->as_bool())
    return facets::labelOf(def) + " is kept up to date by the service and cannot be imported.";
  if (text(def, "dataType") == "reference") return facets::labelOf(def) + " cannot be imported from a file.";
  if (text(def, "status") == "archived") return facets::labelOf(def) + " is archived.";
  return {};
}

// Only the first ten characters of each trimmed value are split, so a time after the date is
// ignored. Values with a four-digit or non-numeric first item say nothing. When some values prove
// day-first and others month-first, the column falls back to BySeparator.
DateOrder dateOrderOf(const std::vector<std::string>& values) {
  bool dayFirst = false, monthFirst = false;
  for (auto& v : values) {
    Parts p = splitDate(trim(v).substr(0, std::min<size_t>(trim(v).size(), 10)));
    if (p.items.size() != 3 || !p.numeric[0] || !p.numeric[1] || p.items[0].size() > 2) continue;
    int a = toInt(p.items[0]), b = toInt(p.items[1]);
    if (a > 12 && b <= 12) dayFirst = true;
    if (b > 12 && a <= 12) monthFirst = true;
  }
  if (dayFirst != monthFirst) return dayFirst ? DateOrder::DayFirst : DateOrder::MonthFirst;
  return DateOrder::BySeparator;
}

CellValue parseCell(const json::object& def, std::string_view rawText, const CellContext& context) {
  std::string raw = trim(rawText);
  // This returns before the importability check, so even an unimportable field accepts blank
  // cells.
  if (raw.empty()) return good(nullptr);
  std::string type = text(def, "dataType");
  std::string label = facets::labelOf(def);
  CellValue out;
  if (auto reason = unimportableReason(def); !reason.empty()) return fail(reason);

  if (type == "number") {
    auto v = readNumber(raw);
    if (!v) return fail(quoted(raw) + " is not a number.");
    out = good(numberValue(*v));
  } else if (type == "currency") {
    auto v = readAmount(raw);
    if (!v) return fail(quoted(raw) + " is not an amount.");
    out = good(numberValue(*v));
  } else if (type == "boolean") {
    auto v = readYesNo(raw);
    if (!v) return fail(quoted(raw) + " is not yes or no.");
    out = good(*v);
  } else if (type == "date") {
    std::string datePart = raw;
    // An ISO date-time such as "2024-03-04T14:05" keeps only its date part for a date field.
    if (raw.size() > 10 && isDigit(raw[0]) && raw[4] == '-' && (raw[10] == 'T' || raw[10] == ' '))
      datePart = raw.substr(0, 10);
    auto d = readDate(datePart, context.dateOrder);
    if (!d) return fail(quoted(raw) + " is not a date.");
    out = good(json::string(isoDate(*d)));
  } else if (type == "datetime") {
    auto v = readDateTime(raw, context.dateOrder);
    if (!v) return fail(quoted(raw) + " is not a date and time.");
    out = good(json::string(*v));
  } else if (type == "time") {
    auto m = readTime(raw);
    if (!m) return fail(quoted(raw) + " is not a time of day.");
    out = good(json::string(hhmm(*m)));
  } else if (type == "email") {
    auto normal = channels::normalizeEmail(raw);
    if (!normal.ok() || !looksLikeEmail(normal.address)) return fail(quoted(raw) + " is not a valid e-mail address.");
    out = good(json::string(normal.address));
  } else if (type == "telephone") {
    auto normal = channels::normalizePhone(raw, context.country);
    if (!normal.ok()) return fail(quoted(raw) + " is not a valid phone number.");
    out = good(json::string(normal.address));
  } else if (type == "single_select") {
    auto options = optionsOf(def);
    auto v = matchOption(options, raw);
    if (!v) {
      out = fail(quoted(raw) + " is not an option of " + label + ".");
      // The trimmed text is reported as a missing option, so the import can offer to add it.
      out.missingOptions.push_back(raw);
      return out;
    }
    out = good(json::string(*v));
  } else if (type == "multi_select") {
    auto options = optionsOf(def);
    json::array values;
    std::set<std::string> seen;
    std::vector<std::string> missing;
    std::string cur;
    // Items split on comma or semicolon. Matched option values are kept once each, in file order,
    // and unknown items are collected once each. "Red; blue, red" with both options defined gives
    // two values.
    auto take = [&] {
      std::string item = trim(cur);
      cur.clear();
      if (item.empty()) return;
      if (auto v = matchOption(options, item)) {
        if (seen.insert(*v).second) values.push_back(json::string(*v));
      } else if (std::find(missing.begin(), missing.end(), item) == missing.end()) {
        missing.push_back(item);
      }
    };
    for (char c : raw) {
      if (c == ',' || c == ';')
        take();
      else
        cur += c;
    }
    take();
    if (!missing.empty()) {
      std::string names;
      for (auto& m : missing) names += (names.empty() ? "" : ", ") + quoted(m);
      // The wording follows the count: one unknown item "is not an option", several "are not
      // options".
      out = fail(names + (missing.size() == 1 ? " is not an option of " : " are not options of ") + label + ".");
      out.missingOptions = std::move(missing);
      return out;
    }
    out = good(std::move(values));
  } else if (type == "url") {
    // Only whitespace or a missing dot is rejected; no scheme is required, and the text is stored
    // as written.
    if (raw.find_first_of(" \t\r\n") != std::string::npos || raw.find('.') == std::string::npos)
      return fail(quoted(raw) + " is not a web address.");
    out = good(json::string(raw));
  } else {
    // text and address keep what the file says.
    out = good(json::string(raw));
  }
  // The field's own rules (lengths, options, number range) have the last word.
  try {
    std::vector<std::string> references;
    // An ApiError from checkValue becomes the cell's error text, so a value that read well can
    // still fail, such as a number outside the field's range.
    facets::checkValue(def, facets::valueKeyOf(def), out.value, references);
  } catch (const ApiError& e) {
    return fail(e.what());
  }
  return out;
}

}  // namespace tsr::imports
