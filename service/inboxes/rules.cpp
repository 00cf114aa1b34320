/*
 * Validates inbox settings against fixed lists of icon colors and names, assignment strategies,
 * channel preferences and member roles. It also checks E.164 phone numbers and a business-hours
 * schedule, and derives a short inbox name from a free-text purpose. checkBusinessHours either
 * throws ApiError(400) or answers a rebuilt copy holding only schedule ranges of day, start and
 * end. nameFromPurpose keeps the first clause, skips lead-in words, finds the subject, splits it
 * into at most three list items and fits the result to forty characters.
 */
#include "inboxes/rules.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>
#include <vector>

#include "core/json_util.hpp"

namespace json = boost::json;

namespace tsr::inboxes {

namespace {

template <size_t N>
bool among(const std::array<std::string_view, N>& list, std::string_view v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

// Each list is searched by exact, case-sensitive match, so "Red" is not a color.
constexpr std::array<std::string_view, 10> kColors{"gray", "red",  "orange", "amber",  "green",
                                                   "teal", "blue", "indigo", "purple", "pink"};
constexpr std::array<std::string_view, 20> kIcons{"inbox",     "mailbox",  "message_bubble", "headset", "megaphone",
                                                  "lightning", "rocket",   "star",           "heart",   "bell",
                                                  "flag",      "bookmark", "compass",        "target",  "shield",
                                                  "flame",     "sparkle",  "gift",           "crown",   "paper_plane"};
constexpr std::array<std::string_view, 3> kStrategies{"round_robin", "load_balanced", "contact_owner_round_robin"};
constexpr std::array<std::string_view, 3> kPreferences{"sms_and_voice", "sms_only", "voice_only"};
constexpr std::array<std::string_view, 3> kRoles{"owner", "admin", "member"};

// "HH:MM" on the 24-hour clock, two digits each.
bool isClockTime(std::string_view t) {
  // Exactly five characters with a colon in the middle: "9:00" and "24:00" both fail.
  if (t.size() != 5 || t[2] != ':') return false;
  for (size_t i : {0, 1, 3, 4})
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
  int h = (t[0] - '0') * 10 + (t[1] - '0'), m = (t[3] - '0') * 10 + (t[4] - '0');
  return h < 24 && m < 60;
}

}  // namespace

bool isIconColor(std::string_view v) { return among(kColors, v); }
bool isIconName(std::string_view v) { return among(kIcons, v); }
bool isAssignmentStrategy(std::string_view v) { return among(kStrategies, v); }
bool isChannelPreference(std::string_view v) { return among(kPreferences, v); }
bool isMemberRole(std::string_view v) { return among(kRoles, v); }

bool isE164(std::string_view v) {
  // The length of 8 to 16 includes the plus, so 7 to 15 digits follow, the first of them not zero.
  if (v.size() < 8 || v.size() > 16 || v[0] != '+' || v[1] == '0') return false;
  return std::all_of(v.begin() + 1, v.end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); });
}

json::value checkBusinessHours(const json::value& v) {
  // Null clears the hours and is answered as null. Anything else must be an object whose only key
  // is schedule.
  if (v.is_null()) return nullptr;
  const auto bad = [](const std::string& why) { return ApiError(400, "businessHours " + why); };
  if (!v.is_object()) throw bad("must be an object with a schedule, or null");
  const auto& obj = v.as_object();
  for (auto& [key, _] : obj)
    if (key != "schedule") throw bad("holds only a schedule");
  auto* schedule = obj.if_contains("schedule");
  if (!schedule || !schedule->is_array()) throw bad("needs a schedule list");
  // Seven days of quarter hours is the most an editor can make.
  if (schedule->as_array().size() > 7 * 96) throw bad("has too many ranges");
  json::array ranges;
  for (auto& item : schedule->as_array()) {
    if (!item.is_object()) throw bad("ranges must be objects with day, start and end");
    const auto& r = item.as_object();
    // Exactly three keys, and all three lookups below must succeed, so a misnamed key fails the
    // day or time check.
    if (r.size() != 3) throw bad("ranges hold day, start and end only");
    auto* day = r.if_contains("day");
    auto* start = r.if_contains("start");
    auto* end = r.if_contains("end");
    // Only a value held as int64 passes; 1.0 parsed as a double fails.
    if (!day || !day->is_int64() || day->as_int64() < 0 || day->as_int64() > 6)
      throw bad("day must be a whole number from 0 (Sunday) to 6 (Saturday)");
    if (!start || !start->is_string() || !isClockTime(start->as_string()) || !end || !end->is_string() ||
        !isClockTime(end->as_string()))
      throw bad("start and end must be times like 09:00");
    // Each range is rebuilt from its three values alone, so the answer holds nothing else the
    // request carried.
    ranges.push_back(json::object{{"day", day->as_int64()}, {"start", start->as_string()}, {"end", end->as_string()}});
  }
  return json::object{{"schedule", std::move(ranges)}};
}

