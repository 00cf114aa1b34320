/*
 * Turns a conversation's messages into at most one pending task suggestion and writes it.
 * proposeFor is the pure rule over messages already sorted oldest first. proposeSuggestions reads
 * the workspace's newest conversations, builds and sorts each one's messages, and asks proposeFor.
 * It filters each proposal through mayPropose and writes the accepted ones with write, all in one
 * shared transaction. simulateSuggestion calls proposeSuggestions for a single result and, when
 * the rule yields nothing, writes a fallback suggestion under a source of its own.
 */
#include "tasks/suggestions.hpp"

#include <algorithm>

#include "api/rows.hpp"
#include "core/clock.hpp"
#include "core/ids.hpp"

namespace json = boost::json;

namespace tsr::tasks {

namespace {

// One day in milliseconds, 86 400 000, used to turn an elapsed time into whole days.
constexpr int64_t kDayMs = 24LL * 3600 * 1000;
// Inclusive bounds of the check-in rule. Days are counted by truncation, so 2.9 days of silence
// gives 2 and is too early, while 30.9 days gives 30 and still qualifies.
constexpr int64_t kQuietFromDays = 3, kQuietToDays = 30;
// How many of the latest conversations a run reads.
constexpr int64_t kConversationsRead = 200;

// A substring test on the lowercased text, so the words must be given in lower case, and "price"
// also hits inside "prices".
bool mentions(const std::string& text, std::initializer_list<const char*> words) {
  std::string lower = lowercase(text);
  return std::any_of(words.begin(), words.end(), [&](const char* w) { return lower.find(w) != std::string::npos; });
}

std::string quoted(const std::string& preview) { return "\u201c" + preview + "\u201d"; }

// One conversation to examine and the contact it belongs to.
struct Source {
  std::string conversationId, contactId;
};

// Whether the conversation may have a suggestion for a message of this moment.
bool mayPropose(api::App& app, const std::string& ws, const std::string& conversationId, int64_t basisMs) {
  // A conversation is blocked by any live suggestion of it that is still pending, or that was
  // created at or after the moment of the message now answered. Example: a suggestion for a 10:00
  // message is created at 10:05 and dismissed. A rerun for the same message finds 10:05 ≥ 10:00
  // and stays quiet, but a new message at 11:00 is later than 10:05 and may get a suggestion. The
  // instants are compared as ISO text.
  auto& st = app.db.prepare(
      "SELECT 1 FROM task_suggestions WHERE \"workspaceId\" = ? AND \"sourceType\" = 'conversation' AND "
      "\"sourceId\" = ? AND \"deletedAt\" IS NULL AND (\"status\" = 'pending' OR \"createdAt\" >= ?) LIMIT 1");
  st.bindAll(ws, conversationId, isoFromMs(basisMs));
  bool taken = st.step();
  // Reset after a single step so the prepared statement can be bound again by the next call.
  st.reset();
  return !taken;
}

json::object write(api::App& app, store::Db::Tx& tx, const std::string& ws, const std::string& contactId,
                   const Proposal& p, const std::string& sourceType, const std::string& sourceId) {
  // Written as the system actor, with no workspace user behind it; every new suggestion starts
  // pending.
  store::Actor system{ws, std::nullopt};
  return app.records.insert(tx, system, "taskSuggestion",
                            {{"contactId", contactId},
                             {"title", p.title},
                             {"reasoning", p.reasoning},
                             {"confidence", p.confidence},
                             {"dueDateHint", p.dueDateHint},
                             {"sourceType", sourceType},
                             {"sourceId", sourceId},
                             {"status", "pending"}});
}

std::string firstNameOf(api::App& app, const std::string& ws, const std::string& contactId) {
  // A missing contact gives an empty name, which callers turn into "this contact".
  auto contact = app.records.get(ws, "contact", contactId);
  return contact ? api::text(*contact, "firstName") : std::string();
}

}  // namespace

std::optional<Proposal> proposeFor(const std::string& firstName, const std::vector<MessageFact>& messages,
                                   int64_t nowMs) {
  const std::string who = firstName.empty() ? "this contact" : firstName;
  // Ends as the latest contact message, since the list is oldest first. Our later replies do not
  // clear it, so the quote and call rules still fire after we have answered.
  const MessageFact* theirs = nullptr;
  for (auto& m : messages)
    if (m.role == "contact") theirs = &m;
  // Quote words are tested before call words, so a message asking for both gets the quote task;
  // its basis is the contact message it answers.
  if (theirs && mentions(theirs->preview, {"quote", "price", "pricing", "how much", "cost", "estimate"}))
    return Proposal{"Send " + who + " a quote", who + " asked about prices: " + quoted(theirs->preview), "today",
                    "high", theirs->atMs};
  if (theirs && mentions(theirs->preview, {"call me", "call back", "callback", "give me a call", "ring me"}))
    return Proposal{"Call " + who + " back", who + " asked to be called: " + quoted(theirs->preview), "today", "high",
                    theirs->atMs};
  // The check-in rule needs our message to be the last one; an empty conversation, or one ending
  // with the contact, gets nothing.
  if (messages.empty() || messages.back().role == "contact") return std::nullopt;
  const MessageFact& ours = messages.back();
  // Days since our last message, truncated: 3 days and 23 hours counts as 3.
  int64_t days = (nowMs - ours.atMs) / kDayMs;
  if (days < kQuietFromDays || days > kQuietToDays) return std::nullopt;
  return Proposal{"Check in with " + who,
                  "No reply from " + who + " for " + std::to_string(days) + " days since our last message.",
                  "this_week", "medium", ours.atMs};
}

std::vector<json::object> proposeSuggestions(api::App& app, const std::string& ws, const std::string& contactId,
                                             int64_t nowMs, size_t max) {
  std::vector<Source> sources;
  // Up to kConversationsRead conversations that have a contact, newest activity first with id as
  // tie-break. Binding an empty contactId makes the "? = ''" test true, so every contact's
  // conversations come back.
  auto& st = app.db.prepare(
      "SELECT \"id\", \"contactId\" FROM conversations WHERE \"workspaceId\" = ? AND \"deletedAt\" IS NULL AND "
      "\"contactId\" IS NOT NULL AND (? = '' OR \"contactId\" = ?) ORDER BY \"lastMessageAt\" DESC, \"id\" LIMIT ?");
  st.bindAll(ws, contactId, contactId, kConversationsRead);
  while (st.step()) sources.push_back({st.getText(0), st.getText(1)});
  st.reset();

  std::vector<json::object> made;
  // A max of zero returns before any transaction is opened, though the conversations have already
  // been read.
  if (max == 0) return made;
  // One transaction holds every write of the run; nothing is stored unless the commit below is
  // reached.
  store::Db::Tx tx(app.db);
  for (auto& source : sources) {
    // Skips a conversation whose contact api::live does not accept.
    if (!api::live(app.records.get(ws, "contact", source.contactId))) continue;
    std::vector<MessageFact> messages;
    // A message time that does not parse counts as 0, which sorts it first.
    for (auto& m : app.records.list(ws, "conversationMessage", "conversationId", source.conversationId))
      messages.push_back(
          {api::text(m, "role"), api::text(m, "preview"), msFromIso(api::text(m, "messageAt")).value_or(0)});
    // The stable sort keeps the stored order among messages of the same millisecond, so "latest"
    // is decided the same way on every run.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const MessageFact& a, const MessageFact& b) { return a.atMs < b.atMs; });
    auto proposal = proposeFor(firstNameOf(app, ws, source.contactId), messages, nowMs);
    if (!proposal || !mayPropose(app, ws, source.conversationId, proposal->basisMs)) continue;
    made.push_back(write(app, tx, ws, source.contactId, *proposal, "conversation", source.conversationId));
    // Stops once max suggestions are written; with max 1, only the first qualifying conversation
    // in newest-first order is used.
    if (made.size() >= max) break;
  }
  tx.commit();
  return made;
}

json::object simulateSuggestion(api::App& app, const std::string& ws, const std::string& contactId) {
  // An unknown contact is a 404 only when one was named; an empty id means the whole workspace.
  if (!contactId.empty() && !api::live(app.records.get(ws, "contact", contactId)))
    throw ApiError(404, "Contact not found");
  auto made = proposeSuggestions(app, ws, contactId, nowMs(), 1);
  if (made.empty()) {
    std::string contact = contactId;
    if (contact.empty()) {
      // The most recently added named contact.
      auto& st = app.db.prepare(
          "SELECT \"id\" FROM contacts WHERE \"workspaceId\" = ? AND \"deletedAt\" IS NULL AND "
          "COALESCE(\"firstName\", '') <> '' ORDER BY \"createdAt\" DESC, \"id\" LIMIT 1");
      st.bindAll(ws);
      // With no contact named, the fallback goes to the newest contact with a non-empty first
      // name; a workspace without one gets 409.
      if (st.step()) contact = st.getText(0);
      st.reset();
      if (contact.empty()) throw ApiError(409, "The workspace has no named contact to suggest a task for");
    }
    std::string first = firstNameOf(app, ws, contact);
    std::string who = first.empty() ? "this contact" : first;
    // Due tomorrow at medium confidence, with now as its basis.
    Proposal p{"Follow up with " + who, who + " has not heard from us in a while.", "tomorrow", "medium", nowMs()};
    store::Db::Tx tx(app.db);
    // Each simulated suggestion is its own source, so several may wait for one contact.
    made.push_back(write(app, tx, ws, contact, p, "simulation", newId("sim")));
    tx.commit();
  }
  // Either the rule's suggestion or the fallback; the answer carries only its id and contactId.
  auto& s = made.front();
  return {{"kind", "task_suggestion"}, {"taskSuggestionId", s.at("id")}, {"contactId", s.at("contactId")}};
}

}  // namespace tsr::tasks
