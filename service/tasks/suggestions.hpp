#pragma once
// The agent stand-in's task suggestions. It reads a conversation's messages and
// proposes at most one task for it, by this rule (first match wins):
//
//   1. The contact's latest message asks about a price or a quote ("quote",
//      "price", "pricing", "how much", "cost", "estimate"): "Send <first> a quote",
//      due today, confidence high.
//   2. Otherwise it asks to be called ("call me", "call back", "callback",
//      "give me a call", "ring me"): "Call <first> back", due today, confidence high.
//   3. Otherwise, when the conversation's last message is ours and the contact
//      has not answered for 3 to 30 days: "Check in with <first>", due this
//      week, confidence medium.
//
// Words are matched case-insensitively on the message's preview. A conversation
// is a suggestion's source (sourceType "conversation"): it gets no new one while
// one of it is pending, nor for a message that an earlier suggestion of it
// already answered (so a dismissed suggestion is not proposed again).
#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/app.hpp"

namespace tsr::tasks {

struct MessageFact {
  std::string role;  // "contact" for the contact's own; anything else is ours
  std::string preview;
  int64_t atMs = 0;
};

struct Proposal {
  std::string title, reasoning, dueDateHint, confidence;
  int64_t basisMs = 0;  // the message it answers
};

// The rule above over a conversation's messages, oldest first.
std::optional<Proposal> proposeFor(const std::string& firstName, const std::vector<MessageFact>& messages,
                                   int64_t nowMs);

// Runs the rule over the workspace's most recent conversations (only the
// contact's, when given) and writes up to `max` new pending suggestions in one
// transaction; answers them.
std::vector<boost::json::object> proposeSuggestions(api::App& app, const std::string& workspaceId,
                                                    const std::string& contactId, int64_t nowMs, size_t max);

// For tests and demos: the rule's suggestion when it has one for the contact (or
// the workspace), else a plain "Follow up with <first>" of its own source.
boost::json::object simulateSuggestion(api::App& app, const std::string& workspaceId, const std::string& contactId);

}  // namespace tsr::tasks