namespace {

// Words of a purpose that say how or for whom, not what: a name leaves them out.
bool isOneOf(std::string_view word, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), word) != list.end();
}
// Leading words before the subject: "Please handle", "This inbox is for", "Answer all incoming".
bool isLeadIn(std::string_view w) {
  return isOneOf(
      w, {"please",   "we",     "i",       "you",     "this",       "inbox",    "is",      "are",       "will",
          "should",   "can",    "to",      "for",     "the",        "a",        "an",      "our",       "your",
          "my",       "their",  "all",     "any",     "every",      "just",     "mainly",  "mostly",    "it",
          "us",       "with",   "care",    "of",      "up",         "incoming", "inbound", "friendly",  "helpful",
          "polite",   "warm",   "handle",  "handles", "handling",   "answer",   "answers", "answering", "respond",
          "responds", "reply",  "replies", "manage",  "manages",    "take",     "takes",   "field",     "deal",
          "deals",    "help",   "helps",   "triage",  "route",      "process",  "collect", "qualify",   "receive",
          "capture",  "screen", "cover",   "book",    "schedule",   "welcome",  "greet",   "chase",     "follow",
          "assist",   "be",     "used",    "where",   "everything", "anything", "related", "relating"});
}
// What the messages are, rather than what they are about.
bool isGeneric(std::string_view w) {
  return isOneOf(w, {"question", "questions", "inquiries",     "inquiry", "enquiries", "enquiry", "requests", "request",
                     "messages", "calls",     "emails",        "e-mails", "texts",     "issues",  "problems", "tickets",
                     "queries",  "matters",   "conversations", "chats",   "claims",    "things",  "stuff"});
}
// Who writes, when it stands before what they write about: "patients' questions".
bool isAudience(std::string_view w) {
  return isOneOf(w, {"customers'", "customer's", "patients'", "patient's", "clients'",  "client's",  "callers'",
                     "people's",   "users'",     "members'",  "guests'",   "visitors'", "customers", "patients",
                     "clients",    "callers",    "people",    "users",     "visitors",  "guests"});
}
// Words that end the subject and begin how or from whom.
bool endsSubject(std::string_view w) {
  return isOneOf(w, {"from",   "by",     "in",    "via",   "at", "of",       "so",    "that",
                     "who",    "which",  "when",  "while", "if", "because",  "using", "through",
                     "within", "before", "after", "to",    "be", "and then", "then"});
}
bool leadsToTopic(std::string_view w) {
  return isOneOf(w, {"about", "regarding", "concerning", "on", "around", "re", "for", "with"});
}
// Punctuation reaches here as a word of its own, because the tokenizer below splits ',', '/' and
// '&' out.
bool joinsItems(std::string_view w) { return isOneOf(w, {",", "and", "&", "or", "/"}); }
// A list item that adds nothing a name would keep: "and more", "politely".
bool emptyItem(const std::vector<std::string>& item, const std::vector<std::string>& keys) {
  // A lone word over three letters ending in "ly" is dropped, as is an item of at most two words
  // that begins with filler such as "more" or "etc".
  if (item.empty()) return true;
  if (keys.size() == 1 && keys[0].size() > 3 && keys[0].ends_with("ly")) return true;
  return isOneOf(keys[0], {"more", "others", "other", "anything", "everything", "etc", "so", "similar", "the"}) &&
         keys.size() <= 2;
}

}  // namespace

