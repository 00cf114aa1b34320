// How a described target becomes filters. The words of the description are
// read against the workspace's contact fields, field by field, in their order:
//
// - Select fields: each option whose label appears in the words (plural or
//   singular: "customers" finds "Customer") is wanted; one option gives `eq`
//   (a multi-select `in`), several give `in`. An option right after "not",
//   "no", "non", "except", "excluding" or "without" gives `neq` instead. A
//   particle of the verb before it is no option: "win back" names no "Back".
// - Yes/no fields: the label in the words gives `eq` true, after one of those
//   negations `eq` false.
// - Date and date-time fields whose label's words all appear ("Lease
//   Expiration" in "leases are expiring") take the first time span the words
//   name: "next N days|weeks|months" (today to N on), "last|past N days|weeks|
//   months" (N back to today), "this month" (the calendar month). A week is 7
//   days and a month 30. The span is written as `gt` the day before it and `lt`
//   the day after it, in UTC, since the filter engine compares dates with
//   gt/lt/eq only.
// - Number and currency fields: "over|above|more than|greater than|at least N"
//   and "under|below|less than|fewer than|at most N" (N may carry "$", commas
//   or a trailing "k") give `gt`/`gte`/`lt`/`lte` on the number field whose
//   label, or the label's last word, appears within four words of the phrase,
//   the nearest when several do ("balances over $100" is "Outstanding balance").
// - Text fields are not guessed at, and "without an e-mail" maps to nothing:
//   the filter engine has no emptiness check.
//
// Two words are the same when their singular forms are, when they share a stem
// of five letters ("expiring" and "expiration"), or when one of four letters or
// more begins the other ("miles" and "mileage"). Words like "date", "day" or "number" in a label are
// not needed in the description.
#include "outbounds/generate.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>

#include "core/clock.hpp"
#include "store/record_query.hpp"

namespace json = boost::json;

namespace tsr::outbounds {

namespace {

using WordList = std::vector<std::string>;

bool isOneOf(std::string_view word, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// Lower-cased words; "non-member" is "non" and "member", "60,000" and "$4.5k" stay whole.
WordList wordsOf(std::string_view text) {
  WordList out;
  std::string word;
  auto flush = [&] {
    if (word.starts_with("non-") && word.size() > 4) {
      out.push_back("non");
      word.erase(0, 4);
    }
    while (!word.empty() && (word.back() == '-' || word.back() == '\'')) word.pop_back();
    if (!word.empty()) out.push_back(word);
    word.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char ch = static_cast<unsigned char>(text[i]);
    bool digitBefore = !word.empty() && std::isdigit(static_cast<unsigned char>(word.back()));
    bool digitAfter = i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]));
    if (std::isalnum(ch) || ch >= 0x80 || ch == '-' || ch == '\'' || ch == '$' ||
        ((ch == ',' || ch == '.') && digitBefore && digitAfter))
      word += static_cast<char>(std::tolower(ch));
    else
      flush();
  }
  flush();
  return out;
}

std::string singular(std::string w) {
  if (w.ends_with("'s")) w.resize(w.size() - 2);
  if (w.ends_with("'")) w.pop_back();
  if (w.size() > 4 && w.ends_with("ies")) return w.substr(0, w.size() - 3) + "y";
  for (auto end : {"ses", "xes", "ches", "shes"})
    if (w.size() > 4 && w.ends_with(end)) return w.substr(0, w.size() - 2);
  if (w.size() > 3 && w.ends_with("s") && !w.ends_with("ss")) w.pop_back();
  return w;
}

bool sameWord(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::string sa = singular(a), sb = singular(b);
  if (sa == sb) return true;
  size_t shorter = std::min(sa.size(), sb.size());
  size_t common = 0;
  while (common < shorter && sa[common] == sb[common]) ++common;
  // "lead" and "lease" share three letters and are different words.
  return common >= 5 || (shorter >= 4 && common == shorter);
}

// The words of a field's label that a description must hold to name it.
WordList significantWords(const std::string& label) {
  WordList out;
  for (auto& w : wordsOf(label))
    if (!isOneOf(w, {"date", "at", "on", "the", "of", "a", "an", "day", "time", "is", "has", "number", "count",
                     "amount", "in"}))
      out.push_back(w);
  return out;
}

