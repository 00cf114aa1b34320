#include <chrono>
#include <iostream>
#include <random>

#include "conversations/recordings.hpp"
#include "core/clock.hpp"
#include "demo/activity.hpp"
#include "demo/demo.hpp"

namespace json = boost::json;

namespace tsr::demo {

namespace {

const Caller kCallers[] = {
    {"Jordan", "Reyes", "+15125550147", "jordan.reyes@example.net"},
    {"Priya", "Natarajan", "+15125550182", "priya.n@example.org"},
    {"Sam", "Whitfield", "+15125550119", "sam.whitfield@example.com"},
    {"Lena", "Okafor", "+15125550163", "lena.okafor@example.net"},
    {"Tomas", "Lindqvist", "+15125550171", "tomas.lindqvist@example.com"},
    {"Aisha", "Bello", "+15125550175", "aisha.bello@example.org"},
};

struct Text {
  const char* message;
  const char* reply;
};
const Text kTexts[] = {
    {"Hi, are you open on Saturday?", "Hi! Yes, we're open 9 AM to 1 PM on Saturdays."},
    {"Can I bring my appointment forward to this week?",
     "I can offer Thursday at 11 AM. Reply YES and I'll move it for you."},
    {"Is there parking near you?", "Yes, free parking is behind the building; the entrance is on Lavaca Street."},
};

struct Mail {
  const char* subject;
  const char* body;
  const char* reply;
};
const Mail kMails[] = {
    {"Question about pricing",
     "Hello,\n\nCould you send me your current price list for the premium plan?\n\nThanks,\n{first}",
     "Hello {first},\n\nThank you for asking. The premium plan is $85 per month; the full price list is on our "
     "website.\n\n"
     "Best regards,\nDemo Workspace"},
    {"Group sessions for our team",
     "Hi,\n\nWe are a team of 25. Do you run group sessions at our office?\n\nRegards,\n{first}",
     "Hi {first},\n\nWe do: group sessions of up to 30 people, at your office or ours. Shall we set up a call?\n\n"
     "Best regards,\nDemo Workspace"},
};

std::mt19937& random() {
  static std::mt19937 engine{std::random_device{}()};
  return engine;
}

std::string field(const json::object& row, const char* key) {
  auto* v = row.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// Now and then someone the book already knows gets in touch again: a named contact
// with the channel's number or address, who never asked to hear no more.
std::optional<Caller> returningContact(api::App& app, const std::string& ws, const std::string& kind) {
  const char* address = kind == "inbound_email" ? "email" : "phoneNumber";
  std::vector<json::object> known;
  for (auto& c : app.records.list(ws, "contact"))
    if (!field(c, address).empty() && !field(c, "firstName").empty()) known.push_back(std::move(c));
  for (int attempt = 0; attempt < 5 && !known.empty(); ++attempt) {
    const auto& c = known[random()() % known.size()];
    bool unsubscribed = false;
    for (auto& conv : app.records.list(ws, "conversation", "contactId", field(c, "id")))
      unsubscribed = unsubscribed || field(conv, "status") == "unsubscribed";
    if (!unsubscribed) return Caller{{}, {}, field(c, "phoneNumber"), field(c, "email")};
  }
  return std::nullopt;
}

// Every minute, one inbound event in each workspace that a screen is watching.
constexpr std::chrono::seconds kLiveInterval{60};
const char* const kLiveKinds[] = {"inbound_call", "inbound_sms", "inbound_email"};

}  // namespace

json::object simulate(api::App& app, const std::string& kind, const std::string& ws, const SimulateOptions& options) {
  static unsigned turn = 0;
  Caller caller = kCallers[turn % std::size(kCallers)];
  unsigned variant = turn++;
  // The live rounds mix returning contacts in with new ones; asked rounds stay predictable.
  if (options.anyInbox && random()() % 2 == 0)
    if (auto known = returningContact(app, ws, kind)) caller = *known;
  store::Db::Tx tx(app.db);
  Writer w{app, tx, {ws, std::nullopt}, {}};
  AgentTurn agent;
  agent.outcome = outcomeNamed(options.outcome);
  agent.roll = static_cast<int>(random()() % 100);
  static const char* kSentiments[] = {"positive", "neutral", "negative"};
  agent.sentiment = kSentiments[variant % 3];
  // It all happened over the last few seconds: the agent's last step falls on now.
  agent.replyDelayMs = 4000;
  int pick = options.anyInbox ? static_cast<int>(random()() % 1000) : 0;
  int64_t now = nowMs();
  int64_t lead = agent.replyDelayMs + agent.replyDelayMs / 10;
  json::object out;
  if (kind == "inbound_call") {
    auto line = inboxFor(w, "call", options.inboxId, pick);
    const auto& recordings = conversations::recordingsIn(app.settings.recordingsDir);
    std::string recording = recordings.empty() ? std::string() : recordings[variant % recordings.size()].name;
    // The call ended just now: it started its duration ago.
    double seconds = 0;
    if (auto* rec = conversations::findRecording(app.settings.recordingsDir, recording)) seconds = rec->durationSeconds;
    out = inboundCall(w, caller, line.inboxId, now - static_cast<int64_t>(seconds * 1000) - lead, {}, recording, agent);
  } else if (kind == "inbound_sms") {
    auto line = inboxFor(w, "sms", options.inboxId, pick);
    const Text& t = kTexts[variant % std::size(kTexts)];
    out = inboundSms(w, caller, line.inboxId, now - lead, t.message, t.reply, agent);
  } else if (kind == "inbound_email") {
    auto line = inboxFor(w, "email", options.inboxId, pick);
    const Mail& m = kMails[variant % std::size(kMails)];
    out = inboundEmail(w, caller, line.inboxId, now - lead, m.subject, m.body, m.reply, agent);
  } else if (kind == "ai_suggestion") {
    std::string contact = contactFor(w, caller, "");
    const Caller known = callerOf(w, contact, caller);
    out = aiSuggestion(w, contact, personal("Follow up with {first} about the quote", known),
                       "The contact asked for a quote and has not heard back in two days.");
    out["facetSuggestionId"] = facetSuggestion(w, contact, personal("{first} said they signed up for a plan.", known));
  } else {
    throw ApiError(400, "Unknown kind: " + kind + " (inbound_call, inbound_sms, inbound_email or ai_suggestion)");
  }
  tx.commit();
  out["kind"] = kind;
  out["written"] = std::move(w.written);
  return out;
}

void startLiveActivity(api::App& app) {
  app.deferred.after(kLiveInterval, "live demo activity", [&app] {
    // The next round is queued first, so a round that fails does not end them.
    startLiveActivity(app);
    for (auto& ws : app.accounts.organizationIds()) {
      if (!app.hub.subscriberCount("private-workspace-" + ws)) continue;
      const char* kind = kLiveKinds[random()() % std::size(kLiveKinds)];
      try {
        simulate(app, kind, ws, {.inboxId = {}, .outcome = {}, .anyInbox = true});
      } catch (const ApiError&) {
        // A workspace without an inbox for this channel simply gets nothing.
      }
    }
  });
}

}  // namespace tsr::demo
