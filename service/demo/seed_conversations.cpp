// The demo inboxes' last two weeks: calls with their recordings and transcripts
// and texts on the Support line, e-mail threads with quoted history in Sales;
// the agent answers, decides, completes and hands off by each inbox's rules.
// Each thread is written from its contact's record: who writes, from which
// number or address, and the name they sign and are greeted by.
#include <algorithm>
#include <functional>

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

// A person of the demo's book, by name.
struct Who {
  const char* first;
  const char* last;
};

std::string contactNamed(api::App& app, const std::string& ws, const Who& who) {
  for (auto& c : app.records.list(ws, "contact", "firstName", std::string(who.first)))
    if (c.at("lastName").is_string() && c.at("lastName").as_string() == who.last)
      return std::string(c.at("id").as_string());
  throw std::logic_error(std::string("the demo book has no ") + who.first + " " + who.last);
}

// A weekday `daysAgo` days back (or earlier, past a weekend) at the hour in the
// demo's zone, always before now; the demo inboxes' agents answer in those hours.
int64_t weekdayAt(int64_t now, int64_t daysAgo, int hour, int minute) {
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
  Who who;
  const char* message;
  const char* reply;
  const char* followUp;
};
const TextThread kTexts[] = {
    {{"Zoe", "Lambert"},
     "Hi, do you have anything free tomorrow morning?",
     "Good morning {first}! I can offer 9:30 or 11:00 tomorrow.",
     "11 please"},
    {{"Beatriz", "Santos"},
     "I need to cancel my appointment on Friday, sorry.",
     "No problem, I've cancelled Friday's appointment. Would you like a new time?",
     ""},
    {{"Ingrid", "Berg"}, "How much is a follow-up session?", "A 30-minute follow-up session is $55.", "Great, thanks!"},
    {{"Kofi", "Asante"}, "Running 10 minutes late, sorry!", "Thanks for letting us know, {first}, see you soon.", ""},
    {{"Tamar", "Levi"},
     "Do you accept Aetna insurance?",
     "We accept most Aetna plans. Could you send a photo of your card so we can check yours?",
     "Sent it by email"},
    {{"Gabriel", "Rossi"}, "Can my son come to my appointment with me?", "Of course, family members are welcome.", ""},
    {{"Umar", "Siddiqui"},
     "Is the clinic accessible by wheelchair?",
     "Yes, the entrance and all treatment rooms are step-free.",
     ""},
    {{"Ximena", "Alvarado"},
     "My knee still hurts after the session, is that normal?",
     "Some soreness for a day or two is common. If it gets worse, we'll get a therapist to call you.",
     "It's getting worse actually"},
};

struct CallScript {
  Who who;
  const char* recording;  // empty: a call without audio
  std::vector<std::pair<std::string, std::string>> transcript;
};

struct MailThread {
  Who who;
  const char* subject;
  const char* body;
  const char* reply;
  const char* followUp;
};
const MailThread kMails[] = {
    {{"Umar", "Siddiqui"},
     "Corporate wellness program",
     "Hello,\n\nWe're a car dealership with 40 staff. Do you offer group posture workshops?\n\n{first}",
     "Hello {first},\n\nWe do! Our posture workshops run for 90 minutes for up to 30 people. I've attached our "
     "brochure.\n\nBest regards,\nDemo Workspace Sales",
     "Thanks, that looks good. Could we do two sessions in March?"},
    {{"Lucia", "Ferrante"},
     "Pricing for 10 sessions",
     "Hi,\n\nIs there a discount if I buy a pack of 10 sessions?\n\nThanks,\n{first}",
     "Hi {first},\n\nYes: a pack of 10 sessions is $720 instead of $850.\n\nBest regards,\nDemo Workspace Sales",
     "Perfect, how do I pay?"},
    {{"Owen", "Gallagher"},
     "Partnership with our gym",
     "Hello,\n\nI manage a gym nearby and would like to refer members to you. Can we talk about a partnership?\n\n"
     "{first}",
     "Hello {first},\n\nThat sounds great. Our sales lead will get in touch to set up a meeting.\n\nBest "
     "regards,\nDemo Workspace Sales",
     ""},
    {{"Deepa", "Krishnan"},
     "Invoice for last month",
     "Hi,\n\nCould you resend the invoice for our team sessions last month? Our accounts team lost it.\n\n{first}",
     "Hi {first},\n\nOf course, I've resent it to this address.\n\nBest regards,\nDemo Workspace Sales",
     "Got it, thank you!"},
    {{"Yusuf", "Demir"},
     "Question about the summer offer",
     "Hello,\n\nDoes the summer assessment offer apply to my whole team?\n\n{first}",
     "Hello {first},\n\nThe offer is for new patients; every new member of your team qualifies.\n\nBest "
     "regards,\nDemo Workspace Sales",
     ""},
    {{"Wes", "Hollister"},
     "Unhappy with the quote",
     "Hi,\n\nThe quote you sent is much higher than we discussed on the phone. Please explain.\n\n{first}",
     "Hi {first},\n\nI'm sorry for the confusion. A person from our team will review the quote with you.\n\nBest "
     "regards,\nDemo Workspace Sales",
     "I'd appreciate that, today if possible."},
    {{"Ximena", "Alvarado"},
     "Workshop for new parents",
     "Hello,\n\nDo you run back-care workshops for new parents?\n\n{first}",
     "Hello {first},\n\nYes, on the first Saturday of each month. Shall I reserve a place?\n\nBest regards,\nDemo "
     "Workspace Sales",
     "Yes, two places please."},
    {{"Aaron", "Feldman"},
     "Cancel our contract",
     "Hi,\n\nWe'd like to end our corporate contract at the end of the month.\n\n{first}",
     "Hi {first},\n\nI'm sorry to hear that. I've passed your request to our team, who will confirm the details.\n\n"
     "Best regards,\nDemo Workspace Sales",
     ""},
    {{"Quinn", "Delacroix"},
     "Chair massage at our event",
     "Hello,\n\nCould you provide chair massages at our company event on the 14th?\n\n{first}",
     "Hello {first},\n\nWe can send two therapists for up to four hours. I'll send you a quote today.\n\nBest "
     "regards,\nDemo Workspace Sales",
     ""},
    {{"Kofi", "Asante"},
     "Forwarded: benefits question",
     "Hi,\n\nMy HR colleague asked me to forward this to you.\n\n---------- Forwarded message ---------\nFrom: HR\n"
     "Do our health benefits cover your treatments?\n\n{first}",
     "Hi {first},\n\nMost health benefit plans do; we can send a receipt your insurer accepts.\n\nBest regards,\nDemo "
     "Workspace Sales",
     ""},
};

}  // namespace