// Where `phrase` stands in `words` word by word, or npos.
size_t find(const WordList& words, const WordList& phrase) {
  if (phrase.empty() || phrase.size() > words.size()) return std::string::npos;
  for (size_t i = 0; i + phrase.size() <= words.size(); ++i) {
    bool all = true;
    for (size_t j = 0; j < phrase.size() && all; ++j) all = sameWord(words[i + j], phrase[j]);
    if (all) return i;
  }
  return std::string::npos;
}

// Whether every word of `label` appears in words[from, to).
bool mentions(const WordList& words, const WordList& label, size_t from, size_t to) {
  if (label.empty()) return false;
  for (auto& l : label) {
    bool found = false;
    for (size_t i = from; i < std::min(to, words.size()) && !found; ++i) found = sameWord(words[i], l);
    if (!found) return false;
  }
  return true;
}

// "win back", "follow up", "check in": a particle of the verb before it, not an option named "Back".
bool partOfVerb(const WordList& words, size_t at) {
  return at > 0 && isOneOf(words[at], {"back", "up", "out", "in", "off", "on", "over", "down"}) &&
         isOneOf(words[at - 1], {"win", "get", "come", "call", "write", "bring", "go", "reach", "check", "follow",
                                 "ring", "text", "email", "message", "touch", "circle", "loop", "sign", "log"});
}

bool negatedAt(const WordList& words, size_t at) {
  return at > 0 && isOneOf(words[at - 1], {"not", "no", "non", "except", "excluding", "without"});
}

json::object filter(const std::string& fieldId, std::string_view op, json::value value) {
  return json::object{{"facetDefinitionId", fieldId}, {"operator", op}, {"value", std::move(value)}};
}

std::optional<double> numberOf(std::string w) {
  if (w.starts_with("$")) w.erase(0, 1);
  double scale = 1;
  if (w.ends_with("k")) {
    scale = 1000;
    w.pop_back();
  }
  std::erase(w, ',');
  if (w.empty() || !std::isdigit(static_cast<unsigned char>(w[0]))) return std::nullopt;
  char* end = nullptr;
  double d = std::strtod(w.c_str(), &end);
  if (!end || *end != '\0' || !std::isfinite(d)) return std::nullopt;
  return d * scale;
}

// ---- time spans ----

struct Span {
  std::string from, to;  // first and last day, YYYY-MM-DD
};

int64_t dayMs(std::string_view day) { return msFromIso(std::string(day) + "T00:00:00Z").value_or(0); }
std::string dayOf(int64_t ms) { return isoFromMs(ms).substr(0, 10); }
std::string addDays(std::string_view day, int64_t n) { return dayOf(dayMs(day) + n * 86'400'000LL); }

std::optional<Span> spanOf(const WordList& words, std::string_view today) {
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i] == "this" && singular(words[i + 1]) == "month") {
      std::string first = std::string(today.substr(0, 8)) + "01";
      std::string nextFirst = addDays(first, 32).substr(0, 8) + "01";
      return Span{first, addDays(nextFirst, -1)};
    }
    if (!isOneOf(words[i], {"next", "last", "past"}) || i + 2 >= words.size()) continue;
    auto n = numberOf(words[i + 1]);
    if (!n || *n < 1 || *n > 3650 || *n != std::floor(*n)) continue;
    auto unit = singular(words[i + 2]);
    int64_t per = unit == "day" ? 1 : unit == "week" ? 7 : unit == "month" ? 30 : 0;
    if (!per) continue;
    int64_t days = static_cast<int64_t>(*n) * per;
    if (words[i] == "next") return Span{std::string(today), addDays(today, days)};
    return Span{addDays(today, -days), std::string(today)};
  }
  return std::nullopt;
}

// ---- numbers ----

struct Comparison {
  size_t at;      // where the phrase begins
  size_t number;  // where its number stands
  std::string_view op;
  double value;
};

std::vector<Comparison> comparisonsOf(const WordList& words) {
  struct Phrase {
    WordList words;
    std::string_view op;
  };
  static const std::vector<Phrase> phrases = {
      {{"more", "than"}, "gt"}, {{"greater", "than"}, "gt"}, {{"higher", "than"}, "gt"}, {{"at", "least"}, "gte"},
      {{"less", "than"}, "lt"}, {{"fewer", "than"}, "lt"},   {{"lower", "than"}, "lt"},  {{"at", "most"}, "lte"},
      {{"over"}, "gt"},         {{"above"}, "gt"},           {{"exceeding"}, "gt"},      {{"under"}, "lt"},
      {{"below"}, "lt"}};
  std::vector<Comparison> out;
  for (size_t i = 0; i < words.size(); ++i)
    for (auto& p : phrases) {
      size_t n = i + p.words.size();
      if (n >= words.size() || !std::equal(p.words.begin(), p.words.end(), words.begin() + i)) continue;
      if (auto v = numberOf(words[n])) {
        out.push_back({i, n, p.op, *v});
        break;
      }
    }
  return out;
}

}  // namespace

