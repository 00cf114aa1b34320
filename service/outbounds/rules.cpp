/*
 * Checks an outbound's setting values before they are stored, gives a new outbound its name from
 * its goal, and decides which callers may edit it, change its status or manage its members. The
 * validators return the value in its stored form and throw ApiError(400) when a value is refused.
 * Naming splits the goal's first clause into typed words with lower-cased keys and anchors on the
 * first audience word. It takes the words that narrow that audience, or the target phrase after
 * it, and trims them to 40 characters. When that yields nothing it falls back to the inbox naming
 * rules and then to the plain clause. The permission checks read only the Caller they are given.
 */
#include "outbounds/rules.hpp"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <vector>

#include "core/clock.hpp"
#include "inboxes/rules.hpp"

namespace json = boost::json;

namespace tsr::outbounds {

namespace {

// A linear search over a short literal list; the comparison is exact and case-sensitive, so
// callers pass lower-cased keys.
bool isOneOf(std::string_view word, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

}  // namespace

// Exact matches only: "Daily" or "daily " is refused.
bool isAutoAdd(std::string_view v) { return isOneOf(v, {"none", "daily", "weekly"}); }
bool isAssignmentStrategy(std::string_view v) { return isOneOf(v, {"round_robin", "contact_owner_round_robin"}); }

json::value checkCadence(const json::value& v) {
  // Null passes through, so a client can clear the cadence.
  if (v.is_null()) return nullptr;
  const auto bad = [] {
    return ApiError(400, "cadence must be {maxTouches: a whole number from 1 to 50, period: day, week or month}");
  };
  // Exactly two keys: an extra key is refused even when both required keys are valid.
  if (!v.is_object() || v.as_object().size() != 2) throw bad();
  const auto& o = v.as_object();
  auto* touches = o.if_contains("maxTouches");
  auto* period = o.if_contains("period");
  // is_int64 refuses a double such as 3.0; 0, 51 and negatives fail the range.
  if (!touches || !touches->is_int64() || touches->as_int64() < 1 || touches->as_int64() > 50) throw bad();
  if (!period || !period->is_string() || !isOneOf(period->as_string(), {"day", "week", "month"})) throw bad();
  // The object is rebuilt from the checked values instead of being copied from the input.
  return json::object{{"maxTouches", touches->as_int64()}, {"period", period->as_string()}};
}

json::value checkScheduledAt(const json::value& v) {
  if (v.is_null()) return nullptr;
  std::optional<int64_t> ms;
  // Strings over 64 characters are refused without parsing. An accepted instant is stored in
  // whatever form isoFromMs writes, whatever precision or zone the client sent.
  if (v.is_string() && v.as_string().size() <= 64) ms = msFromIso(v.as_string());
  if (!ms) throw ApiError(400, "scheduledAt must be an ISO 8601 instant, like 2026-03-04T09:00:00.000Z, or null");
  return json::string(isoFromMs(*ms));
}

std::string checkSenderAddress(std::string_view fromEmail, std::string_view domain) {
  auto at = fromEmail.rfind('@');
  if (at == std::string_view::npos || lowercase(fromEmail.substr(at + 1)) != lowercase(domain))
    throw ApiError(400, "fromEmail must be an address at " + lowercase(domain));
  auto prefix = fromEmail.substr(0, at);
  // The prefix must be 1 to 64 bytes, each a letter, digit, '.', '_' or '-'. The unsigned cast
  // keeps bytes above 127 from reaching isalnum as negative values.
  bool ok = !prefix.empty() && prefix.size() <= 64 && std::all_of(prefix.begin(), prefix.end(), [](char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '.' || ch == '_' || ch == '-';
  });
  if (!ok) throw ApiError(400, "Invalid email prefix");
  return std::string(prefix) + "@" + lowercase(domain);
}

// ---- names ----

namespace {

// Whom a campaign reaches: the word a goal's target hangs on.
bool isAudience(std::string_view w) {
  // Plural nouns compared against lower-cased keys; nameFromGoal anchors the name on the first of
  // these in the clause.
  return isOneOf(w, {"customers", "clients",     "leads",   "contacts",   "patients", "buyers",   "owners",
                     "prospects", "subscribers", "members", "users",      "people",   "guests",   "tenants",
                     "students",  "parents",     "donors",  "homeowners", "drivers",  "shoppers", "visitors",
                     "accounts",  "everyone",    "anyone",  "those"});
}
// What a goal asks the agent to do, and the small words around it: never part of a name.
bool isLeadIn(std::string_view w) {
  // The scan left from the audience stops at one of these words. At "and", the target is split
  // only when a word from this list follows.
  return isOneOf(w, {"to",        "with",  "in",     "on",        "at",       "for",     "from",    "of",      "all",
                     "our",       "the",   "a",      "an",        "my",       "your",    "their",   "any",     "every",
                     "up",        "out",   "back",   "about",     "and",      "or",      "follow",  "reach",   "check",
                     "contact",   "email", "e-mail", "text",      "call",     "message", "notify",  "remind",  "invite",
                     "ping",      "nudge", "engage", "re-engage", "target",   "get",     "touch",   "send",    "tell",
                     "inform",    "ask",   "help",   "book",      "schedule", "thank",   "welcome", "survey",  "offer",
                     "encourage", "win",   "bring",  "alert",     "update",   "greet",   "please",  "we",      "i",
                     "want",      "would", "like",   "should",    "will",     "let",     "let's",   "outreach"});
}
bool isPreposition(std::string_view w) {
  // A word from this list right after the audience keeps the audience in the name: "Leads in Texas
  // about renewals".
  return isOneOf(w, {"in", "from", "at", "near", "on", "with", "without", "of", "over", "under", "living", "located",
                     "based", "across", "outside", "inside"});
}
// Auxiliaries, modals and possessives are dropped when the name is built from the words after
// "who" or "whose".
bool isAuxiliary(std::string_view w) { return isOneOf(w, {"are", "is", "was", "were", "am"}); }
bool isModal(std::string_view w) { return isOneOf(w, {"might", "may", "could", "would", "will", "should", "can"}); }
bool isPossessive(std::string_view w) { return isOneOf(w, {"their", "our", "your", "his", "her", "its"}); }
// Words a name does not end on.
bool isDangling(std::string_view w) {
  // fit drops trailing words while the last one is in this list, so a name never ends on "the" or
  // "next".
  return isOneOf(w, {"the",   "a",    "an",   "and",  "or", "in", "of", "to",  "for", "with", "who",  "that", "which",
                     "whose", "this", "next", "last", "by", "on", "at", "are", "is",  "from", "than", "about"});
}

struct Words {
  // The words as typed (used in the name) and the same words lower-cased (used for matching); the
  // two always have equal length and share indexes.
  std::vector<std::string> text, key;
};

// The goal's first sentence as words; a comma is a word of its own, as it ends a target.
Words firstClause(std::string_view goal) {
  Words w;
  std::string word;
  auto flush = [&] {
    if (word.empty()) return;
    std::string key;
    for (char ch : word) key += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    w.text.push_back(word);
    w.key.push_back(key);
    word.clear();
  };
  for (size_t i = 0; i < goal.size(); ++i) {
    char ch = goal[i];
    // A '.' ends the clause only at the end or before whitespace, so "3.5" and "example.com" stay
    // whole. The other listed characters end it wherever they appear.
    bool sentenceEnd = (ch == '.' && (i + 1 == goal.size() || std::isspace(static_cast<unsigned char>(goal[i + 1])))) ||
                       ch == '!' || ch == '?' || ch == '\n' || ch == ';' || ch == ':' || ch == '(';
    if (sentenceEnd) break;
    // A comma becomes a word of its own with the key ","; whitespace and double quotes only
    // separate words, so "\"VIP\" leads" gives VIP and leads.
    if (ch == ',') {
      flush();
      word = ",";
      flush();
    } else if (std::isspace(static_cast<unsigned char>(ch)) || ch == '"') {
      flush();
    } else {
      word += ch;
    }
  }
  // Keeps the last word when the goal runs out without a terminator.
  flush();
  return w;
}

// Whole words up to 40 characters, without a dangling small word at the end.
std::string fit(std::vector<std::string> words, std::vector<std::string> keys) {
  constexpr size_t kMaxChars = 40;
  auto joined = [&] {
    std::string out;
    for (auto& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
  };
  // Whole words are dropped from the end while more than one remains and the text is over 40
  // characters or ends on a dangling word. A single word left over is cut byte-wise below.
  while (words.size() > 1 && (joined().size() > kMaxChars || isDangling(keys.back()))) {
    words.pop_back();
    keys.pop_back();
  }
  std::string name = joined();
  if (name.size() > kMaxChars) {
    size_t cut = kMaxChars;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    name.resize(cut);
  }
  while (!name.empty() && std::string_view(",;:-'\"").find(name.back()) != std::string_view::npos) name.pop_back();
  // Punctuation alone names nothing.
  if (std::none_of(name.begin(), name.end(),
                   [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch & 0x80; }))
    return {};
  // Only the first byte is raised; the rest keeps the goal's own casing.
  name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return name;
}

}  // namespace

// Worked example: "Follow up with customers whose leases are expiring in the next 90 days to
// schedule a test drive". Here a is "customers" and pre stays there, because "with" is a lead-in.
// The target ends at "to", and "are" is skipped after "whose". That leaves "leases expiring in the
// next 90 days", returned as "Leases expiring in the next 90 days".
std::string nameFromGoal(std::string_view goal) {
  Words w = firstClause(goal);
  const auto& keys = w.key;
  size_t a = 0;
  while (a < keys.size() && !isAudience(keys[a])) ++a;
  std::vector<std::string> name, nameKeys;
  auto take = [&](size_t i, std::string text = {}) {
    name.push_back(text.empty() ? w.text[i] : text);
    nameKeys.push_back(keys[i]);
  };
  if (a < keys.size()) {
    // Words that narrow the audience, right before it: "enterprise leads", "recent buyers".
    size_t pre = a;
    while (pre > 0 && !isLeadIn(keys[pre - 1]) && keys[pre - 1] != ",") --pre;
    // The target runs to the purpose ("to schedule …"), a comma, or a second action ("and ask …").
    size_t end = a + 1;
    while (end < keys.size()) {
      const auto& k = keys[end];
      if (isOneOf(k, {",", "so", "because", "if", "unless"})) break;
      // "to" after these words stays inside the target: "due to renew", "close to their limit".
      if (k == "to" && !isOneOf(keys[end - 1], {"due", "close", "similar", "next", "up", "according"})) break;
      // "leads and ask them" splits before "ask"; "customers and prospects" does not, because
      // "prospects" is not a lead-in.
      if (k == "and" && end + 1 < keys.size() && isLeadIn(keys[end + 1]) && !isLeadIn(keys[end - 1])) break;
      ++end;
    }
    size_t q = a + 1;
    // The audience stays in the name when narrowing words come before it or a preposition follows
    // it; otherwise the name is built only from what is said about the audience.
    bool keepAudience = pre < a || (q < end && isPreposition(keys[q]));
    if (keepAudience) {
      for (size_t i = pre; i <= a; ++i) take(i);
      for (size_t i = q; i < end; ++i) take(i);
    } else {
      // "whose leases are expiring" names the leases; "who are due for service" names the due.
      bool whose = q < end && keys[q] == "whose";
      if (q < end && isOneOf(keys[q], {"who", "whose", "that", "which"})) ++q;
      // "patients about their upcoming appointments" is about the appointments.
      if (q < end && isOneOf(keys[q], {"about", "regarding", "concerning"})) ++q;
      for (size_t i = q; i < end; ++i) {
        const auto& k = keys[i];
        if (isAuxiliary(k) || isPossessive(k) || k == "currently") continue;
        if (isModal(k)) {
          if (i + 1 < end && keys[i + 1] == "be") ++i;
          continue;
        }
        if (k == "right" && i + 1 < end && keys[i + 1] == "now") {
          ++i;
          continue;
        }
        if ((k == "have" || k == "has") && i + 1 < end && keys[i + 1] == "been") {
          ++i;
          continue;
        }
        // "Text customers who have an open balance" gives "With an open balance": a leading "have"
        // is read as "with". After "whose", this applies to the word right after the noun.
        if ((k == "have" || k == "has") && (name.empty() || (whose && name.size() == 1))) {
          take(i, "with");
          continue;
        }
        take(i);
      }
      // No target beyond the audience: say what the outreach is for, unless the goal ends on its
      // audience after naming its subject ("Collect overdue balances from customers").
      bool subjectBefore = false;
      for (size_t i = 0; i < pre; ++i) subjectBefore = subjectBefore || (!isLeadIn(keys[i]) && keys[i] != ",");
      // "Call customers to schedule a visit" has no target beyond the audience, so it is named
      // "Customers to schedule a visit". "Collect overdue balances from customers" ends on its
      // audience after a subject, so it leaves the name empty and falls through to the purpose
      // naming below.
      if (name.empty() && !(end == keys.size() && subjectBefore)) {
        take(a);
        for (size_t i = end; i < keys.size() && keys[i] != ","; ++i) take(i);
      }
    }
    // nameKeys runs parallel to name. A word taken as "with" keeps its original key "have", which
    // is what fit's dangling check sees.
    auto fitted = name.empty() ? std::string() : fit(name, nameKeys);
    if (!fitted.empty()) return fitted;
  }
  // No audience named: the subject, as an inbox is named from its purpose.
  auto subject = inboxes::nameFromPurpose(goal);
  // "New Inbox" is treated as nameFromPurpose finding no subject; only then is the plain clause
  // trimmed, with "New Outbound" as the last resort.
  if (subject != "New Inbox") return subject;
  auto plain = fit(w.text, w.key);
  return plain.empty() ? "New Outbound" : plain;
}

// ---- who may do what ----

std::optional<ApiError> settingsRefusal(std::string_view status, const Caller& caller) {
  // The creator check comes first, so a non-creator gets 403 even on an archived outbound.
  if (!caller.creator) return ApiError(403, "Only the creator can edit this outbound", "FORBIDDEN");
  if (status == "archived") return ApiError(409, "Unarchive to make changes", "OUTBOUND_ARCHIVED");
  if (status != "draft") return ApiError(409, "Unpublish to make changes", "OUTBOUND_PUBLISHED");
  return std::nullopt;
}

bool mayChangeStatus(const Caller& caller) {
  // Status changes are open to more callers than settings edits, and the draft status does not
  // matter here.
  return caller.creator || caller.owner || caller.workspaceRole == "owner" || caller.workspaceRole == "admin";
}

// A workspace owner or admin may not manage members unless also an owner member of the outbound.
bool mayManageMembers(const Caller& caller) { return caller.owner; }

}  // namespace tsr::outbounds
