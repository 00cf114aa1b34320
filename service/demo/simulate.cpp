#include "core/clock.hpp"
#include "demo/activity.hpp"
#include "demo/demo.hpp"

namespace json = boost::json;

namespace tsr::demo {

static const Caller kCallers[] = {
    {"Jordan", "Reyes", "+15125550147", "jordan.reyes@example.net"},
    {"Priya", "Natarajan", "+15125550182", "priya.n@example.org"},
    {"Sam", "Whitfield", "+15125550119", "sam.whitfield@example.com"},
    {"Lena", "Okafor", "+15125550163", "lena.okafor@example.net"},
};

json::object simulate(api::App& app, const std::string& kind, const std::string& ws) {
  static int turn = 0;
  const Caller& caller = kCallers[turn++ % 4];
  store::Db::Tx tx(app.db);
  Writer w{app, tx, {ws, std::nullopt}, {}};
  std::string inbox = w.firstId("inbox");
  if (inbox.empty() && kind != "ai_suggestion") throw ApiError(409, "The workspace has no inbox");
  json::object out;
  int64_t now = nowMs();
  if (kind == "inbound_call") {
    out = inboundCall(w, caller, inbox, now,
                      {{"Agent", "Thanks for calling Demo Workspace, how can I help?"},
                       {"Caller", "Hi, I'd like to know if you have an opening this Friday afternoon."},
                       {"Agent", "We do, 2:30 PM is free. Shall I book it for you?"},
                       {"Caller", "Yes please, that works."}});
  } else if (kind == "inbound_sms") {
    out = inboundSms(w, caller, inbox, now, "Hi, are you open on Saturday?",
                     "Hi! Yes, we're open 9 AM to 1 PM on Saturdays.");
  } else if (kind == "inbound_email") {
    out = inboundEmail(w, caller, inbox, now, "Question about pricing",
                       "Hello,\n\nCould you send me your current price list for the premium plan?\n\nThanks");
  } else if (kind == "ai_suggestion") {
    std::string contact = contactFor(w, caller, "");
    out = aiSuggestion(w, contact, "Follow up with " + caller.firstName + " about the quote",
                       "The contact asked for a quote and has not heard back in two days.");
    out["facetSuggestionId"] = facetSuggestion(w, contact, caller.firstName + " said they signed up for a plan.");
  } else {
    throw ApiError(400, "Unknown kind: " + kind + " (inbound_call, inbound_sms, inbound_email or ai_suggestion)");
  }
  tx.commit();
  out["kind"] = kind;
  out["written"] = std::move(w.written);
  return out;
}

}  // namespace tsr::demo
