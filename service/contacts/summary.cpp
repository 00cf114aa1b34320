/*
 * Builds and stores a contact's Markdown summary. gatherFacts collects properties, recent
 * messages, notes, opportunities and open tasks. composeSummary renders them, clipping and
 * escaping each piece of user text. requestSummary marks the contact "queued" and schedules
 * writeSummary, which stores the text and returns the status to "idle". The "queued" status is the
 * shared state: a second request while queued does nothing, and writeSummary acts only on a queued
 * contact. This makes repeated scheduling, as from resumeQueuedSummaries, harmless.
 */
#include "contacts/summary.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "core/clock.hpp"
#include "core/json_util.hpp"
#include "facets/types.hpp"
#include "facets/values.hpp"

namespace json = boost::json;

namespace tsr::contacts {

namespace {

constexpr size_t kMessages = 5;
constexpr size_t kNotes = 3;
constexpr size_t kListed = 5;  // opportunities and tasks named before "and N more"
constexpr size_t kShortText = 200;
constexpr size_t kNoteText = 300;

std::string text(const json::object& o, std::string_view key) {
  auto* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

bool live(const std::optional<json::object>& row) { return row && row->at("deletedAt").is_null(); }

// At most `limit` characters, cut at a character boundary, with "…" when cut.
std::string clip(std::string_view s, size_t limit) {
  // Continuation bytes (10xxxxxx) are skipped, so only lead bytes are counted as characters.
  size_t chars = 0, i = 0;
  for (; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    // Stops at the lead byte of character limit+1. "abc" with limit 2 stops at i = 2 and gives
    // "ab…".
    if (chars++ == limit) break;
  }
  if (i >= s.size()) return std::string(s);
  std::string out(s.substr(0, i));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out + "…";
}

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "Dec 15, 2026" from "2026-12-15" or an ISO instant (its UTC day); the text itself otherwise.
std::string shortDate(std::string_view iso) {
  int y = 0, m = 0, d = 0;
  std::string s(iso.substr(0, 10));
  // Only the first ten characters are read and only the month is range-checked; text that fails
  // keeps its original form.
  if (std::sscanf(s.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3 || m < 1 || m > 12) return std::string(iso);
  return std::string(kMonths[m - 1]) + " " + std::to_string(d) + ", " + std::to_string(y);
}

std::string plainNumber(double n) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", n);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

std::string money(double amount, const std::string& code) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", std::fabs(amount));
  std::string digits = buf, whole = digits.substr(0, digits.find('.')), grouped;
  for (size_t i = 0; i < whole.size(); ++i) {
    // Inserts a comma before each remaining group of three; 1234567.891 becomes "$1,234,567.89".
    if (i && (whole.size() - i) % 3 == 0) grouped += ',';
    grouped += whole[i];
  }
  // The sign goes before the symbol ("-CA$5.00"); any code but CAD shows as "$".
  return std::string(amount < 0 ? "-" : "") + (code == "CAD" ? "CA$" : "$") + grouped + digits.substr(whole.size());
}

std::string optionLabel(const json::object& def, std::string_view value) {
  auto* config = def.if_contains("configJson");
  if (config && config->is_object())
    if (auto* options = config->as_object().if_contains("options"); options && options->is_array())
      for (auto& o : options->as_array())
        if (o.is_object() && text(o.as_object(), "value") == value) return text(o.as_object(), "label");
  // An unknown value, or a definition without options, shows the stored value itself.
  return std::string(value);
}

std::string contactName(const json::object& c) {
  std::string name = trim(text(c, "firstName"));
  std::string last = trim(text(c, "lastName"));
  // Names fall back to e-mail, then phone; all empty gives "".
  if (!last.empty()) name += (name.empty() ? "" : " ") + last;
  if (name.empty()) name = trim(text(c, "email"));
  if (name.empty()) name = trim(text(c, "phoneNumber"));
  return name;
}

std::string referenceName(store::Records& records, const std::string& ws, std::string_view related,
                          const std::string& id) {
  if (related == "workspace_user") {
    auto u = records.get(ws, "workspaceUser", id);
    // A missing or deleted record shows its raw id.
    return live(u) ? text(*u, "displayName") : id;
  }
  if (related == "contact") {
    auto c = records.get(ws, "contact", id);
    return live(c) ? contactName(*c) : id;
  }
  // Any relation other than workspace_user and contact is looked up as an opportunity.
  auto o = records.get(ws, "opportunity", id);
  return live(o) ? text(*o, "name") : id;
}

// A stored value as a reader would say it; "" when there is nothing to say.
std::string valueText(store::Records& records, const std::string& ws, const json::object& def,
                      const json::object& value) {
  std::string type = text(def, "dataType");
  // The value field is chosen by the definition through facets::valueKeyOf.
  const json::value& v = value.at(facets::valueKeyOf(def));
  if (v.is_null()) return "";
  if (type == "boolean") return v.is_bool() && v.as_bool() ? "Yes" : "No";
  if (type == "number" && v.is_number()) return plainNumber(v.to_number<double>());
  if (type == "currency" && v.is_number()) {
    auto* config = def.if_contains("configJson");
    std::string code = config && config->is_object() ? text(config->as_object(), "currencyCode") : "";
    return money(v.to_number<double>(), code);
  }
  if (type == "date" && v.is_string()) return shortDate(v.as_string());
  if (type == "datetime" && v.is_string()) return shortDate(v.as_string());
  // Times of day are stored as "1970-01-01THH:mm…".
  if (type == "time" && v.is_string() && v.as_string().size() >= 16)
    return std::string(v.as_string().subview().substr(11, 5));
  if (type == "single_select" && v.is_string()) return optionLabel(def, v.as_string());
  // Types not handled above, and select or reference types, fall through to a list joined by ", ".
  std::vector<std::string> parts;
  if (v.is_array())
    for (auto& e : v.as_array())
      if (e.is_string()) parts.emplace_back(e.as_string());
  if (v.is_string()) parts.emplace_back(v.as_string());
  if (type == "multi_select")
    for (auto& p : parts) p = optionLabel(def, p);
  if (type == "reference") {
    auto* config = def.if_contains("configJson");
    std::string related = config && config->is_object() ? text(config->as_object(), "relatedTargetObjectType") : "";
    for (auto& p : parts) p = referenceName(records, ws, related, p);
  }
  std::string out;
  for (auto& p : parts) out += (out.empty() ? "" : ", ") + p;
  return out;
}

void section(std::string& out, const char* heading, const std::vector<std::string>& lines, size_t total) {
  if (lines.empty()) return;
  out += std::string("\n**") + heading + "**\n\n";
  for (auto& l : lines) out += "- " + l + "\n";
  // Only when `total` exceeds the lines shown; callers passing lines.size() never get the "more"
  // line.
  if (total > lines.size()) out += "- and " + std::to_string(total - lines.size()) + " more\n";
}

const char* channelName(const std::string& channel) {
  if (channel == "call") return "Call";
  if (channel == "sms") return "Text";
  if (channel == "email") return "E-mail";
  return "Message";
}

}  // namespace

std::string escapeMarkdown(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char ch = in[i];
    if (ch == '\r' || ch == '\n' || ch == '\t') {
      // Each run of line breaks and tabs becomes one space, and none is added at the start or
      // after a space; "a\n\nb" gives "a b".
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    // Characters that open emphasis, code, links, images, HTML, strikethrough and tables.
    static constexpr std::string_view kSpecial = "\\`*_[]<>~|!";
    if (kSpecial.find(ch) != std::string_view::npos) out += '\\';
    // "&amp;" and "&#60;" would be read as the characters they name.
    else if (ch == '&' && i + 1 < in.size() &&
             (std::isalpha(static_cast<unsigned char>(in[i + 1])) || in[i + 1] == '#'))
      out += '\\';
    out += ch;
  }
  return out;
}

ContactFacts gatherFacts(store::Records& records, const std::string& ws, const json::object& contact) {
  ContactFacts f;
  std::string id = text(contact, "id");
  f.name = contactName(contact);
  if (auto at = text(contact, "lastInteractionAt"); !at.empty()) f.lastInteractionAt = at;

  std::map<std::string, json::object> valueByDefinition;
  for (auto& v : facets::recordFacetValues(records, ws, "contact", contact))
    valueByDefinition[text(v.as_object(), "facetDefinitionId")] = v.as_object();
  for (auto& def : records.list(ws, "facetDefinition", "targetObjectType", std::string("contact"))) {
    std::string key = text(def, "key");
    // The name heads the summary, and the last interaction closes it.
    if (key == "first_name" || key == "last_name" || key == "last_interaction") continue;
    // Archived definitions and definitions without a value are left out; blank rendered text is
    // dropped as well.
    if (text(def, "status") == "archived") continue;
    auto it = valueByDefinition.find(text(def, "id"));
    if (it == valueByDefinition.end()) continue;
    std::string shown = trim(valueText(records, ws, def, it->second));
    if (!shown.empty()) f.properties.emplace_back(facets::labelOf(def), shown);
  }

  // Messages from every conversation of the contact are pooled before sorting.
  for (auto& conv : records.list(ws, "conversation", "contactId", id))
    for (auto& m : records.list(ws, "conversationMessage", "conversationId", text(conv, "id")))
      f.messages.push_back(
          {text(m, "messageAt"), text(m, "channelType"), text(m, "role") == "contact", trim(text(m, "preview"))});
  std::stable_sort(f.messages.begin(), f.messages.end(),
                   [](auto& a, auto& b) { return msFromIso(a.at).value_or(0) > msFromIso(b.at).value_or(0); });
  if (f.messages.size() > kMessages) f.messages.resize(kMessages);

  std::vector<std::pair<int64_t, std::string>> notes;
  // Notes are reached through audit activity on this contact that carries a noteId, and are timed
  // by occurredAt.
  for (auto& a : records.list(ws, "auditActivity", "entityId", id)) {
    if (text(a, "entityType") != "contact" || text(a, "noteId").empty()) continue;
    auto note = records.get(ws, "note", text(a, "noteId"));
    if (live(note)) notes.emplace_back(msFromIso(text(a, "occurredAt")).value_or(0), trim(text(*note, "content")));
  }
  std::stable_sort(notes.begin(), notes.end(), [](auto& a, auto& b) { return a.first > b.first; });
  for (auto& [at, content] : notes)
    if (f.notes.size() < kNotes && !content.empty()) f.notes.push_back(content);

  for (auto& o : records.list(ws, "opportunity", "contactId", id)) {
    auto stage = records.get(ws, "opportunityStage", text(o, "opportunityStageId"));
    f.opportunities.push_back({text(o, "name"), live(stage) ? text(*stage, "name") : ""});
  }
  for (auto& t : records.list(ws, "task", "linkedContactId", id))
    if (text(t, "status") != "completed") f.openTasks.push_back(text(t, "title"));
  return f;
}

std::string composeSummary(const ContactFacts& f) {
  // Every piece of user text is clipped before escaping, so the escapes never count against the
  // limit.
  auto esc = [](std::string_view s, size_t limit = kShortText) { return escapeMarkdown(clip(s, limit)); };
  std::string out = "**" + (f.name.empty() ? std::string("Unnamed contact") : esc(f.name)) + "**\n";
  if (!f.properties.empty()) {
    out += "\n";
    for (auto& [label, value] : f.properties) out += "- " + esc(label) + ": " + esc(value) + "\n";
  }

  std::vector<std::string> lines;
  for (auto& m : f.messages) {
    std::string line =
        shortDate(m.at) + " · " + channelName(m.channel) + (m.fromContact ? " from" : " to") + " the contact";
    if (!m.text.empty()) line += ": " + esc(m.text);
    lines.push_back(std::move(line));
  }
  // Messages and notes were already capped in gatherFacts, so they never get an "and N more" line.
  section(out, "Recent messages", lines, lines.size());

  lines.clear();
  for (auto& n : f.notes) lines.push_back(esc(n, kNoteText));
  section(out, "Notes", lines, lines.size());

  lines.clear();
  for (size_t i = 0; i < f.opportunities.size() && i < kListed; ++i) {
    auto& o = f.opportunities[i];
    lines.push_back((o.name.empty() ? std::string("Untitled opportunity") : esc(o.name)) +
                    (o.stage.empty() ? "" : " (" + esc(o.stage) + ")"));
  }
  // Lists the first five opportunities and tasks, then "and N more" for the rest.
  section(out, "Opportunities", lines, f.opportunities.size());

  lines.clear();
  for (size_t i = 0; i < f.openTasks.size() && i < kListed; ++i) lines.push_back(esc(f.openTasks[i]));
  section(out, "Open tasks", lines, f.openTasks.size());

  // The last interaction line is still added after this empty-state line when the contact has one.
  if (f.messages.empty() && f.notes.empty() && f.opportunities.empty() && f.openTasks.empty())
    out += "\nNo conversations, notes, opportunities or open tasks yet.\n";
  if (f.lastInteractionAt) out += "\nLast interaction on " + shortDate(*f.lastInteractionAt) + ".\n";
  return out;
}

void requestSummary(store::Db& db, store::Records& records, DeferredWork& later, const store::Actor& actor,
                    const std::string& contactId) {
  const std::string& ws = actor.workspaceId;
  auto contact = facets::requireRecord(records, ws, {"contact", contactId});
  // One summary on its way is enough: asking again before it is written changes nothing.
  if (text(contact, "contactAgentStatus") == "queued") return;
  store::Db::Tx tx(db);
  records.update(tx, actor, "contact", contactId, json::object{{"contactAgentStatus", "queued"}});
  tx.commit();
  // The task holds `db` and `records` by reference, so both must outlive the delay; ws and
  // contactId are copied.
  later.after(kSummaryDelay, "summary of " + contactId,
              [&db, &records, ws, contactId] { writeSummary(db, records, ws, contactId); });
}

bool writeSummary(store::Db& db, store::Records& records, const std::string& ws, const std::string& contactId) {
  auto contact = records.get(ws, "contact", contactId);
  // False when the contact was deleted or is no longer queued, such as a duplicate task after the
  // first one ran.
  if (!live(contact) || text(*contact, "contactAgentStatus") != "queued") return false;
  // The summary is the service's own work, not any member's.
  store::Actor service{ws, std::nullopt};
  json::object fields{{"contactAgentStatus", "idle"}, {"contactAgentLastRunAt", isoNow()}};
  try {
    fields["aiSummary"] = composeSummary(gatherFacts(records, ws, *contact));
  } catch (...) {
    // Not left "queued", or no later request would be taken.
    store::Db::Tx tx(db);
    // After a failure only the status is reset to "idle"; aiSummary and the last-run time keep
    // their old values.
    fields.erase("contactAgentLastRunAt");
    records.update(tx, service, "contact", contactId, fields);
    tx.commit();
    throw;
  }
  store::Db::Tx tx(db);
  records.update(tx, service, "contact", contactId, fields);
  tx.commit();
  return true;
}

void resumeQueuedSummaries(store::Db& db, store::Records& records, DeferredWork& later,
                           const std::vector<std::string>& workspaceIds) {
  // Reschedules every contact still marked queued in the listed workspaces; writeSummary's queued
  // check keeps duplicate tasks from writing twice.
  for (auto& ws : workspaceIds)
    for (auto& c : records.list(ws, "contact", "contactAgentStatus", std::string("queued"))) {
      std::string id = text(c, "id");
      later.after(kSummaryDelay, "summary of " + id, [&db, &records, ws, id] { writeSummary(db, records, ws, id); });
    }
}

}  // namespace tsr::contacts
