#pragma once
// Shared steps of the demo seed and simulated activity: each writes records
// through the one write path and answers the ids it wrote.
#include <boost/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "api/app.hpp"

namespace tsr::demo {

constexpr int64_t kDay = 24LL * 3600 * 1000;
// How long before seeding the demo workspace was set up; its contacts arrived since.
constexpr int64_t kFoundedDaysAgo = 180;

struct Writer {
  api::App& app;
  store::Db::Tx& tx;
  store::Actor actor;
  boost::json::array written;  // {table, id} of every write

  std::string put(std::string_view entity, boost::json::object fields);
  void change(std::string_view entity, const std::string& id, boost::json::object fields);
  std::string firstId(std::string_view entity, const std::string& column = {}, const std::string& value = {});
};

struct Caller {
  std::string firstName, lastName, phone, email;
};

// What the stand-in for the agent does once a contact has written or called.
enum class Outcome {
  Auto,         // the inbox's rules and the roll decide: the agent may answer, finish or hand off
  Respond,      // the agent answers and the conversation stays open
  Complete,     // the agent answers and completes the conversation
  HandOff,      // the agent hands the conversation to an inbox member by the inbox's strategy
  Unsubscribe,  // the contact asked to hear no more
};
// "auto", "respond", "complete", "handoff", "unsubscribe"; ApiError(400) otherwise.
Outcome outcomeNamed(const std::string& name);

struct AgentTurn {
  Outcome outcome = Outcome::Auto;
  int roll = 0;  // 0-99: the share of traffic it falls in, and what Auto picks
  std::string sentiment = "neutral";
  bool announce = true;  // tell the workspace's people about the new conversation
  // From the contact's message to the agent's answer; the decision falls at a quarter
  // of it, and completing or handing off a tenth after the answer.
  int64_t replyDelayMs = 20000;
};

// The workspace's first live inbox with an active receiver for the channel
// ("call", "sms" or "email"), or the given one when it has such a receiver.
// ApiError(409) when there is none.
struct InboxLine {
  std::string inboxId;
  std::string address;  // the inbox's number or e-mail address
};
// With `pick` (no inbox given), the pick-th of them, counted round.
InboxLine inboxFor(Writer& w, const std::string& channel, const std::string& inboxId = {}, int pick = 0);

// A contact found by phone or e-mail, or created.
std::string contactFor(Writer& w, const Caller& c, const std::string& ownerWu);
// The contact as the book holds it: its name, number and address, with the given
// caller's details only where the record has none.
Caller callerOf(Writer& w, const std::string& contactId, const Caller& given = {});
// The words with "{first}" filled in with the contact's first name (left out when unknown).
std::string personal(std::string words, const Caller& c);

// The steps below write each record at its moment in the story (`atMs` and the
// times that follow from it), and speak of the contact as its record names it:
// the caller given only finds the contact, or makes it when the book has none.
// Their words may hold "{first}" (see `personal`).
//
// An inbound call answered by the agent. With a recording of the build's
// catalogue, the call gets its audio, duration and transcript; otherwise the
// transcript given here.
boost::json::object inboundCall(Writer& w, const Caller& c, const std::string& inboxId, int64_t atMs,
                                const std::vector<std::pair<std::string, std::string>>& transcript,
                                const std::string& recording = {}, const AgentTurn& turn = {});
// A text from the contact; the agent's reply when it answers (an empty reply: none),
// and, when given, the contact's answer to that a little later.
boost::json::object inboundSms(Writer& w, const Caller& c, const std::string& inboxId, int64_t atMs,
                               const std::string& text, const std::string& reply, const AgentTurn& turn = {},
                               const std::string& followUp = {});
// An e-mail from the contact; the agent's reply when it answers, and the contact's
// answer to it (which quotes the reply below its own text) when given.
boost::json::object inboundEmail(Writer& w, const Caller& c, const std::string& inboxId, int64_t atMs,
                                 const std::string& subject, const std::string& body, const std::string& reply = {},
                                 const AgentTurn& turn = {}, const std::string& followUp = {});
// A pending proposal of the AI for a contact's field: its "Type" becomes customer.
std::string facetSuggestion(Writer& w, const std::string& contactId, const std::string& why);
boost::json::object aiSuggestion(Writer& w, const std::string& contactId, const std::string& title,
                                 const std::string& reasoning);

}  // namespace tsr::demo
