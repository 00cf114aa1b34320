#pragma once
#include <boost/json.hpp>
#include <string>

#include "api/app.hpp"

namespace tsr::demo {

// Creates the demo accounts and "Demo Workspace" with its records, once.
void seed(api::App& app);

struct SimulateOptions {
  std::string inboxId;    // empty: the first inbox with an active receiver for the channel
  std::string outcome;    // empty or "auto": the inbox's rules decide (see demo/activity.hpp)
  bool anyInbox = false;  // without inboxId: any inbox that receives the channel, not the first
};
// Makes one piece of activity happen in a workspace; answers the ids written.
boost::json::object simulate(api::App& app, const std::string& kind, const std::string& workspaceId,
                             const SimulateOptions& options = {});
// With --demo --dev: an inbound call, text or e-mail about every minute in each
// workspace that a real-time client is subscribed to, so conversations arrive.
void startLiveActivity(api::App& app);
// Load-test data: `conversations` conversations of the inbox sharing `messages`
// texts, plus one of `longMessages` texts with their SMS records (when above 0).
boost::json::object seedLoad(api::App& app, const std::string& workspaceId, const std::string& inboxId,
                             int64_t conversations, int64_t messages, int64_t longMessages);

}  // namespace tsr::demo
