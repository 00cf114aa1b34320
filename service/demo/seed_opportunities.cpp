// The demo workspace's deals: patients' treatment plans in the Default pipeline
// (its system stages) and the clinic's corporate wellness deals in "Sales". Each
// deal is opened after its contact came to the clinic and then moves through its
// stages at its own moments, so its timeline tells how it got where it is.
#include "core/clock.hpp"
#include "demo/activity.hpp"
#include "facets/values.hpp"
#include "opportunities/stages.hpp"

namespace json = boost::json;

namespace tsr::demo {

namespace {

// One hour in milliseconds, the unit that now, kDay and the ISO helpers work in; it shifts each
// deal's moments off whole-day boundaries.
constexpr int64_t kHour = 3600 * 1000;

// One seeded deal. open() finds its contact by exact first name, starts it in the stage named by
// path's first key and makes one stage change for each later key.
struct Deal {
  const char* contact;  // first name, as the book holds it
  const char* name;
  double value;
  // Must hold at least one key, since open() reads front(). Every key must exist in the stage map
  // the deal is opened with, or stageIds.at throws and seeding stops.
  std::vector<const char*> path;  // stage keys, from where it was opened to where it is
  // Both count whole days back from now. When lastDaysAgo does not give a moment after the
  // opening, open() falls back to the midpoint between the opening and now.
  int openedDaysAgo, lastDaysAgo;
  // Picks both the writer that makes the deal's changes and the ownerWorkspaceUserId stored on it.
  bool member;  // owned (and worked) by the member rather than the owner
};

// The first six are the plans of the first six patients, whom tasks and appointments name.
const Deal kPlans[] = {
    {"Avery", "Knee rehabilitation", 1800, {"new", "qualified"}, 10, 0, false},
    {"Bianca", "Back pain program", 950, {"new", "qualified", "proposal", "won"}, 13, 1, true},
    {"Carter", "Sports massage package", 420, {"new"}, 16, 2, false},
    {"Dalia", "Post-surgery recovery", 2600, {"new", "qualified"}, 11, 3, true},
    {"Elliot", "Posture assessment", 150, {"new", "qualified", "proposal"}, 22, 4, false},
    {"Farah", "Shoulder mobility plan", 1200, {"new", "qualified", "proposal", "lost"}, 25, 5, true},
    {"Hana", "Knee and shoulder program", 1400, {"new", "qualified", "proposal", "won"}, 95, 60, false},
    {"Isaac", "Neck pain relief plan", 650, {"new", "proposal", "won"}, 80, 52, true},
    {"Jade", "First assessment", 120, {"new"}, 9, 9, false},
    {"Lucia", "Running injury recovery", 980, {"new", "qualified", "proposal"}, 30, 3, false},
    {"Nadia", "Hip mobility plan", 760, {"new", "qualified", "lost"}, 90, 64, true},
    {"Priya", "Prenatal back care", 840, {"new", "qualified"}, 40, 20, true},
    {"Rosa", "Ankle sprain rehab", 560, {"new", "qualified", "proposal", "won"}, 70, 30, false},
    {"Tamar", "Chronic back pain plan", 1900, {"new", "proposal", "lost"}, 74, 45, false},
    {"Valentina", "Tennis elbow treatment", 700, {"new", "qualified", "proposal"}, 25, 4, true},
    {"Ximena", "Post-natal recovery", 1100, {"new", "qualified", "won"}, 50, 12, false},
    {"Yusuf", "Wrist strain therapy", 480, {"new"}, 11, 11, true},
    {"Zoe", "Scoliosis exercise plan", 1300, {"new", "qualified"}, 35, 27, false},
    {"Emeka", "Sports injury screening", 200, {"new", "qualified"}, 20, 14, true},
    {"Beatriz", "Neck and shoulder plan", 890, {"new", "lost"}, 38, 33, false},
};

// Deals in the "Sales" pipeline built below, so their paths use only kSalesStages keys. Several
// contacts here also hold a treatment plan, so one contact can carry two open deals.
const Deal kSales[] = {
    {"Gideon", "Park Logistics posture workshops", 4800, {"lead", "discovery_call"}, 3, 1, false},
    {"Avery", "Collins Roofing crew injury prevention", 3200, {"lead", "discovery_call", "proposal_sent"}, 9, 2, false},
    {"Carter", "Nguyen Dental ergonomics sessions", 1500, {"lead"}, 6, 6, true},
    {"Elliot",
     "Brooks & Sons on-site physio days",
     6000,
     {"lead", "discovery_call", "proposal_sent", "negotiation", "signed"},
     120,
     70,
     false},
    {"Isaac", "Mensah Studio desk-work program", 1200, {"lead", "discovery_call", "lost"}, 100, 85, true},
    {"Kofi",
     "Asante Builders back care program",
     5400,
     {"lead", "discovery_call", "proposal_sent", "negotiation"},
     60,
     8,
     false},
    {"Marcus", "Oyelaran Legal wellness days", 2000, {"lead"}, 40, 40, true},
    {"Owen",
     "Gallagher Fitness referral partnership",
     2500,
     {"lead", "discovery_call", "proposal_sent", "signed"},
     90,
     40,
     false},
    {"Quinn", "Delacroix Events massage stations", 1800, {"lead", "discovery_call", "proposal_sent"}, 50, 15, true},
    {"Sven",
     "Nordic Woodworks workshop safety sessions",
     2200,
     {"lead", "discovery_call", "proposal_sent", "negotiation", "lost"},
     75,
     30,
     false},
    {"Umar", "Siddiqui Motors shoulder care for mechanics", 2600, {"lead", "discovery_call"}, 30, 16, true},
    {"Wes", "Hollister Ranch Supply team plan", 3000, {"lead"}, 20, 20, false},
    {"Aaron",
     "Feldman CPA tax-season desk program",
     1400,
     {"lead", "discovery_call", "proposal_sent", "signed"},
     42,
     10,
     true},
    {"Deepa",
     "Krishnan Architecture studio ergonomics",
     2100,
     {"lead", "discovery_call", "proposal_sent"},
     28,
     6,
     false},
    {"Fiona", "Highland Yoga shared classes", 900, {"lead", "discovery_call", "negotiation"}, 19, 2, true},
    {"Ingrid", "Berg Physio Supplies equipment partnership", 3500, {"lead", "discovery_call"}, 11, 4, false},
};

// One stage of the Sales pipeline. order is a plain integer that is multiplied by kOrderScale and
// formatted before it is stored.
struct SalesStage {
  const char* key;
  const char* name;
  const char* color;
  const char* icon;
  bool closed, won;
  // The four open stages step by a fifth of a million (200000 to 800000), and the two closed ones
  // by a third (333333, 666666), as two groups evenly spaced apart.
  int order;
};
// Spaced as a screen's renumbering spaces a group.
const SalesStage kSalesStages[] = {
    {"lead", "Lead", "gray", "dashed_circle", false, false, 200000},
    {"discovery_call", "Discovery call", "blue", "quarter_circle", false, false, 400000},
    {"proposal_sent", "Proposal sent", "amber", "half_circle", false, false, 600000},
    {"negotiation", "Negotiation", "purple", "three_quarter_circle", false, false, 800000},
    {"signed", "Signed", "green", "check_circle", true, true, 333333},
    {"lost", "Lost", "red", "cancel_circle", true, false, 666666},
};

// Yields an empty string when the key is missing or holds a non-string, so callers cannot tell
// those two cases from a real empty value.
std::string text(const json::object& row, std::string_view key) {
  auto* v = row.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

}  // namespace

// Answers the ids of the first six treatment plans, in the order of kPlans.
std::vector<std::string> seedOpportunities(api::App& app, store::Db::Tx& tx, const std::string& ws,
                                           const std::string& ownerWu, const std::string& memberWu, int64_t now) {
  // One writer per workspace user. Deals flagged member are created and moved by the member's
  // writer, the rest by the owner's.
  Writer owner{app, tx, {ws, ownerWu}, {}}, member{app, tx, {ws, memberWu}, {}};
  // Fallback moment for a contact whose createdAt is absent or does not parse.
  const int64_t founded = now - kFoundedDaysAgo * kDay;
  StoryTime story(founded + 3 * kDay);

  std::map<std::string, std::string> stages;  // key → id
  // The workspace's built-in stages (no pipeline given), mapped from key to id, which kPlans'
  // paths are resolved against.
  for (auto& s : opportunities::stagesOf(app.records, ws, std::nullopt)) stages[text(s, "key")] = text(s, "id");
  // The second pipeline, made by the owner; every stage below points to it through
  // opportunityPipelineId.
  std::string sales = owner.put("opportunityPipeline", {{"name", "Sales"}});
  std::map<std::string, std::string> salesStages;
  // Stage ids are collected by key so that kSales' paths can be resolved the same way as the
  // built-in ones.
  for (auto& s : kSalesStages)
    salesStages[s.key] =
        owner.put("opportunityStage", {{"key", s.key},
                                       {"name", s.name},
                                       {"iconColor", s.color},
                                       {"iconName", s.icon},
                                       {"isClosed", s.closed},
                                       {"isWon", s.won},
                                       {"order", opportunities::formatOrder(s.order * opportunities::kOrderScale)},
                                       {"opportunityPipelineId", sales},
                                       {"version", 1}});

  // The id of the opportunity field whose key is "value"; each deal's amount is written into it.
  std::string valueField;
  for (auto& d : app.records.list(ws, "facetDefinition", "targetObjectType", std::string("opportunity")))
    if (text(d, "key") == "value") valueField = text(d, "id");
  // Contacts without a first name are left out, so a deal can only name a contact that has one. A
  // repeated first name keeps the contact listed last.
  std::map<std::string, json::object> contacts;
  for (auto& c : app.records.list(ws, "contact"))
    if (!text(c, "firstName").empty()) contacts[text(c, "firstName")] = c;

  std::vector<std::string> plans;
  // Creates one deal, plays its stage changes forward at their own moments and returns its id.
  auto open = [&](const Deal& deal, const std::map<std::string, std::string>& stageIds) {
    // Throws when no contact has this first name, so every contact must be written before any deal
    // is opened.
    const json::object& contact = contacts.at(deal.contact);
    Writer& w = deal.member ? member : owner;
    // Never before the contact came, and never at the moment of seeding.
    const int64_t added = msFromIso(text(contact, "createdAt")).value_or(founded);
    // The opening is the later of openedDaysAgo days before now minus 2 h, or one day after the
    // contact was added. For a contact added 12 days ago plus 12 h, that day-after floor is 11
    // days ago plus 12 h. It beats 11 days ago minus 2 h, so the deal opens then.
    const int64_t opened = std::max(now - deal.openedDaysAgo * kDay - 2 * kHour, added + kDay);
    int64_t last = now - deal.lastDaysAgo * kDay - 5 * kHour;
    // E.g. openedDaysAgo 9 and lastDaysAgo 9 give last = 9 days ago minus 5 h, which is before the
    // opening. last then moves to the opening plus half of the 9 days and 2 h that remain until
    // now.
    if (last <= opened) last = opened + (now - opened) / 2;
    story.moveTo(opened);
    std::string id = w.put("opportunity", {{"name", deal.name},
                                           {"contactId", contact.at("id")},
                                           {"opportunityStageId", stageIds.at(deal.path.front())},
                                           {"ownerWorkspaceUserId", deal.member ? memberWu : ownerWu}});
    // The amount goes through the facet value path as valueNumber rather than as a field of the
    // opportunity row.
    facets::writeValues(app.records, tx, w.actor, {"opportunity", id},
                        {{valueField, "valueNumber", deal.value, std::nullopt}});
    // Each later stage at its moment; the last move is the latest word with the contact.
    const int64_t steps = static_cast<int64_t>(deal.path.size()) - 1;
    for (int64_t k = 1; k <= steps; ++k) {
      // Changes are spaced evenly and the last one lands exactly on last. A four-stage path makes
      // three changes, at one third, two thirds and all of the span, with integer division
      // truncating.
      const int64_t at = opened + (last - opened) * k / steps;
      story.moveTo(at);
      json::object change{{"opportunityStageId", stageIds.at(deal.path[k])}};
      // Only the final change sets lastInteractionAt, so the deal's latest contact matches its
      // current stage.
      if (k == steps) change["lastInteractionAt"] = isoFromMs(at);
      w.change("opportunity", id, std::move(change));
    }
    // A deal that never moved still records its latest interaction, at last.
    if (steps == 0) {
      story.moveTo(last);
      w.change("opportunity", id, {{"lastInteractionAt", isoFromMs(last)}});
    }
    return id;
  };
  // Plans come first, so the returned ids follow kPlans' order.
  for (auto& deal : kPlans) plans.push_back(open(deal, stages));
  for (auto& deal : kSales) open(deal, salesStages);
  // Only the first six plans are returned; seedRecords links them by index to the appointments of
  // its first five patients.
  plans.resize(6);
  return plans;
}

}  // namespace tsr::demo