void seedConversations(api::App& app, store::Db::Tx& tx, const std::string& ws, int64_t now) {
  std::string support = inboxNamed(app, ws, "Support");
  std::string sales = inboxNamed(app, ws, "Sales");
  if (support.empty() || sales.empty()) return;
  // The agent writes these, not a member.
  Writer w{app, tx, {ws, std::nullopt}, {}};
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
  // Only the contact is looked up here: the steps take name, number and address from its record.
  auto person = [&](const Who& who) {
    auto contact = app.records.get(ws, "contact", contactNamed(app, ws, who));
    Caller c;
    if (auto* phone = contact->if_contains("phoneNumber"); phone && phone->is_string()) c.phone = phone->as_string();
    if (auto* email = contact->if_contains("email"); email && email->is_string()) c.email = email->as_string();
    return c;
  };

  const CallScript calls[] = {
      {{"Rosa", "Jimenez"}, "booking", {}},
      {{"Sven", "Lindqvist"}, "billing", {}},
      {{"Priya", "Raman"}, "hours", {}},
      {{"Valentina", "Cruz"},
       "",
       {{"Agent", "Good afternoon, Demo Workspace support, how can I help?"},
        {"Caller", "Hi, this is {first}. I want to speak to a person about my treatment plan, please."},
        {"Agent", "Of course, {first}, I'm passing you to a colleague now."}}},
      {{"Emeka", "Obi"}, "booking", {}},
      {{"Fiona", "MacLeod"},
       "",
       {{"Agent", "Hello, Demo Workspace support."},
        {"Caller", "Hi, just checking my appointment is still on for Monday at ten."},
        {"Agent", "Yes {first}, Monday at 10 AM with Dana. See you then!"}}},
      {{"Marcus", "Oyelaran"}, "hours", {}},
      {{"Nadia", "Petrova"}, "billing", {}},
  };
  // Each story is told in the order it happened, so the counters and team members
  // that several of them change are last changed by the latest.
  std::vector<std::pair<int64_t, std::function<void()>>> stories;
  auto tell = [&](int64_t at, std::function<void()> story) { stories.emplace_back(at, std::move(story)); };
  // Calls and texts on the Support line, spread over the last two weeks.
  for (size_t i = 0; i < std::size(calls); ++i) {
    // Every third call came in the evening, when a person takes it.
    int64_t at = i % 3 == 2 ? now - static_cast<int64_t>(i * 41 + 2) * kHour : weekdayAt(now, 1 + i, 9 + i % 8, 10);
    Outcome outcome = i == 1 || i == 3 ? Outcome::HandOff : Outcome::Auto;
    tell(at, [&, i, at, turn = agent(outcome)] {
      inboundCall(w, person(calls[i].who), support, at, calls[i].transcript, calls[i].recording, turn);
    });
  }
  for (size_t i = 0; i < std::size(kTexts); ++i) {
    int64_t at = weekdayAt(now, i * 2 / 3, 10 + i % 6, 17 + static_cast<int>(i) * 5);
    Outcome outcome = i == 7 ? Outcome::HandOff : i == 1 ? Outcome::Complete : Outcome::Auto;
    tell(at, [&, i, at, turn = agent(outcome)] {
      inboundSms(w, person(kTexts[i].who), support, at, kTexts[i].message, kTexts[i].reply, turn, kTexts[i].followUp);
    });
  }
  // A number the book did not know texted STOP (its contact starts there); it is on the
  // block list, so replies to it are refused.
  int64_t stop = now - 9 * 24 * kHour;
  tell(stop, [&, stop, turn = agent(Outcome::Unsubscribe)] {
    inboundSms(w, {"Nora", "Blake", "+15125550187", "nora.blake@example.com"}, support, stop, "STOP", "", turn);
  });
  // E-mail threads in Sales; some contacts answer, quoting the agent's reply.
  for (size_t i = 0; i < std::size(kMails); ++i) {
    int64_t at = weekdayAt(now, 1 + i, 9 + i % 5, 5 + static_cast<int>(i) * 4);
    AgentTurn turn = agent(i == 5 || i == 7 ? Outcome::HandOff : i == 3 ? Outcome::Complete : Outcome::Auto);
    turn.replyDelayMs = 3 * 60 * 1000;  // e-mail is answered in minutes, not seconds
    tell(at, [&, i, at, turn] {
      inboundEmail(w, person(kMails[i].who), sales, at, kMails[i].subject, kMails[i].body, kMails[i].reply, turn,
                   kMails[i].followUp);
    });
  }
  std::stable_sort(stories.begin(), stories.end(), [](auto& a, auto& b) { return a.first < b.first; });
  for (auto& [at, story] : stories) story();
}

}  // namespace tsr::demo
