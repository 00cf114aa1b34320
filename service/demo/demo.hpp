#pragma once
#include <boost/json.hpp>
#include <string>

#include "api/app.hpp"
#include "outbounds/runner.hpp"

namespace tsr::demo {

// Creates the demo accounts and "Demo Workspace" with its records, once.
void seed(api::App& app);

struct SimulateOptions {
  std::string inboxId;     // empty: the first inbox with an active receiver for the channel
  std::string outcome;     // empty or "auto": the inbox's rules decide (see demo/activity.hpp)
  bool anyInbox = false;   // without inboxId: any inbox that receives the channel, not the first
  std::string outboundId;  // outbound_reply: empty for any live outbound of the workspace
  std::string contactId;   // task_suggestion: empty for any contact of the workspace
};
// Makes one piece of activity happen in a workspace; answers the ids written.
boost::json::object simulate(api::App& app, const std::string& kind, const std::string& workspaceId,
                             const SimulateOptions& options = {});
// With --demo --dev: an inbound call, text or e-mail about every minute in each
// workspace that a real-time client is subscribed to, so conversations arrive.
void startLiveActivity(api::App& app);
// The campaign runner as the demo runs it: with --demo --dev a live outbound of
// the demo workspace reaches a few contacts a minute while a client watches it,
// so a screen sees it happen (other workspaces are not held back); with --dev
// some contacts answer its messages while a client watches.
outbounds::RunnerOptions runnerOptions(api::App& app);
// A contact answering the outbound message just sent to recipient `recipientId`
// (a text or an e-mail into its conversation), the agent's answer through the
// send path, and sometimes a meeting booked. Answers whether it wrote anything
// (nothing once the recipient has left the sequence).
bool answerOutboundMessage(api::App& app, const std::string& workspaceId, const std::string& recipientId,
                           bool booksMeeting);
// Load-test data: `conversations` conversations of the inbox sharing `messages`
// texts, plus one of `longMessages` texts with their SMS records (when above 0).
boost::json::object seedLoad(api::App& app, const std::string& workspaceId, const std::string& inboxId,
                             int64_t conversations, int64_t messages, int64_t longMessages);

}  // namespace tsr::demo
