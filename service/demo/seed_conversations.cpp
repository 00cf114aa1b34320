// The demo inboxes' last two weeks: calls with their recordings and transcripts
// and texts on the Support line, e-mail threads with quoted history in Sales;
// the agent answers, decides, completes and hands off by each inbox's rules.
#include "conversations/handoff.hpp"
#include "core/clock.hpp"
#include "demo/activity.hpp"

namespace json = boost::json;

namespace tsr::demo {

namespace {

constexpr int64_t kHour = 3600 * 1000;

std::string inboxNamed(api::App& app, const std::string& ws, const std::string& name) {
  for (auto& inbox : app.records.list(ws, "inbox", "name", name)) return std::string(inbox.at("id").as_string());
  return {};
}

const Caller kPeople[] = {
    {"Marisol", "Vega", "+15125550201", "marisol.vega@example.com"},
    {"Owen", "Hartley", "+15125550202", "owen.hartley@example.net"},
    {"Keiko", "Tanaka", "+15125550203", "keiko.tanaka@example.org"},
    {"Rafael", "Duarte", "+15125550204", "rafael.duarte@example.com"},
    {"Greta", "Olsen", "+15125550205", "greta.olsen@example.net"},
    {"Malik", "Johnson", "+15125550206", "malik.johnson@example.org"},
    {"Sofia", "Marin", "+15125550207", "sofia.marin@example.com"},
    {"Declan", "Price", "+15125550208", "declan.price@example.net"},
    {"Nadia", "Haddad", "+15125550209", "nadia.haddad@example.org"},
    {"Victor", "Chen", "+15125550210", "victor.chen@example.com"},
    {"Ines", "Moreau", "+15125550211", "ines.moreau@example.net"},
    {"Theo", "Brandt", "+15125550212", "theo.brandt@example.org"},
};
// A weekday `daysAgo` days back (or earlier, past a weekend) at the hour in the
// demo's zone, always before now; the demo inboxes' agents answer in those hours.
int64_t weekdayAt(int64_t now, int64_t daysAgo, int hour, int minute) {
  constexpr int64_t kDay = 24 * kHour;
  const std::string zone = "America/Chicago";
  int64_t at = (now / kDay - daysAgo) * kDay + (hour + 6) * kHour + minute * 60 * 1000;
  // Local time is UTC-6 in winter and UTC-5 in summer: both fall inside the hours.
  while (at > now - kHour) at -= kDay;
  for (;;) {
    int weekday = conversations::weekMomentIn(zone, at).weekday;
    if (weekday != 0 && weekday != 6) return at;
    at -= kDay;
  }
}

const char* const kSentiments[] = {"positive", "neutral", "negative", "neutral", "positive"};

struct TextThread {
  const char* message;
  const char* reply;
  const char* followUp;
};
const TextThread kTexts[] = {
    {"Hi, do you have anything free tomorrow morning?", "Good morning! I can offer 9:30 or 11:00 tomorrow.",
     "11 please"},
    {"I need to cancel my appointment on Friday, sorry.",
     "No problem, I've cancelled Friday's appointment. Would you like a new time?", ""},
    {"How much is a follow-up session?", "A 30-minute follow-up session is $55.", "Great, thanks!"},
    {"Running 10 minutes late, sorry!", "Thanks for letting us know, see you soon.", ""},
    {"Do you accept Aetna insurance?",
     "We accept most Aetna plans. Could you send a photo of your card so we can check yours?", "Sent it by email"},
    {"Can my son come to my appointment with me?", "Of course, family members are welcome.", ""},
    {"Is the clinic accessible by wheelchair?", "Yes, the entrance and all treatment rooms are step-free.", ""},
    {"My knee still hurts after the session, is that normal?",
     "Some soreness for a day or two is common. If it gets worse, we'll get a therapist to call you.",
     "It's getting worse actually"},
};

struct CallScript {
  const char* recording;  // empty: a call without audio
  std::vector<std::pair<std::string, std::string>> transcript;
};

struct MailThread {
  const char* subject;
  const char* body;
  const char* reply;
  const char* followUp;
};
const MailThread kMails[] = {
    {"Corporate wellness program",
     "Hello,\n\nWe're a logistics company with 40 staff. Do you offer group posture workshops?\n\nGideon",
     "Hello Gideon,\n\nWe do! Our posture workshops run for 90 minutes for up to 30 people. I've attached our "
     "brochure.\n\nBest regards,\nDemo Workspace Sales",
     "Thanks, that looks good. Could we do two sessions in March?"},
    {"Pricing for 10 sessions", "Hi,\n\nIs there a discount if I buy a pack of 10 sessions?\n\nThanks,\nMarisol",
     "Hi Marisol,\n\nYes: a pack of 10 sessions is $720 instead of $850.\n\nBest regards,\nDemo Workspace Sales",
     "Perfect, how do I pay?"},
    {"Partnership with our gym",
     "Hello,\n\nI manage a gym nearby and would like to refer members to you. Can we talk about a partnership?\n\n"
     "Owen",
     "Hello Owen,\n\nThat sounds great. Our sales lead will get in touch to set up a meeting.\n\nBest regards,\nDemo "
     "Workspace Sales",
     ""},
    {"Invoice for last month",
     "Hi,\n\nCould you resend the invoice for our team sessions last month? Our accounts team lost it.\n\nKeiko",
     "Hi Keiko,\n\nOf course, I've resent it to this address.\n\nBest regards,\nDemo Workspace Sales",
     "Got it, thank you!"},
    {"Question about the summer offer", "Hello,\n\nDoes the summer assessment offer apply to my whole team?\n\nRafael",
     "Hello Rafael,\n\nThe offer is for new patients; every new member of your team qualifies.\n\nBest "
     "regards,\nDemo Workspace Sales",
     ""},
    {"Unhappy with the quote",
     "Hi,\n\nThe quote you sent is much higher than we discussed on the phone. Please explain.\n\nGreta",
     "Hi Greta,\n\nI'm sorry for the confusion. A person from our team will review the quote with you.\n\nBest "
     "regards,\nDemo Workspace Sales",
     "I'd appreciate that, today if possible."},
    {"Workshop for new parents", "Hello,\n\nDo you run back-care workshops for new parents?\n\nMalik",
     "Hello Malik,\n\nYes, on the first Saturday of each month. Shall I reserve a place?\n\nBest regards,\nDemo "
     "Workspace Sales",
     "Yes, two places please."},
    {"Cancel our contract", "Hi,\n\nWe'd like to end our corporate contract at the end of the month.\n\nSofia",
     "Hi Sofia,\n\nI'm sorry to hear that. I've passed your request to our team, who will confirm the details.\n\n"
     "Best regards,\nDemo Workspace Sales",
     ""},
    {"Chair massage at our event",
     "Hello,\n\nCould you provide chair massages at our company event on the 14th?\n\nDeclan",
     "Hello Declan,\n\nWe can send two therapists for up to four hours. I'll send you a quote today.\n\nBest "
     "regards,\nDemo Workspace Sales",
     ""},
    {"Forwarded: benefits question",
     "Hi,\n\nMy HR colleague asked me to forward this to you.\n\n---------- Forwarded message ---------\nFrom: HR\n"
     "Do our health benefits cover your treatments?\n\nNadia",
     "Hi Nadia,\n\nMost health benefit plans do; we can send a receipt your insurer accepts.\n\nBest regards,\nDemo "
     "Workspace Sales",
     ""},
};

}  // namespace

void seedConversations(api::App& app, store::Db::Tx& tx, const std::string& ws) {
  std::string support = inboxNamed(app, ws, "Support");
  std::string sales = inboxNamed(app, ws, "Sales");
  if (support.empty() || sales.empty()) return;
  // The agent writes these, not a member.
  Writer w{app, tx, {ws, std::nullopt}, {}};
  int64_t now = nowMs();
  int turn = 0;
  auto agent = [&](Outcome outcome = Outcome::Auto) {
    AgentTurn a;
    a.outcome = outcome;
    a.roll = (turn * 37 + 11) % 100;
    a.sentiment = kSentiments[turn % std::size(kSentiments)];
    a.announce = false;
    ++turn;
    return a;
  };
  auto person = [&](int i) { return kPeople[i % std::size(kPeople)]; };

  const CallScript calls[] = {
      {"booking", {}},
      {"billing", {}},
      {"hours", {}},
      {"",
       {{"Agent", "Good afternoon, Demo Workspace support, how can I help?"},
        {"Caller", "I want to speak to a person about my treatment plan, please."},
        {"Agent", "Of course, I'm passing you to a colleague now."}}},
      {"booking", {}},
      {"",
       {{"Agent", "Hello, Demo Workspace support."},
        {"Caller", "Hi, just checking my appointment is still on for Monday at ten."},
        {"Agent", "Yes, Monday at 10 AM with Dana. See you then!"}}},
      {"hours", {}},
      {"billing", {}},
  };
  // Calls and texts on the Support line, spread over the last two weeks.
  for (size_t i = 0; i < std::size(calls); ++i) {
    // Every third call came in the evening, when a person takes it.
    int64_t at = i % 3 == 2 ? now - static_cast<int64_t>(i * 41 + 2) * kHour : weekdayAt(now, 1 + i, 9 + i % 8, 10);
    Outcome outcome = i == 1 || i == 3 ? Outcome::HandOff : Outcome::Auto;
    inboundCall(w, person(static_cast<int>(i)), support, at, calls[i].transcript, calls[i].recording, agent(outcome));
  }
  for (size_t i = 0; i < std::size(kTexts); ++i) {
    int64_t at = weekdayAt(now, i * 2 / 3, 10 + i % 6, 17 + static_cast<int>(i) * 5);
    Outcome outcome = i == 7 ? Outcome::HandOff : i == 1 ? Outcome::Complete : Outcome::Auto;
    inboundSms(w, person(static_cast<int>(i) + 4), support, at, kTexts[i].message, kTexts[i].reply, agent(outcome),
               kTexts[i].followUp);
  }
  // A contact whose number is on the block list texted STOP: replies to it are refused.
  inboundSms(w, {"Nora", "Blake", "+15125550187", "nora.blake@example.com"}, support, now - 9 * 24 * kHour, "STOP", "",
             agent(Outcome::Unsubscribe));
  // E-mail threads in Sales; some contacts answer, quoting the agent's reply.
  for (size_t i = 0; i < std::size(kMails); ++i) {
    int64_t at = weekdayAt(now, 1 + i, 9 + i % 5, 5 + static_cast<int>(i) * 4);
    AgentTurn turn = agent(i == 5 || i == 7 ? Outcome::HandOff : i == 3 ? Outcome::Complete : Outcome::Auto);
    turn.replyDelayMs = 3 * 60 * 1000;  // e-mail is answered in minutes, not seconds
    inboundEmail(w, person(static_cast<int>(i)), sales, at, kMails[i].subject, kMails[i].body, kMails[i].reply, turn,
                 kMails[i].followUp);
  }
}

}  // namespace tsr::demo