std::string nameFromPurpose(std::string_view purpose) {
  constexpr size_t kMaxChars = 40, kMaxItems = 3;
  // The first clause says what the inbox is for; the rest says how.
  std::vector<std::string> words, keys;
  {
    // Words split on whitespace and double quotes, and ',', '/' and '&' become words of their own.
    // Reading stops at the first '.', '!', '?', newline, ':', ';' or '('. keys holds each word
    // lowercased, index for index with words.
    std::string word;
    auto flush = [&] {
      if (word.empty()) return;
      words.push_back(word);
      std::string key;
      for (char ch : word) key += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      keys.push_back(key);
      word.clear();
    };
    for (char ch : purpose) {
      if (ch == '.' || ch == '!' || ch == '?' || ch == '\n' || ch == ':' || ch == ';' || ch == '(') break;
      if (ch == ',' || ch == '/' || ch == '&') {
        flush();
        word = ch;
        flush();
      } else if (std::isspace(static_cast<unsigned char>(ch)) || ch == '"') {
        flush();
      } else {
        word += ch;
      }
    }
    flush();
  }
  // Skips lead-ins and stray joiners: in "Please handle all billing" the subject starts at
  // "billing".
  size_t at = 0;
  while (at < keys.size() && (isLeadIn(keys[at]) || joinsItems(keys[at]))) ++at;
  // The subject runs to the first word that says whom from or how.
  std::string lastGeneric;
  auto subject = [&](size_t from) {
    size_t end = from;
    while (end < keys.size() && !endsSubject(keys[end]) && !leadsToTopic(keys[end])) ++end;
    return end;
  };
  size_t end = subject(at);
  // "Customer support inquiries about orders": what stands before the kind of message is the subject;
  // "patients' questions about billing": with only who asks before it, what follows "about" is.
  auto meaningful = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
      if (!isGeneric(keys[i]) && !isAudience(keys[i]) && !isLeadIn(keys[i]) && !joinsItems(keys[i])) return true;
    return false;
  };
  // The last message-kind word is the fallback name when no item survives: "Answer questions"
  // keeps no item and becomes "Questions".
  for (size_t i = at; i < end; ++i)
    if (isGeneric(keys[i])) lastGeneric = words[i];
  if (!meaningful(at, end)) {
    size_t topic = end;
    // Only "about"-style words lead to the topic here; "for" and "with" are passed over.
    while (topic < keys.size() && !(leadsToTopic(keys[topic]) && keys[topic] != "for" && keys[topic] != "with"))
      ++topic;
    if (topic < keys.size()) {
      at = topic + 1;
      while (at < keys.size() && isLeadIn(keys[at])) ++at;
      end = subject(at);
    }
  }
  // The subject as a list: "billing, refunds and more" keeps "Billing and refunds".
  std::vector<std::vector<std::string>> items(1), itemKeys(1);
  for (size_t i = at; i < end; ++i) {
    if (joinsItems(keys[i])) {
      items.emplace_back();
      itemKeys.emplace_back();
      continue;
    }
    // Articles and possessives are skipped at an item's start. An audience word is skipped too
    // unless the item ends after it: "customers' orders" keeps "orders".
    if (itemKeys.back().empty() && isOneOf(keys[i], {"the", "a", "an", "our", "your", "their", "my", "its"})) continue;
    if (itemKeys.back().empty() && isAudience(keys[i]) && i + 1 < end && !joinsItems(keys[i + 1])) continue;
    items.back().push_back(words[i]);
    itemKeys.back().push_back(keys[i]);
  }
  std::vector<std::string> kept;
  for (size_t i = 0; i < items.size() && kept.size() < kMaxItems; ++i) {
    auto item = items[i];
    auto itemKey = itemKeys[i];
    // "insurance claims", "customer support inquiries": the kind of message goes, the subject stays.
    while (item.size() > 1 && isGeneric(itemKey.back())) {
      item.pop_back();
      itemKey.pop_back();
    }
    // Items left empty, filler, or only a message kind are dropped before they count toward the
    // three.
    if (emptyItem(item, itemKey) || (item.size() == 1 && isGeneric(itemKey[0]))) continue;
    std::string text;
    for (auto& w : item) text += (text.empty() ? "" : " ") + w;
    kept.push_back(text);
  }
  auto joined = [&](size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += (i == 0 ? "" : i + 1 == n ? " and " : ", ") + kept[i];
    return out;
  };
  size_t n = kept.size();
  while (n > 1 && joined(n).size() > kMaxChars) --n;
  std::string name = n ? joined(n) : lastGeneric;
  // A name still too long, a single item or the fallback, is cut at 40 bytes. The cut moves back
  // off UTF-8 continuation bytes, then back to the last space.
  if (name.size() > kMaxChars) {
    size_t cut = kMaxChars;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    name.resize(cut);
    if (auto space = name.rfind(' '); space != std::string::npos && space > 0) name.resize(space);
  }
  while (!name.empty() && std::string_view(",;:-'").find(name.back()) != std::string_view::npos) name.pop_back();
  // Reached when nothing survives, such as an empty purpose or one made only of lead-ins.
  if (name.empty()) return "New Inbox";
  // Only the first byte is uppercased, so a name starting with a non-ASCII letter stays as it is.
  name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return name;
}

// Owners may grant any role, admins any role but owner, and every other actor role none.
bool mayGrant(std::string_view actorRole, std::string_view role) {
  if (actorRole == "owner") return true;
  return actorRole == "admin" && role != "owner";
}

}  // namespace tsr::inboxes
