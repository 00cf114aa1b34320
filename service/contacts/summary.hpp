#pragma once
// A contact's summary, the service's stand-in for the AI that writes one: it is
// asked for, queued, and written a moment later from the contact's own records
// (its fields, conversations, notes, opportunities and open tasks) through the
// write path, so it reaches every window like any other change.
#include <boost/json.hpp>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/deferred.hpp"
#include "store/records.hpp"

namespace tsr::contacts {

// How long a queued summary waits before it is written.
inline constexpr std::chrono::milliseconds kSummaryDelay{1500};

// What a summary is written from, read out of the contact's records.
struct ContactFacts {
  std::string name;  // first and last name, else e-mail, else phone; may be empty
  std::vector<std::pair<std::string, std::string>> properties;  // label, value as text; in field order
  struct Message {
    std::string at;       // ISO instant
    std::string channel;  // call, sms, email
    bool fromContact = false;
    std::string text;
  };
  std::vector<Message> messages;   // newest first
  std::vector<std::string> notes;  // newest first
  struct Deal {
    std::string name, stage;
  };
  std::vector<Deal> opportunities;
  std::vector<std::string> openTasks;
  std::optional<std::string> lastInteractionAt;
};

// Reads the facts of a live contact row. Keeps the newest few messages and notes.
ContactFacts gatherFacts(store::Records& records, const std::string& workspaceId, const boost::json::object& contact);

// The summary in Markdown. Every text that came from a user or a customer is
// escaped, so it reads as typed and never becomes a link, heading or markup.
std::string composeSummary(const ContactFacts& facts);

// Backslash-escapes Markdown's punctuation and folds line breaks into spaces.
std::string escapeMarkdown(std::string_view text);

// Marks the contact "queued" and hands its summary to `later`; a contact that is
// already queued is left as it is. Throws ApiError(404) for a missing contact.
void requestSummary(store::Db& db, store::Records& records, DeferredWork& later, const store::Actor& actor,
                    const std::string& contactId);

// Writes the summary of a queued contact now (what the queued task runs); a
// contact deleted or no longer queued in the meantime is left alone. Answers
// whether it wrote.
bool writeSummary(store::Db& db, store::Records& records, const std::string& workspaceId, const std::string& contactId);

// Queues again the summaries that were waiting when the service last stopped.
void resumeQueuedSummaries(store::Db& db, store::Records& records, DeferredWork& later,
                           const std::vector<std::string>& workspaceIds);

}  // namespace tsr::contacts