json::array generateFilters(std::string_view prompt, const std::vector<ContactField>& fields, std::string_view today) {
  const WordList words = wordsOf(prompt);
  const auto span = spanOf(words, today);
  const auto comparisons = comparisonsOf(words);
  // Each comparison goes to the nearest number field named around it.
  std::vector<const ContactField*> comparedField(comparisons.size(), nullptr);
  for (size_t c = 0; c < comparisons.size(); ++c) {
    size_t best = std::string::npos;
    for (auto& f : fields) {
      if (f.dataType != "number" && f.dataType != "currency") continue;
      auto label = significantWords(f.label);
      const auto& cmp = comparisons[c];
      for (size_t radius = 1; radius <= 4 && radius < best; ++radius) {
        size_t from = cmp.at >= radius ? cmp.at - radius : 0;
        // The whole label, or its last word ("balance" of "Outstanding balance").
        auto named = [&](size_t a, size_t b) {
          return mentions(words, label, a, b) || (!label.empty() && mentions(words, {label.back()}, a, b));
        };
        bool before = named(from, cmp.at);
        bool after = named(cmp.number + 1, cmp.number + 1 + radius);
        if (before || after) {
          best = radius;
          comparedField[c] = &f;
        }
      }
    }
  }

  json::array out;
  for (auto& f : fields) {
    const auto& type = f.dataType;
    if (type == "single_select" || type == "multi_select") {
      json::array wanted;
      std::vector<std::string> unwanted;
      for (auto& o : f.options) {
        auto at = find(words, wordsOf(o.label));
        if (at == std::string::npos || partOfVerb(words, at)) continue;
        if (negatedAt(words, at))
          unwanted.push_back(o.value);
        else
          wanted.push_back(json::string(o.value));
      }
      if (wanted.size() == 1 && type == "single_select")
        out.push_back(filter(f.id, "eq", wanted.front()));
      else if (!wanted.empty())
        out.push_back(filter(f.id, "in", std::move(wanted)));
      for (auto& v : unwanted) out.push_back(filter(f.id, "neq", json::string(v)));
    } else if (type == "boolean") {
      auto at = find(words, significantWords(f.label));
      if (at != std::string::npos) out.push_back(filter(f.id, "eq", !negatedAt(words, at)));
    } else if (type == "date" || type == "datetime") {
      if (!span || !mentions(words, significantWords(f.label), 0, words.size())) continue;
      std::string before = addDays(span->from, -1), after = addDays(span->to, 1);
      if (type == "datetime") before += "T23:59:59";
      out.push_back(filter(f.id, "gt", json::string(before)));
      out.push_back(filter(f.id, "lt", json::string(after)));
    } else if (type == "number" || type == "currency") {
      for (size_t c = 0; c < comparisons.size(); ++c)
        if (comparedField[c] == &f) out.push_back(filter(f.id, comparisons[c].op, comparisons[c].value));
    }
  }
  return out;
}

std::vector<ContactField> contactFieldsOf(api::App& app, const std::string& workspaceId) {
  std::vector<ContactField> out;
  auto text = [](const json::object& row, std::string_view key) {
    auto* v = row.if_contains(key);
    return v && v->is_string() ? std::string(v->as_string()) : std::string();
  };
  for (auto& def : app.records.list(workspaceId, "facetDefinition", "targetObjectType", "contact")) {
    if (text(def, "status") == "archived") continue;
    ContactField f{text(def, "id"), text(def, "label"), text(def, "dataType"), {}};
    if (text(def, "storage") == "static_field" && !store::filterableColumn("contact", text(def, "columnName")))
      continue;
    auto* config = def.if_contains("configJson");
    if (config && config->is_object())
      if (auto* options = config->as_object().if_contains("options"); options && options->is_array())
        for (auto& o : options->as_array())
          if (o.is_object()) f.options.push_back({text(o.as_object(), "value"), text(o.as_object(), "label")});
    out.push_back(std::move(f));
  }
  return out;
}

}  // namespace tsr::outbounds
