/*
 * Writes demo activity into a workspace as if contacts had called, texted or e-mailed an inbox.
 * Each inbound function finds or creates the contact, opens a conversation, stores the channel
 * message and a conversation message, then lets agentTurn record the agent's decisions and answer,
 * complete, hand off or leave the conversation open. Writes go through a Writer sharing one
 * transaction and actor, whose put and change append each touched table and id to its written
 * list. StoryTime guards are opened with each event's moment around its writes, and inboxStat
 * counters move with every conversation, message and status change.
 */
#include "demo/activity.hpp"

#include "channels/addresses.hpp"
#include "channels/store.hpp"
#include "contacts/interactions.hpp"
#include "conversations/handoff.hpp"
#include "conversations/preview.hpp"
#include "conversations/recordings.hpp"
#include "core/clock.hpp"
#include "store/activity_recorder.hpp"

namespace json = boost::json;

namespace tsr::demo {

namespace {

// Times here are milliseconds since the epoch, so this turns seconds into that unit.
constexpr int64_t kSecond = 1000;

// A missing or non-string value reads as empty text; number reads missing or non-numeric values as
// 0, so counters never set count from zero.
std::string text(const json::object& row, std::string_view key) {
  auto* v = row.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

int64_t number(const json::object& row, std::string_view key) {
  auto* v = row.if_contains(key);
  return v && v->is_number() ? v->to_number<int64_t>() : 0;
}

// A row is live when it has no deletedAt or that field is null.
bool live(const json::object& row) {
  auto* d = row.if_contains("deletedAt");
  return !d || d->is_null();
}

// The moment an ISO stamp of the story names.
int64_t msOf(const std::string& at) { return msFromIso(at).value_or(nowMs()); }

// A message with the contact: its last interaction moves forward.
void interaction(Writer& w, const std::string& contactId, const std::string& at) {
  // The contact is listed as written only when recordInteraction returns true.
  StoryTime story(msOf(at));
  if (contacts::recordInteraction(w.app.records, w.tx, w.actor, contactId, at))
    w.written.push_back(json::object{{"table", "contact"}, {"id", contactId}});
}

json::object requireInbox(Writer& w, const std::string& inboxId) {
  auto inbox = w.app.records.get(w.actor.workspaceId, "inbox", inboxId);
  // A deleted inbox is treated the same as a missing one: 404.
  if (!inbox || !live(*inbox)) throw ApiError(404, "Unknown inbox");
  return *inbox;
}

std::string timeZoneOf(Writer& w) {
  // Only a workspace-wide preference counts, one whose workspaceUserId is absent or null; the
  // first with a non-empty timezone wins, otherwise a fixed zone is used.
  for (auto& p : w.app.records.list(w.actor.workspaceId, "workspacePreference")) {
    auto* owner = p.if_contains("workspaceUserId");
    if (owner && !owner->is_null()) continue;
    if (auto* data = p.if_contains("data"); data && data->is_object())
      if (auto zone = text(data->as_object(), "timezone"); !zone.empty()) return zone;
  }
  return "America/Toronto";
}

// Adds to the inbox's counters (its row is made when missing).
void countOn(Writer& w, const std::string& inboxId, std::initializer_list<std::pair<const char*, int64_t>> steps) {
  // Uses the inbox's first inboxStat row, or inserts one and reads it back for its stored columns.
  // Each step is added and clamped at zero: messagesReceived 3 with +1 becomes 4, and
  // activeConversations 0 with -1 stays 0.
  auto rows = w.app.records.list(w.actor.workspaceId, "inboxStat", "inboxId", inboxId);
  std::string id = rows.empty() ? w.put("inboxStat", {{"inboxId", inboxId}}) : text(rows.front(), "id");
  auto row = rows.empty() ? *w.app.records.get(w.actor.workspaceId, "inboxStat", id) : rows.front();
  json::object changes;
  for (auto& [column, by] : steps) changes[column] = std::max<int64_t>(0, number(row, column) + by);
  w.change("inboxStat", id, changes);
}

// Ids of one conversation plus the sequence of its last message; addMessage pre-increments
// sequence, so the first message gets 1.
struct Thread {
  std::string inboxId, conversationId, contactId;
  int64_t sequence = 0;
};

std::string newConversation(Writer& w, const Thread& t, const std::string& at, const std::string& goal,
                            const std::string& sentiment) {
  auto inbox = requireInbox(w, t.inboxId);
  // agentId is copied from the inbox row; at() throws when the inbox has none.
  json::object f{{"agentId", inbox.at("agentId")},
                 {"contactId", t.contactId},
                 {"inboxId", t.inboxId},
                 {"origin", "inbound"},
                 {"goal", goal},
                 {"status", "active"},
                 {"lastMessageAt", at}};
  if (!sentiment.empty()) f["sentiment"] = sentiment;
  std::string id = w.put("conversation", f);
  // A new conversation counts both as total and as active.
  countOn(w, t.inboxId, {{"totalConversations", 1}, {"activeConversations", 1}});
  return id;
}

std::string addMessage(Writer& w, Thread& t, const std::string& channel, const std::string& column,
                       const std::string& channelId, const std::string& at, const std::string& preview,
                       const std::string& role) {
  StoryTime story(msOf(at));
  // The stored preview is shortened by previewOf, while the caller keeps the full text.
  std::string id = w.put("conversationMessage", {{"conversationId", t.conversationId},
                                                 {"channelType", channel},
                                                 {column, channelId},
                                                 {"messageAt", at},
                                                 {"preview", conversations::previewOf(preview)},
                                                 {"role", role},
                                                 {"sequence", ++t.sequence}});
  w.change("conversation", t.conversationId, {{"lastMessageAt", at}});
  // An agent message counts as sent; every other role counts as received.
  countOn(w, t.inboxId, {{role == "agent" ? "messagesSent" : "messagesReceived", 1}});
  interaction(w, t.contactId, at);
  return id;
}

std::string decide(Writer& w, const Thread& t, const std::string& decision, const std::string& reasoning,
                   const std::string& at) {
  StoryTime story(msOf(at));
  // Records an ai_decision activity on the conversation, linked to the contact and dated at `at`;
  // it is written through recordActivity rather than put, so its id is added to written here.
  auto e = store::activityOf("ai_decision", "conversation", t.conversationId,
                             json::object{{"decision", decision}, {"reasoning", reasoning}});
  e.related.emplace_back("contact", t.contactId);
  e.occurredAt = at;
  std::string id = store::recordActivity(w.app.records, w.tx, w.actor, e);
  w.written.push_back(json::object{{"table", "auditActivity"}, {"id", id}});
  return id;
}

void notifyAll(Writer& w, const std::string& title, const std::string& body, const Thread& t) {
  // One notification per active workspace user, pointing at the conversation.
  for (auto& wu : w.app.records.list(w.actor.workspaceId, "workspaceUser", "status", std::string("active"))) {
    w.put("notification", {{"workspaceUserId", wu["id"]},
                           {"title", title},
                           {"body", conversations::previewOf(body)},
                           {"type", "conversation"},
                           {"relatedEntityType", "conversation"},
                           {"relatedEntityId", t.conversationId},
                           {"href", "/inboxes/" + t.inboxId + "/conversations/" + t.conversationId}});
  }
}

// The conversation goes to a person of the inbox's team, chosen by its strategy.
void handOff(Writer& w, const Thread& t, const std::string& at, json::object& out) {
  StoryTime story(msOf(at));
  const auto& ws = w.actor.workspaceId;
  auto inbox = requireInbox(w, t.inboxId);
  auto members = w.app.records.list(ws, "inboxMember", "inboxId", t.inboxId);
  std::vector<conversations::Candidate> team;
  for (auto& m : members) {
    // A missing or non-boolean flag reads as true, so only an explicit false keeps a member out.
    auto flag = [&](const char* key) {
      auto* v = m.if_contains(key);
      return !v || !v->is_bool() || v->as_bool();
    };
    // Weight is at least 1 even when stored as 0 or missing.
    team.push_back({text(m, "id"), text(m, "workspaceUserId"), flag("canBeAssigned"), flag("isActive"),
                    number(m, "activeConversationCount"), std::max<int64_t>(1, number(m, "weight")),
                    text(m, "lastAssignedAt")});
  }
  std::string owner;
  // The contact's owner, if any, goes to chooseMember together with the team and strategy;
  // round_robin is used when the inbox names none.
  if (auto contact = w.app.records.get(ws, "contact", t.contactId)) owner = text(*contact, "ownerWorkspaceUserId");
  auto strategy = text(inbox, "assignmentStrategy");
  auto chosen = conversations::chooseMember(team, strategy.empty() ? "round_robin" : strategy, owner);
  // out is filled with the hand-off status and null assignee first, so a hand-off with nobody
  // chosen still reports both.
  json::object fields{{"status", "handed_off"}, {"handedOffAt", at}};
  out["status"] = "handed_off";
  out["inboxMemberId"] = nullptr;
  out["handedOffToWorkspaceUserId"] = nullptr;
  if (chosen) {
    // chosen is matched back to the member row it came from, since team was built from members.
    auto& member = *std::find_if(members.begin(), members.end(), [&](auto& m) { return text(m, "id") == *chosen; });
    std::string wu = text(member, "workspaceUserId");
    fields["handedOffToWorkspaceUserId"] = wu;
    fields["assignedToInboxMemberId"] = *chosen;
    fields["assignedAt"] = at;
    // The chosen member's count rises by one from the value read above, and lastAssignedAt becomes
    // the hand-off time.
    w.change("inboxMember", *chosen,
             {{"activeConversationCount", number(member, "activeConversationCount") + 1}, {"lastAssignedAt", at}});
    out["inboxMemberId"] = *chosen;
    out["handedOffToWorkspaceUserId"] = wu;
    // When notify reports a write, the last notification listed for that user is taken as the one
    // just written.
    if (store::notify(w.app.records, w.tx, w.actor,
                      {wu, "conversation", "A conversation was handed to you", std::string("Tessarind handed it over"),
                       "/inboxes/" + t.inboxId + "/conversations/" + t.conversationId, std::string("conversation"),
                       t.conversationId})) {
      auto told = w.app.records.list(ws, "notification", "workspaceUserId", wu);
      w.written.push_back(json::object{{"table", "notification"}, {"id", told.back().at("id")}});
    }
  }
  w.change("conversation", t.conversationId, fields);
  // A handed-off conversation leaves the active count.
  countOn(w, t.inboxId, {{"handedOff", 1}, {"activeConversations", -1}});
}

// What the agent does after the contact's message at `at`: answers (through
// `answer`, which writes the reply and answers its time) or not, and leaves the
// conversation open, completes it or hands it off.
// The agent sends through the same check as a person's reply: a blocked
// address, or one the block list cannot read, gets no answer.
bool mayAnswer(Writer& w, std::string_view channelType, const std::string& address) {
  // The workspace's country is passed along with the address for the check.
  const std::string& ws = w.actor.workspaceId;
  return channels::checkRecipient(w.app.db, ws, channelType, address, channels::workspaceCountry(w.app.records, ws))
             .verdict == channels::Recipient::Verdict::Send;
}

// With Outcome::Auto, routing first decides whether the agent or a person takes the conversation;
// only when the agent does is the outcome drawn from turn.roll. answer, when given, writes the
// reply and returns the time of the last message it wrote.
void agentTurn(Writer& w, const Thread& t, const std::string& channel, int64_t atMs, const AgentTurn& turn,
               const std::function<int64_t(int64_t)>& answer, json::object& out) {
  auto inbox = requireInbox(w, t.inboxId);
  Outcome outcome = turn.outcome;
  json::array decisions;
  // Decisions before the answer are dated a quarter of the reply delay after the message:
  // replyDelayMs 60000 puts them 15 s after atMs.
  std::string decideAt = isoFromMs(atMs + turn.replyDelayMs / 4);
  if (outcome == Outcome::Auto) {
    conversations::Routing routing;
    // Without a numeric agentTrafficPercent every conversation goes to the agent (100);
    // businessHours is passed only when the inbox has it.
    routing.agentTrafficPercent =
        static_cast<int>(inbox.if_contains("agentTrafficPercent") && inbox.at("agentTrafficPercent").is_number()
                             ? inbox.at("agentTrafficPercent").to_number<int64_t>()
                             : 100);
    if (auto* hours = inbox.if_contains("businessHours")) routing.businessHours = *hours;
    // The moment in the week is taken in the workspace's time zone.
    auto moment = conversations::weekMomentIn(timeZoneOf(w), atMs);
    auto first = conversations::firstResponder(routing, moment, turn.roll);
    // A person takes it: one hand_off decision explains why (traffic 70 gives "(30%)"), the
    // hand-off follows, and no answer is written.
    if (first != conversations::FirstResponder::Agent) {
      decisions.push_back(json::value(
          decide(w, t, "hand_off",
                 first == conversations::FirstResponder::PersonOutsideHours
                     ? "The message arrived outside the inbox's business hours, so a person of the team takes it."
                     : "This conversation falls in the share of traffic the inbox routes to people (" +
                           std::to_string(100 - routing.agentTrafficPercent) + "%).",
                 decideAt)));
      handOff(w, t, decideAt, out);
      out["decisionIds"] = std::move(decisions);
      return;
    }
    // Most conversations stay with the agent; some end at once, a few need a person.
    int pick = (turn.roll * 7 + 60) % 100;
    outcome = pick < 15 ? Outcome::HandOff : pick < 50 ? Outcome::Complete : Outcome::Respond;
  }
  // Respond and Complete start from active; Complete and the hand-off branch overwrite it below.
  out["status"] = "active";
  // Unsubscribe records only its own decision: no answer and no send decision.
  if (outcome == Outcome::Unsubscribe) {
    decisions.push_back(json::value(decide(
        w, t, "unsubscribe", "The contact asked not to be contacted again; no more messages are sent.", decideAt)));
    StoryTime story(msOf(decideAt));
    w.change("conversation", t.conversationId, {{"status", "unsubscribed"}});
    countOn(w, t.inboxId, {{"unsubscribed", 1}, {"activeConversations", -1}});
    out["status"] = "unsubscribed";
    out["decisionIds"] = std::move(decisions);
    return;
  }
  // The decision name follows the channel; calls and any other channel get respond.
  const char* respond = channel == "sms" ? "send_sms" : channel == "email" ? "send_email" : "respond";
  decisions.push_back(json::value(decide(w, t, respond,
                                         channel == "call" ? "The caller's question could be answered on the call."
                                                           : "The contact asked a question the knowledge base answers.",
                                         decideAt)));
  // Without answer, as for calls, the last time is decideAt's; an answer that writes nothing
  // returns atMs. With replyDelayMs 40000 and a reply, lastMs is atMs + 40000 and after is 4000 ms
  // later.
  int64_t lastMs = answer ? answer(atMs) : atMs + turn.replyDelayMs / 4;
  std::string after = isoFromMs(lastMs + turn.replyDelayMs / 10);
  // Later decisions are dated a tenth of the reply delay after the last message.
  if (outcome == Outcome::Complete) {
    decisions.push_back(
        json::value(decide(w, t, "complete", "The contact's request was handled and nothing is left to do.", after)));
    StoryTime story(msOf(after));
    w.change("conversation", t.conversationId, {{"status", "completed"}, {"completedAt", after}});
    countOn(w, t.inboxId, {{"completedConversations", 1}, {"activeConversations", -1}});
    out["status"] = "completed";
  } else if (outcome == Outcome::HandOff) {
    decisions.push_back(json::value(
        decide(w, t, "hand_off", "The contact asked for something only a person of the team can decide.", after)));
    handOff(w, t, after, out);
  } else {
    // Respond leaves the conversation active with a wait decision.
    decisions.push_back(json::value(decide(w, t, "wait", "Waiting for the contact to answer.", after)));
  }
  out["decisionIds"] = std::move(decisions);
}

// Used for a call with neither a recording nor a given transcript.
const std::vector<std::pair<std::string, std::string>> kFallbackTranscript = {
    {"Agent", "Thanks for calling, how can I help?"},
    {"Caller", "Hi, I'd like to know if you have an opening this Friday afternoon."},
    {"Agent", "We do, 2:30 PM is free. Shall I book it for you?"},
    {"Caller", "Yes please, that works."}};

}  // namespace

// Empty and "auto" both mean Auto; any other unknown name is a 400.
Outcome outcomeNamed(const std::string& name) {
  if (name.empty() || name == "auto") return Outcome::Auto;
  if (name == "respond") return Outcome::Respond;
  if (name == "complete") return Outcome::Complete;
  if (name == "handoff") return Outcome::HandOff;
  if (name == "unsubscribe") return Outcome::Unsubscribe;
  throw ApiError(400, "outcome must be one of auto, respond, complete, handoff, unsubscribe");
}

// Inserts the row, lists it as written and returns the new id.
std::string Writer::put(std::string_view entity, json::object fields) {
  auto row = app.records.insert(tx, actor, entity, fields);
  std::string id(row["id"].as_string());
  written.push_back(json::object{{"table", entity}, {"id", id}});
  return id;
}

// Updates the row and lists it as written, even when the update changed nothing.
void Writer::change(std::string_view entity, const std::string& id, json::object fields) {
  app.records.update(tx, actor, entity, id, fields);
  written.push_back(json::object{{"table", entity}, {"id", id}});
}

// An empty column lists every row of the entity; no rows gives an empty id.
std::string Writer::firstId(std::string_view entity, const std::string& column, const std::string& value) {
  auto rows = column.empty() ? app.records.list(actor.workspaceId, entity)
                             : app.records.list(actor.workspaceId, entity, column, value);
  return rows.empty() ? std::string() : std::string(rows.front()["id"].as_string());
}

// SMS and calls both look for phone receivers; a receiver whose preference excludes the channel is
// skipped. Each matching inbox, archived ones excluded, adds its first usable receiver once. pick
// selects among them cyclically, negatives as 0: three inboxes and pick 4 give index 1. None found
// is a 409.
InboxLine inboxFor(Writer& w, const std::string& channel, const std::string& inboxId, int pick) {
  const auto& ws = w.actor.workspaceId;
  std::string type = channel == "email" ? "email" : "phone";
  std::string refused = channel == "sms" ? "voice_only" : channel == "call" ? "sms_only" : "";
  std::vector<InboxLine> found;
  for (auto& inbox : w.app.records.list(ws, "inbox")) {
    if (!inboxId.empty() && text(inbox, "id") != inboxId) continue;
    if (text(inbox, "status") == "archived") continue;
    for (auto& r : w.app.records.list(ws, "inboxReceiver", "inboxId", text(inbox, "id"))) {
      if (text(r, "type") != type || text(r, "status") != "active") continue;
      if (!refused.empty() && text(r, "channelPreference") == refused) continue;
      std::string address = text(r, "emailAddress");
      if (type == "phone") {
        // A phone receiver's address is its number's row; a missing or deleted number skips the
        // receiver.
        auto number = w.app.records.get(ws, "channelPhoneNumber", text(r, "channelPhoneNumberId"));
        if (!number || !live(*number)) continue;
        address = text(*number, "phoneNumber");
      }
      found.push_back({text(inbox, "id"), address});
      break;
    }
  }
  if (!found.empty()) return found[static_cast<size_t>(std::max(pick, 0)) % found.size()];
  throw ApiError(409, channel == "email" ? "The workspace has no inbox with an active email address"
                                         : "The workspace has no inbox with an active phone number");
}

// An existing contact is matched by phone first, then by e-mail; only when neither matches is a
// new one made, with only the fields that are given.
std::string contactFor(Writer& w, const Caller& c, const std::string& ownerWu) {
  if (!c.phone.empty()) {
    if (auto id = w.firstId("contact", "phoneNumber", c.phone); !id.empty()) return id;
  }
  if (!c.email.empty()) {
    if (auto id = w.firstId("contact", "email", c.email); !id.empty()) return id;
  }
  json::object f{{"firstName", c.firstName}, {"lastName", c.lastName}};
  if (!c.phone.empty()) f["phoneNumber"] = c.phone;
  if (!c.email.empty()) f["email"] = c.email;
  if (!ownerWu.empty()) f["ownerWorkspaceUserId"] = ownerWu;
  return w.put("contact", f);
}

// Reads the contact back so the story uses the stored phone and e-mail, falling back to what was
// given for each empty one.
Caller callerOf(Writer& w, const std::string& contactId, const Caller& given) {
  auto row = w.app.records.get(w.actor.workspaceId, "contact", contactId);
  if (!row) return given;
  auto field = [&](const char* key, const std::string& fallback) {
    auto value = text(*row, key);
    return value.empty() ? fallback : value;
  };
  // A known contact is named as the book names them, whatever the caller was taken for.
  bool named = !text(*row, "firstName").empty() || !text(*row, "lastName").empty();
  return {named ? text(*row, "firstName") : given.firstName, named ? text(*row, "lastName") : given.lastName,
          field("phoneNumber", given.phone), field("email", given.email)};
}

// Replaces each {first} with the first name; at moves past the inserted name, so a name containing
// the slot is not expanded again. Without a name the slot goes, with the space before it: "Hi
// {first}!" becomes "Hi!".
std::string personal(std::string words, const Caller& c) {
  static const std::string kSlot = "{first}";
  for (size_t at = words.find(kSlot); at != std::string::npos; at = words.find(kSlot, at)) {
    if (!c.firstName.empty()) {
      words.replace(at, kSlot.size(), c.firstName);
      at += c.firstName.size();
    } else if (at > 0 && words[at - 1] == ' ') {
      words.erase(at - 1, kSlot.size() + 1);  // "Hello {first}," greets without a name: "Hello,"
      --at;
    } else {
      words.erase(at, kSlot.size());
    }
  }
  return words;
}

// Full name when known, otherwise the phone number, otherwise the e-mail address.
static std::string displayName(const Caller& c) {
  std::string name = c.firstName;
  if (!c.lastName.empty()) name += (name.empty() ? "" : " ") + c.lastName;
  if (!name.empty()) return name;
  return c.phone.empty() ? c.email : c.phone;
}

json::object inboundCall(Writer& w, const Caller& given, const std::string& inboxId, int64_t atMs,
                         const std::vector<std::pair<std::string, std::string>>& transcript,
                         const std::string& recording, const AgentTurn& turn) {
  StoryTime story(atMs);
  std::string at = isoFromMs(atMs);
  // The contact is resolved before the conversation, with no owner given.
  Thread t{inboxId, {}, contactFor(w, given, ""), 0};
  const Caller c = callerOf(w, t.contactId, given);
  std::string lineNumber;
  try {
    lineNumber = inboxFor(w, "call", inboxId).address;
  } catch (const ApiError&) {
    // A missing line does not stop the call; a fixed number is used instead.
    lineNumber = "+15550100100";  // an inbox without a line still shows its calls
  }
  t.conversationId = newConversation(w, t, at, "Answer the caller's question", turn.sentiment);

  json::array lines;
  double duration = 0;
  // A found recording supplies both transcript and duration; otherwise lines are built and timed
  // here.
  const auto* rec = recording.empty() ? nullptr : conversations::findRecording(w.app.settings.recordingsDir, recording);
  if (rec) {
    lines = rec->transcript;
    duration = rec->durationSeconds;
  } else {
    int64_t s = 0;
    for (auto& [speaker, said] : transcript.empty() ? kFallbackTranscript : transcript) {
      std::string line = personal(said, c);
      lines.push_back(json::object{{"speaker", speaker}, {"text", line}, {"timestamp", s}});
      // Each line takes 3 s plus 1 s per 15 characters: a 45-character line takes 6 s, and the
      // total becomes the duration.
      s += 3 + static_cast<int64_t>(line.size() / 15);
    }
    duration = static_cast<double>(s);
  }
  std::string call = w.put("channelCallMessage", {{"direction", "inbound"},
                                                  {"fromNumber", c.phone},
                                                  {"toNumber", lineNumber},
                                                  {"contactId", t.contactId},
                                                  {"conversationId", t.conversationId},
                                                  {"status", "completed"},
                                                  {"transcriptionStatus", "completed"},
                                                  {"summaryStatus", "completed"}});
  json::object details{{"durationSeconds", duration}, {"transcript", lines}};
  if (rec) details["recording"] = rec->name;
  // Duration, transcript and any recording name are stored as the call row's details, after the
  // row exists.
  w.app.records.setDetails(w.actor.workspaceId, call, details);
  std::string preview = "Call";
  // The conversation preview is the last transcript line, or "Call" when there is none.
  if (!lines.empty()) preview = text(lines.back().as_object(), "text");
  std::string msg = addMessage(w, t, "call", "channelCallMessageId", call, at, preview, "contact");
  json::object out{{"inboxId", inboxId},
                   {"contactId", t.contactId},
                   {"conversationId", t.conversationId},
                   {"callMessageId", call},
                   {"conversationMessageId", msg}};
  // The agent acts from the end of the call, and with no answer function nothing is sent back on a
  // call.
  int64_t endMs = atMs + static_cast<int64_t>(duration * 1000);
  agentTurn(w, t, "call", endMs, turn, nullptr, out);
  if (turn.announce) notifyAll(w, "New call from " + displayName(c), preview, t);
  return out;
}

json::object inboundSms(Writer& w, const Caller& given, const std::string& inboxId, int64_t atMs,
                        const std::string& bodyText, const std::string& replyText, const AgentTurn& turn,
                        const std::string& followUpText) {
  StoryTime story(atMs);
  std::string at = isoFromMs(atMs);
  Thread t{inboxId, {}, contactFor(w, given, ""), 0};
  const Caller c = callerOf(w, t.contactId, given);
  // Texts are personalised with the resolved caller, so a stored contact's first name wins over
  // the given one.
  const std::string body = personal(bodyText, c), reply = personal(replyText, c), followUp = personal(followUpText, c);
  std::string line;
  try {
    line = inboxFor(w, "sms", inboxId).address;
  } catch (const ApiError&) {
    line = "+15550100100";
  }
  t.conversationId = newConversation(w, t, at, "Reply to the text message", turn.sentiment);
  // The workspace's number row is looked up by its side of the exchange: the recipient for inbound
  // texts, the sender for outbound. Returns the SMS id and the conversation message id.
  auto sendText = [&](const std::string& from, const std::string& to, const std::string& words, const std::string& when,
                      bool inbound) {
    StoryTime sent(msOf(when));
    json::object f{{"direction", inbound ? "inbound" : "outbound"},
                   {"fromNumber", from},
                   {"toNumber", to},
                   {"phoneNumberId", w.firstId("channelPhoneNumber", "phoneNumber", inbound ? to : from)},
                   {"messageBody", words},
                   {"contactId", t.contactId},
                   {"conversationId", t.conversationId},
                   {"segmentCount", "1"},
                   {"status", inbound ? "received" : "delivered"},
                   {"sentAt", when}};
    if (!inbound) f["deliveredAt"] = when;
    std::string sms = w.put("channelSmsMessage", f);
    std::string msg = addMessage(w, t, "sms", "channelSmsMessageId", sms, when, words, inbound ? "contact" : "agent");
    return std::make_pair(sms, msg);
  };
  auto [sms, msg] = sendText(c.phone, line, body, at, true);
  json::object out{{"inboxId", inboxId},
                   {"contactId", t.contactId},
                   {"conversationId", t.conversationId},
                   {"smsMessageId", sms},
                   {"conversationMessageId", msg}};
  // With no reply text, or a recipient the check refuses, nothing is sent and fromMs comes back.
  // Otherwise the reply goes out after replyDelayMs, and any follow-up arrives from the contact 4
  // minutes (240000 ms) later.
  auto answer = [&](int64_t fromMs) -> int64_t {
    if (reply.empty() || !mayAnswer(w, "phone", c.phone)) return fromMs;
    int64_t replyMs = fromMs + turn.replyDelayMs;
    out["replySmsMessageId"] = sendText(line, c.phone, reply, isoFromMs(replyMs), false).first;
    if (followUp.empty()) return replyMs;
    int64_t laterMs = replyMs + 4 * 60 * kSecond;
    out["followUpSmsMessageId"] = sendText(c.phone, line, followUp, isoFromMs(laterMs), true).first;
    return laterMs;
  };
  agentTurn(w, t, "sms", atMs, turn, answer, out);
  if (turn.announce) notifyAll(w, "New text from " + displayName(c), body, t);
  return out;
}

json::object inboundEmail(Writer& w, const Caller& given, const std::string& inboxId, int64_t atMs,
                          const std::string& subjectText, const std::string& bodyText, const std::string& replyText,
                          const AgentTurn& turn, const std::string& followUpText) {
  StoryTime story(atMs);
  std::string at = isoFromMs(atMs);
  Thread t{inboxId, {}, contactFor(w, given, ""), 0};
  const Caller c = callerOf(w, t.contactId, given);
  const std::string subject = personal(subjectText, c), body = personal(bodyText, c), reply = personal(replyText, c),
                    followUp = personal(followUpText, c);
  std::string address;
  try {
    address = inboxFor(w, "email", inboxId).address;
  } catch (const ApiError&) {
    address = "hello@demo-workspace.example";
  }
  t.conversationId = newConversation(w, t, at, "Answer the e-mail", turn.sentiment);
  // The inbox domain follows '@'; without one, find returns npos, which plus one wraps to 0, so
  // the whole address is used.
  std::string domain = address.substr(address.find('@') + 1);
  std::string domainId = w.firstId("channelEmailDomain", "domain", domain);
  // Every mail of the conversation shares this thread id.
  std::string thread = "<" + t.conversationId + "@" + domain + ">";
  std::string previousId;
  auto mail = [&](bool inbound, const std::string& words, const std::string& when) {
    StoryTime sent(msOf(when));
    // The message id uses the sequence addMessage is about to assign; inbound mail takes the
    // domain of the contact's address.
    std::string messageId = "<" + t.conversationId + "." + std::to_string(t.sequence + 1) + "@" +
                            (inbound ? c.email.substr(c.email.find('@') + 1) : domain) + ">";
    json::object f{{"direction", inbound ? "inbound" : "outbound"},
                   {"fromAddress", inbound ? c.email : address},
                   {"toAddresses", json::array{json::string(inbound ? address : c.email)}},
                   {"subject", t.sequence == 0 ? subject : "Re: " + subject},
                   {"contactId", t.contactId},
                   {"messageId", messageId},
                   {"threadId", thread},
                   {"status", inbound ? "received" : "delivered"},
                   {"sentAt", when},
                   {"deliveredAt", when}};
    // Each mail answers the one before it, and its id becomes the next one's inReplyTo.
    if (!previousId.empty()) f["inReplyTo"] = previousId;
    if (!domainId.empty()) f["emailDomainId"] = domainId;
    previousId = messageId;
    std::string email = w.put("channelEmailMessage", f);
    // The body is kept in the row's details rather than its fields.
    w.app.records.setDetails(w.actor.workspaceId, email, {{"textBody", words}, {"conversationId", t.conversationId}});
    std::string msg =
        addMessage(w, t, "email", "channelEmailMessageId", email, when, words, inbound ? "contact" : "agent");
    return std::make_pair(email, msg);
  };
  auto [email, msg] = mail(true, body, at);
  json::object out{{"inboxId", inboxId},
                   {"contactId", t.contactId},
                   {"conversationId", t.conversationId},
                   {"emailMessageId", email},
                   {"conversationMessageId", msg}};
  auto answer = [&](int64_t fromMs) -> int64_t {
    if (reply.empty() || !mayAnswer(w, "email", c.email)) return fromMs;
    int64_t replyMs = fromMs + turn.replyDelayMs;
    out["replyEmailMessageId"] = mail(false, reply, isoFromMs(replyMs)).first;
    if (followUp.empty()) return replyMs;
    // The contact's follow-up comes two hours later and quotes the reply under a line naming the
    // reply's date, the first ten characters of its ISO stamp.
    int64_t laterMs = replyMs + 2 * 3600 * kSecond;
    // Mail programs quote the message answered below the new text.
    std::string quoted = followUp + "\n\nOn " + isoFromMs(replyMs).substr(0, 10) + ", " + address + " wrote:\n";
    size_t start = 0;
    // Using <= gives a final empty line too: "a\nb" becomes "> a\n> b\n", while "a\n" adds a last
    // "> " line.
    while (start <= reply.size()) {
      size_t end = reply.find('\n', start);
      if (end == std::string::npos) end = reply.size();
      quoted += "> " + reply.substr(start, end - start) + "\n";
      start = end + 1;
    }
    out["followUpEmailMessageId"] = mail(true, quoted, isoFromMs(laterMs)).first;
    return laterMs;
  };
  agentTurn(w, t, "email", atMs, turn, answer, out);
  if (turn.announce) notifyAll(w, "New e-mail from " + displayName(c), subject, t);
  return out;
}

// Takes the system-made "type" field of contacts, the last match if several; at() throws when a
// definition lacks key or createdBySystem. The suggested value is always "customer".
std::string facetSuggestion(Writer& w, const std::string& contactId, const std::string& why) {
  std::string type;
  for (auto& def :
       w.app.records.list(w.actor.workspaceId, "facetDefinition", "targetObjectType", std::string("contact")))
    if (def.at("key").as_string() == "type" && def.at("createdBySystem").as_bool()) type = def.at("id").as_string();
  if (type.empty()) throw ApiError(409, "The workspace has no contact Type field");
  return w.put("facetSuggestion", {{"facetDefinitionId", type},
                                   {"targetObjectType", "contact"},
                                   {"targetObjectId", contactId},
                                   {"valueText", "customer"},
                                   {"sourceType", "conversation"},
                                   {"sourceDescription", why}});
}

json::object aiSuggestion(Writer& w, const std::string& contactId, const std::string& title,
                          const std::string& reasoning) {
  // Stores a pending, high-confidence task suggestion and notifies every active workspace user of
  // it.
  std::string id = w.put("taskSuggestion", {{"contactId", contactId},
                                            {"title", title},
                                            {"reasoning", reasoning},
                                            {"confidence", "high"},
                                            {"dueDateHint", "tomorrow"},
                                            {"sourceType", "conversation"},
                                            {"status", "pending"}});
  for (auto& wu : w.app.records.list(w.actor.workspaceId, "workspaceUser", "status", std::string("active")))
    w.put("notification", {{"workspaceUserId", wu["id"]},
                           {"title", "New AI suggestion"},
                           {"body", title},
                           {"type", "task_suggestion"},
                           {"relatedEntityType", "taskSuggestion"},
                           {"relatedEntityId", id},
                           {"href", "/tasks"}});
  return {{"taskSuggestionId", id}, {"contactId", contactId}};
}

}  // namespace tsr::demo
