/*
 * Generates demo activity on demand and on a timer. simulate dispatches on a kind string: outbound
 * replies go to answerOutboundMessage, task suggestions to the tasks module, and bookings to
 * bookOnline; calls, texts, emails and AI suggestions are written through a Writer in one
 * transaction. answerOutboundMessage records a contact's answer to an outbound, marks the
 * recipient completed, bumps the outbound's counters and sends the agent's reply through the
 * normal send path. runnerOptions schedules such answers after outbound touches in dev mode, and
 * startLiveActivity queues itself every minute to fire one event per watched workspace. One shared
 * random engine and static turn counters rotate the canned callers, texts and mails.
 */
#include <chrono>
#include <iostream>
#include <random>

#include "api/booking.hpp"
#include "channels/addresses.hpp"
#include "conversations/preview.hpp"
#include "conversations/recordings.hpp"
#include "conversations/send.hpp"
#include "core/clock.hpp"
#include "demo/activity.hpp"
#include "demo/demo.hpp"
#include "outbounds/stats.hpp"
#include "outbounds/touches.hpp"
#include "store/activity_recorder.hpp"
#include "tasks/suggestions.hpp"

namespace json = boost::json;

namespace tsr::demo {

namespace {

// Canned people picked in turn by simulate; bookOnline also falls back to them when a caller lacks
// a name or email.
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
// Each entry pairs the contact's text with the agent's reply and is picked by variant % 3.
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
// Bodies and replies carry a {first} placeholder; entries are picked by variant % 2.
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

// Seeded once, on first use, from random_device; every random draw in this file comes from this
// one engine.
std::mt19937& random() {
  static std::mt19937 engine{std::random_device{}()};
  return engine;
}

// A missing or non-string value comes back empty, so callers test emptiness for both cases.
std::string field(const json::object& row, const char* key) {
  auto* v = row.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// Now and then someone the book already knows gets in touch again: a named contact
// with the channel's number or address, who never asked to hear no more.
std::optional<Caller> returningContact(api::App& app, const std::string& ws, const std::string& kind) {
  // Email rounds match contacts on email; calls and texts match on phoneNumber.
  const char* address = kind == "inbound_email" ? "email" : "phoneNumber";
  std::vector<json::object> known;
  for (auto& c : app.records.list(ws, "contact"))
    if (!field(c, address).empty() && !field(c, "firstName").empty()) known.push_back(std::move(c));
  // Makes at most five draws, with replacement, so one contact may be drawn twice; if every draw
  // is unsubscribed or no contact is known, the result is nullopt.
  for (int attempt = 0; attempt < 5 && !known.empty(); ++attempt) {
    const auto& c = known[random()() % known.size()];
    bool unsubscribed = false;
    for (auto& conv : app.records.list(ws, "conversation", "contactId", field(c, "id")))
      unsubscribed = unsubscribed || field(conv, "status") == "unsubscribed";
    // Names are left empty; bookOnline fills them from the contact found by phone.
    if (!unsubscribed) return Caller{{}, {}, field(c, "phoneNumber"), field(c, "email")};
  }
  return std::nullopt;
}

// Contacts who answer an outbound's message: what they write, and the agent's answer.
struct OutboundAnswer {
  const char* words;
  const char* reply;
};
const OutboundAnswer kOutboundAnswers[] = {
    {"Yes, that sounds good. What times do you have?",
     "Great! I can offer Thursday at 10 AM or Friday at 2 PM. Which one suits you?"},
    {"Thanks for reaching out. Can you tell me more first?",
     "Of course. I'll send you the details, and we can book a time whenever you're ready."},
    {"Friday afternoon works for me.", "You're booked for Friday at 2 PM. See you then!"},
};
// Of the messages an outbound sends, the share the contacts answer, and of the
// answers the share that ends in a meeting (out of 100).
constexpr unsigned kAnswerShare = 30;
// Combined with kAnswerShare, about 30 × 40 / 100 = 12 of every 100 touches in a watched workspace
// end in a booked meeting.
constexpr unsigned kMeetingShare = 40;
// How long a contact takes to answer, at least and at most.
constexpr int64_t kAnswerAfterMinMs = 15'000, kAnswerAfterSpanMs = 45'000;

// A visitor of the booking page takes one of the next free slots of an active
// type, answering its questions as a visitor would; nullopt when no slot is free.
std::optional<json::object> bookOnline(api::App& app, const std::string& ws, Caller caller, unsigned variant) {
  // A returning contact books under the name and address the book holds.
  if (caller.firstName.empty())
    for (auto& c : app.records.list(ws, "contact", "phoneNumber", caller.phone))
      caller = {field(c, "firstName"), field(c, "lastName"), caller.phone, field(c, "email")};
  // For example, variant 8 falls back to kCallers[8 % 6], the third caller.
  if (caller.firstName.empty() || caller.email.empty()) caller = kCallers[variant % std::size(kCallers)];
  std::vector<json::object> types;
  for (auto& t : app.records.list(ws, "appointmentType"))
    if (field(t, "status") == "active") types.push_back(std::move(t));
  if (types.empty()) return std::nullopt;
  // Rotates over the active types by variant; with two active types, odd variants take the second.
  const auto& type = types[variant % types.size()];
  auto rules = api::bookingRulesOf(app, ws, type);
  std::string zone = outbounds::workspaceTimeZone(app, ws);
  int64_t now = nowMs();
  api::BookingRequest request{0, zone, caller.firstName, caller.lastName, caller.email, caller.phone, {}};
  for (auto& qv : api::bookingQuestions(app, ws, field(type, "id"))) {
    auto& q = qv.as_object();
    std::string kind = field(q, "inputType"), id = field(q, "identifier");
    // Any question with a non-empty options array gets an option chosen by variant, whatever its
    // inputType; questions of other unmatched kinds get no answer.
    auto* options = q.at("configJson").is_object() ? q.at("configJson").as_object().if_contains("options") : nullptr;
    if (options && options->is_array() && !options->as_array().empty()) {
      auto& option = options->as_array()[variant % options->as_array().size()].as_object();
      // A multi_select answer is wrapped in an array of one value; other kinds take the bare
      // value.
      request.answers[id] = kind == "multi_select" ? json::value(json::array{option.at("value")}) : option.at("value");
    } else if (kind == "text") {
      request.answers[id] = "Booked online.";
    } else if (kind == "email") {
      request.answers[id] = caller.email;
    } else if (kind == "telephone") {
      request.answers[id] = caller.phone;
    } else if (kind == "boolean") {
      request.answers[id] = true;
    }
  }
  // A day or more ahead, a different one each time, then onwards.
  int64_t today = appointments::wallTimeIn(zone, now).day;
  // A negative maxAdvanceDays is clamped to 0, which makes last equal today, so the loop below
  // never runs and the function returns nullopt.
  int64_t last = today + std::max(rules.maxAdvanceDays, 0);
  // The search starts 1 to 7 days ahead; with variant 9 and maxAdvanceDays 14, it scans today+3
  // through today+14 and never looks at today+1 or today+2.
  for (int64_t day = today + 1 + variant % 7; day <= last; ++day) {
    auto slots = appointments::slotsOn(rules, zone, day, now);
    for (size_t i = 0; i < slots.size(); ++i) {
      // Slot order is rotated by variant; with five slots and variant 7, the indices tried are 2,
      // 3, 4, 0, 1.
      request.startMs = slots[(i + variant) % slots.size()];
      try {
        return api::bookSlot(app, ws, type, request);
      } catch (const ApiError& e) {
        // A 409 moves on to the next slot; any other error propagates to the caller.
        if (e.status != 409) throw;
      }
    }
  }
  return std::nullopt;
}

// Every minute, one inbound event in each workspace that a screen is watching.
constexpr std::chrono::seconds kLiveInterval{60};
// All three kinds are passed to simulate as they stand.
const char* const kLiveKinds[] = {"inbound_call", "inbound_sms", "inbound_email"};
// Of the live rounds, the share in which a visitor books online instead (out of 100).
constexpr unsigned kBookingShare = 15;
// Of the live rounds, the share after which the agent looks for a task to suggest (out of 100).
constexpr unsigned kTaskSuggestionShare = 25;

}  // namespace

// Returns a summary of what was written, always tagged with kind; a kind it does not know throws a
// 400.
json::object simulate(api::App& app, const std::string& kind, const std::string& ws, const SimulateOptions& options) {
  // The query takes the most recently touched in_progress recipient with no reply on a published
  // outbound; an empty options.outboundId matches any outbound.
  if (kind == "outbound_reply") {
    // The contact most recently reached by a live outbound answers at once.
    auto& st = app.db.prepare(
        "SELECT r.\"id\" FROM outbound_recipients AS r JOIN outbounds AS o ON o.\"id\" = r.\"outboundId\""
        " WHERE r.\"workspaceId\" = ? AND r.\"deletedAt\" IS NULL AND r.\"status\" = 'in_progress'"
        " AND r.\"lastReplyAt\" IS NULL AND o.\"status\" = 'published' AND (? = '' OR r.\"outboundId\" = ?)"
        " ORDER BY r.\"lastTouchAt\" DESC LIMIT 1");
    // outboundId is bound twice, once for the empty test and once for the equality.
    st.bindAll(ws, options.outboundId, options.outboundId);
    std::string recipientId = st.step() ? st.getText(0) : std::string();
    // The prepared statement is reset so the next call can step it again.
    st.reset();
    // Throws 409 both when nobody is waiting and when the answer could not be written.
    if (recipientId.empty() || !answerOutboundMessage(app, ws, recipientId, options.outcome == "meeting"))
      throw ApiError(409, "No contact of a live outbound is waiting for an answer");
    // Re-read after answering, for its outboundId and conversationId.
    auto recipient = *app.records.get(ws, "outboundRecipient", recipientId);
    return {{"kind", kind},
            {"outboundId", recipient.at("outboundId")},
            {"recipientId", recipientId},
            {"conversationId", recipient.at("conversationId")}};
  }
  if (kind == "task_suggestion") return tasks::simulateSuggestion(app, ws, options.contactId);
  // Shared across all calls and workspaces, so the rotation continues from call to call.
  static unsigned turn = 0;
  Caller caller = kCallers[turn % std::size(kCallers)];
  // For example, with turn at 7: kCallers[1], kTexts[1], kMails[1] and sentiment "neutral".
  unsigned variant = turn++;
  // The live rounds mix returning contacts in with new ones; asked rounds stay predictable.
  if (options.anyInbox && random()() % 2 == 0)
    if (auto known = returningContact(app, ws, kind)) caller = *known;
  // Bookings return before the transaction below is opened, so the Writer plays no part in them.
  if (kind == "booking") {
    auto booked = bookOnline(app, ws, caller, variant);
    if (!booked) throw ApiError(409, "No appointment type has a free slot to book");
    (*booked)["kind"] = kind;
    return *booked;
  }
  // The remaining kinds write with no workspace user, and only the commit at the end keeps their
  // writes.
  store::Db::Tx tx(app.db);
  Writer w{app, tx, {ws, std::nullopt}, {}};
  AgentTurn agent;
  agent.outcome = outcomeNamed(options.outcome);
  // A value from 0 to 99, drawn fresh for each round.
  agent.roll = static_cast<int>(random()() % 100);
  static const char* kSentiments[] = {"positive", "neutral", "negative"};
  agent.sentiment = kSentiments[variant % 3];
  // It all happened over the last few seconds: the agent's last step falls on now.
  agent.replyDelayMs = 4000;
  // Only live rounds draw a pick from 0 to 999; asked rounds always pass 0.
  int pick = options.anyInbox ? static_cast<int>(random()() % 1000) : 0;
  int64_t now = nowMs();
  // The lead is 4000 + 400 = 4400 ms, so each event begins 4.4 s before now.
  int64_t lead = agent.replyDelayMs + agent.replyDelayMs / 10;
  json::object out;
  if (kind == "inbound_call") {
    auto line = inboxFor(w, "call", options.inboxId, pick);
    const auto& recordings = conversations::recordingsIn(app.settings.recordingsDir);
    std::string recording = recordings.empty() ? std::string() : recordings[variant % recordings.size()].name;
    // The call ended just now: it started its duration ago.
    double seconds = 0;
    // With no recording found, seconds stays 0; a 92.5 s recording instead starts the call 92500 +
    // 4400 ms before now.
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
    // A contact id is resolved from the caller, and its known names fill the {first} placeholders
    // below.
    std::string contact = contactFor(w, caller, "");
    const Caller known = callerOf(w, contact, caller);
    out = aiSuggestion(w, contact, personal("Follow up with {first} about the quote", known),
                       "The contact asked for a quote and has not heard back in two days.");
    out["facetSuggestionId"] = facetSuggestion(w, contact, personal("{first} said they signed up for a plan.", known));
  } else {
    // Throwing here skips the commit, so nothing from this round is kept.
    throw ApiError(
        400,
        "Unknown kind: " + kind +
            " (inbound_call, inbound_sms, inbound_email, ai_suggestion, task_suggestion, booking or outbound_reply)");
  }
  tx.commit();
  out["kind"] = kind;
  // The Writer is not used again after its written list is moved out.
  out["written"] = std::move(w.written);
  return out;
}

// Returns false without writing anything when the recipient cannot be answered; returns true once
// the reply is committed.
bool answerOutboundMessage(api::App& app, const std::string& ws, const std::string& recipientId, bool booksMeeting) {
  store::Actor actor{ws, std::nullopt};
  auto recipient = app.records.get(ws, "outboundRecipient", recipientId);
  // The lastReplyAt check turns a second answer into a no-op, such as a deferred answer that fires
  // after one was already asked for.
  if (!recipient || field(*recipient, "status") != "in_progress" || !field(*recipient, "lastReplyAt").empty())
    return false;
  std::string conversationId = field(*recipient, "conversationId"), contactId = field(*recipient, "contactId");
  auto contact = app.records.get(ws, "contact", contactId);
  auto sender = app.records.get(ws, "outboundSender", field(*recipient, "outboundSenderId"));
  if (!contact || !sender || conversationId.empty()) return false;
  // The contact answers on the channel the last message reached it on.
  std::string channel = "sms", from, line, lineId;
  // The channel ends up as that of the last message listed, or "sms" when the conversation has
  // none.
  for (auto& m : app.records.list(ws, "conversationMessage", "conversationId", conversationId))
    channel = field(m, "channelType");
  if (channel == "email") {
    from = field(*contact, "email");
    line = field(*sender, "fromEmail");
    lineId = field(*sender, "channelEmailDomainId");
  } else {
    from = field(*contact, "phoneNumber");
    lineId = field(*sender, "channelPhoneNumberId");
    // An SMS line is the phone number found by the sender's number id; if the lookup fails, line
    // stays empty and the check below returns false.
    if (auto number = app.records.get(ws, "channelPhoneNumber", lineId)) line = field(*number, "phoneNumber");
  }
  if (from.empty() || line.empty()) return false;
  static unsigned turn = 0;
  // This counter is separate from simulate's; answers cycle through indices 0, 1, 2.
  const OutboundAnswer& answer = kOutboundAnswers[turn++ % std::size(kOutboundAnswers)];
  std::string at = isoNow();

  store::Db::Tx tx(app.db);
  int64_t sequence = 0;
  std::string subject, inReplyTo, threadId;
  // Inside the transaction, finds the highest sequence and the threading fields of the last email
  // message listed that has an email record.
  for (auto& m : app.records.list(ws, "conversationMessage", "conversationId", conversationId)) {
    sequence = std::max<int64_t>(sequence, m.at("sequence").to_number<int64_t>());
    if (field(m, "channelType") == "email")
      if (auto e = app.records.get(ws, "channelEmailMessage", field(m, "channelEmailMessageId"))) {
        subject = field(*e, "subject");
        inReplyTo = field(*e, "messageId");
        threadId = field(*e, "threadId");
      }
  }
  // The new message comes after the highest sequence; a maximum of 6 gives 7.
  json::object message{{"conversationId", conversationId},
                       {"channelType", channel},
                       {"messageAt", at},
                       {"preview", conversations::previewOf(answer.words)},
                       {"role", "contact"},
                       {"sequence", sequence + 1}};
  if (channel == "email") {
    // "Re: " is added only once, so "Pricing" becomes "Re: Pricing" and "Re: Pricing" stays as it
    // is; the messageId includes the sequence so each answer differs, and threadId falls back to
    // the conversation id.
    json::object f{{"direction", "inbound"},
                   {"fromAddress", from},
                   {"toAddresses", json::array{json::string(line)}},
                   {"subject", subject.starts_with("Re:") ? subject : "Re: " + subject},
                   {"messageId", "<" + conversationId + "." + std::to_string(sequence + 1) + "@contact.example>"},
                   {"threadId", threadId.empty() ? conversationId : threadId},
                   {"contactId", contactId},
                   {"status", "received"}};
    if (!inReplyTo.empty()) f["inReplyTo"] = inReplyTo;
    if (!lineId.empty()) f["emailDomainId"] = lineId;
    std::string id = field(app.records.insert(tx, actor, "channelEmailMessage", f), "id");
    // The body goes into the record's details, not into the inserted fields.
    app.records.setDetails(ws, id, {{"textBody", answer.words}, {"conversationId", conversationId}});
    message["channelEmailMessageId"] = id;
  } else {
    message["channelSmsMessageId"] = field(app.records.insert(tx, actor, "channelSmsMessage",
                                                              {{"direction", "inbound"},
                                                               {"fromNumber", from},
                                                               {"toNumber", line},
                                                               {"phoneNumberId", lineId},
                                                               {"messageBody", answer.words},
                                                               {"contactId", contactId},
                                                               {"conversationId", conversationId},
                                                               {"segmentCount", "1"},
                                                               {"status", "received"},
                                                               {"sentAt", at}}),
                                           "id");
  }
  app.records.insert(tx, actor, "conversationMessage", message);
  app.records.update(tx, actor, "conversation", conversationId, {{"lastMessageAt", at}});
  std::string outboundId = field(*recipient, "outboundId");
  // Setting lastReplyAt and completed removes the recipient from both the outbound_reply query and
  // the check at the top.
  app.records.update(
      tx, actor, "outboundRecipient", recipientId,
      {{"lastReplyAt", at},
       {"status", "completed"},
       {"nextEvaluateAt", nullptr},
       {"lastDecision", booksMeeting ? "book_meeting" : "respond"},
       {"lastDecisionAt", at},
       {"lastDecisionReason", booksMeeting ? "The contact agreed to a meeting; it is booked."
                                           : "The contact replied; the agent answers in the conversation."}});
  // replied always goes up by 1; meetingsBooked goes up by 1 only when a meeting is booked.
  outbounds::countOn(app, tx, actor, outboundId, {{"replied", 1}, {"meetingsBooked", booksMeeting ? 1 : 0}});
  // The agent answers as it does in inboxes, through the same send path, unless
  // the contact's address may no longer be written to.
  std::optional<conversations::Written> written;
  // An ApiError from the address check or the send is swallowed; the contact's answer and the
  // counters still commit, only the agent's reply is left out and written stays empty.
  try {
    std::string to = conversations::checkRecipientOf(app, ws, channel, from, contactId,
                                                     channels::workspaceCountry(app.records, ws), nowMs());
    // A booked meeting always answers with the third entry's "You're booked" text, whatever the
    // contact wrote.
    written = conversations::writeOutgoing(app, tx, actor,
                                           {.conversationId = conversationId,
                                            .contactId = contactId,
                                            .channel = channel,
                                            .from = line,
                                            .fromId = lineId,
                                            .to = to,
                                            .message = booksMeeting ? kOutboundAnswers[2].reply : answer.reply,
                                            .subject = subject,
                                            .idempotencyKey = std::nullopt,
                                            .sentByWorkspaceUserId = std::nullopt});
  } catch (const ApiError&) {}
  // Logged as an activity on the conversation, related to the contact as well.
  auto decision = store::activityOf(
      "ai_decision", "conversation", conversationId,
      json::object{{"decision", booksMeeting ? "book_meeting" : "respond"},
                   {"reasoning", booksMeeting ? "The contact agreed to meet; the meeting is booked."
                                              : "The contact answered the outreach; the agent replied."}});
  decision.related.emplace_back("contact", contactId);
  store::recordActivity(app.records, tx, actor, decision);
  tx.commit();
  // Carried only after the commit, and only when the agent's reply was written.
  if (written) conversations::carry(app, actor, written->channelEntity, written->channelMessageId, "pending");
  return true;
}

outbounds::RunnerOptions runnerOptions(api::App& app) {
  outbounds::RunnerOptions options;
  // Pacing applies only when both demo and dev are set.
  if (app.settings.demo && app.settings.dev) {
    options.pacePerMinute = 3;
    options.onlyWhileWatched = true;
    // Captures app by reference, so app must outlive the returned options.
    options.paced = [&app](const std::string& ws) {
      auto org = app.accounts.organization(ws);
      return org && org->slug == "demo-workspace";
    };
  }
  // Answers are scheduled in dev mode whether or not demo is set.
  if (app.settings.dev)
    options.afterTouch = [](api::App& app, const std::string& ws, const std::string& recipientId) {
      // Nothing happens unless someone is watching the workspace; draws from 0 to 29, 30 of 100,
      // go on.
      if (!app.hub.subscriberCount("private-workspace-" + ws) || random()() % 100 >= kAnswerShare) return;
      bool meeting = random()() % 100 < kMeetingShare;
      // The delay ranges from 15000 up to 59999 ms.
      auto delay = std::chrono::milliseconds(kAnswerAfterMinMs + static_cast<int64_t>(random()() % kAnswerAfterSpanMs));
      // ws and recipientId are copied because the callback runs after this lambda returns; its
      // result is ignored, and it does nothing if the recipient was already answered.
      app.deferred.after(delay, "outbound answer",
                         [&app, ws, recipientId, meeting] { answerOutboundMessage(app, ws, recipientId, meeting); });
    };
  return options;
}

// Each call starts its own chain of rounds, one every kLiveInterval.
void startLiveActivity(api::App& app) {
  app.deferred.after(kLiveInterval, "live demo activity", [&app] {
    // The next round is queued first, so a round that fails does not end them.
    startLiveActivity(app);
    for (auto& ws : app.accounts.organizationIds()) {
      // Only workspaces whose private channel has a subscriber get a round.
      if (!app.hub.subscriberCount("private-workspace-" + ws)) continue;
      // Now and then a visitor books on the booking page instead.
      const char* kind = random()() % 100 < kBookingShare ? "booking" : kLiveKinds[random()() % std::size(kLiveKinds)];
      try {
        // anyInbox enables both returning contacts and a random inbox pick.
        simulate(app, kind, ws, {.inboxId = {}, .outcome = {}, .anyInbox = true, .outboundId = {}});
      } catch (const ApiError&) {
        // A workspace without an inbox for this channel simply gets nothing.
      }
      // Now and then the agent reads the latest conversations and suggests a task.
      if (random()() % 100 < kTaskSuggestionShare) tasks::proposeSuggestions(app, ws, {}, nowMs(), 1);
    }
  });
}

}  // namespace tsr::demo
