// Conversations in bulk for load tests (--dev only): many conversations of an
// inbox, each with its contact and a few text messages, plus one long
// conversation whose texts carry their SMS records, all through the write path.
#include "core/clock.hpp"
#include "demo/activity.hpp"
#include "demo/demo.hpp"

namespace json = boost::json;

namespace tsr::demo {

// Looks the inbox up in workspace `ws` and answers 404 when it is absent; every contact,
// conversation, message and SMS record that follows goes into the one transaction `tx`, which is
// committed only after the last insert. The conversations use the inbox's agent.
json::object seedLoad(api::App& app, const std::string& ws, const std::string& inboxId, int64_t conversations,
                      int64_t messages, int64_t longMessages) {
  auto inbox = app.records.get(ws, "inbox", inboxId);
  if (!inbox) throw ApiError(404, "Unknown inbox");
  std::string agent(inbox->at("agentId").as_string());
  store::Db::Tx tx(app.db);
  Writer w{app, tx, {ws, std::nullopt}, {}};
  // The bulk history starts thirty days before now, so later conversations are still dated in the
  // past.
  int64_t start = nowMs() - 30LL * 24 * 3600 * 1000;
  // Messages are shared out by integer division with a floor of one, and zero conversations give
  // zero instead of dividing by zero. For example, 1000 messages over 300 conversations give 3
  // each (900 written), and 2 messages over 5 conversations give 1 each (5 written).
  int64_t perConversation = conversations ? std::max<int64_t>(1, messages / conversations) : 0;
  static const char* kSentiments[] = {"positive", "neutral", "negative"};
  static const char* kStatuses[] = {"active", "completed", "handed_off"};
  auto conversation = [&](int64_t i, int64_t count, bool withRecords) {
    std::string contact = app.records
                              .insert(tx, w.actor, "contact",
                                      {{"firstName", "Load"},
                                       {"lastName", "Caller " + std::to_string(i)},
                                       {"phoneNumber", "+1555" + std::to_string(1000000 + i)},
                                       {"email", "load.caller" + std::to_string(i) + "@example.com"}})
                              .at("id")
                              .as_string()
                              .c_str();
    // Conversations start one minute apart and their messages one second apart. `last` is the
    // final message's time, so lastMessageAt matches it: count 3 gives at + 2000.
    int64_t at = start + i * 60000;
    std::string last = isoFromMs(at + (count - 1) * 1000);
    // Status and sentiment both cycle with i % 3, so i=4 is "completed" and "neutral".
    std::string conv = app.records
                           .insert(tx, w.actor, "conversation",
                                   {{"agentId", agent},
                                    {"contactId", contact},
                                    {"inboxId", inboxId},
                                    {"origin", "inbound"},
                                    {"status", kStatuses[i % 3]},
                                    {"sentiment", kSentiments[i % 3]},
                                    {"lastMessageAt", last}})
                           .at("id")
                           .as_string()
                           .c_str();
    // Even `m` is an agent message and odd `m` a contact message; `sequence` counts from 1.
    for (int64_t m = 0; m < count; ++m) {
      std::string when = isoFromMs(at + m * 1000);
      std::string body =
          (m % 2 ? "Thanks, that works for me. " : "Hello, I have a question about my booking. ") + std::to_string(m);
      json::object fields{{"conversationId", conv},
                          {"channelType", "sms"},
                          {"messageAt", when},
                          {"preview", body},
                          {"role", m % 2 ? "contact" : "agent"},
                          {"sequence", m + 1}};
      // Only the long conversation links each message to a delivered SMS record, whose direction
      // follows the role (contact gives inbound).
      if (withRecords)
        fields["channelSmsMessageId"] = app.records
                                            .insert(tx, w.actor, "channelSmsMessage",
                                                    {{"direction", m % 2 ? "inbound" : "outbound"},
                                                     {"fromNumber", "+15125550160"},
                                                     {"toNumber", "+15550000000"},
                                                     {"messageBody", body},
                                                     {"conversationId", conv},
                                                     {"status", "delivered"},
                                                     {"sentAt", when}})
                                            .at("id");
      app.records.insert(tx, w.actor, "conversationMessage", fields);
    }
    return conv;
  };
  // The long conversation takes index `conversations`, so its contact and start time follow the
  // last bulk one: with 100 conversations it is "Caller 100", starting 100 minutes after `start`.
  for (int64_t i = 0; i < conversations; ++i) conversation(i, perConversation, false);
  std::string longId = longMessages ? conversation(conversations, longMessages, true) : std::string();
  tx.commit();
  // The totals match what was written, including the remainder the division dropped. With 10
  // messages over 4 conversations and 50 long messages, this answers 5 conversations and 58
  // messages.
  return {{"conversations", conversations + (longMessages ? 1 : 0)},
          {"messages", conversations * perConversation + longMessages},
          {"longConversationId", longId}};
}

}  // namespace tsr::demo
