// Believable records for "Demo Workspace", all written through the write path.
#include "contacts/interactions.hpp"
#include "core/clock.hpp"
#include "demo/activity.hpp"
#include "facets/values.hpp"

namespace json = boost::json;

namespace tsr::demo {

// Milliseconds, like now and kDay; this file keeps its own copy next to the one in
// seed_opportunities.cpp.
static constexpr int64_t kHour = 3600 * 1000;

// Defined in seed_opportunities.cpp. It returns the ids of the first six treatment plans, in table
// order.
std::vector<std::string> seedOpportunities(api::App& app, store::Db::Tx& tx, const std::string& ws,
                                           const std::string& ownerWu, const std::string& memberWu, int64_t now);

// Writes in dependency order. Inboxes need the agent and number, and values need their field
// definitions. Deals need the contacts, appointments need the deals, and suggestions need contacts
// and fields.
void seedRecords(api::App& app, store::Db::Tx& tx, const std::string& ws, const std::string& ownerWu,
                 const std::string& memberWu, int64_t now) {
  // One writer acting as the owner makes every write here, including contacts owned by the member.
  Writer w{app, tx, {ws, ownerWu}, {}};
  const int64_t founded = now - kFoundedDaysAgo * kDay;
  StoryTime story(founded);

  w.put("workspacePreference", {{"data", json::object{{"timezone", "America/Chicago"},
                                                      {"location", "1200 Congress Ave, Austin, TX 78701"},
                                                      {"dateFormat", "MMM DD, YYYY"},
                                                      {"timeFormat", "12h"},
                                                      {"agentName", "Ava"},
                                                      {"agentVoice", "coral"},
                                                      {"agentTone", "professional"},
                                                      {"agentLanguages", json::array{"English", "Spanish"}}}}});
  // A single agent serves both inboxes below.
  std::string agent =
      w.put("agent", {{"prompt", "You are the friendly front desk of Demo Workspace, a small physiotherapy clinic."},
                      {"voicePrompt", "Speak warmly and keep answers short."},
                      {"smsPrompt", "Answer in one or two sentences."},
                      {"emailPrompt", "Answer politely and sign as the Demo Workspace team."},
                      {"decisionPrompt", "Hand over to a person when the caller asks for one or is upset."},
                      {"enabledJobs", json::array{"searchContext", "handoff"}}});
  story.moveTo(founded + kHour);
  // The main number's id is kept for the front desk's phone receiver and the consultation type's
  // phoneNumberId.
  std::string number =
      w.put("channelPhoneNumber", {{"phoneNumber", "+15125550100"},
                                   {"friendlyName", "Main line"},
                                   {"country", "US"},
                                   {"region", "TX"},
                                   {"status", "assigned"},
                                   {"assignedAt", isoFromMs(founded + kHour)},
                                   {"monthlyPrice", 1.15},
                                   {"capabilities", json::object{{"mms", true}, {"sms", true}, {"voice", true}}}});
  // SMS-only, reserved for appointment reminders, and not given to any inbox or type here.
  w.put("channelPhoneNumber", {{"phoneNumber", "+15125550199"},
                               {"friendlyName", "Reminders"},
                               {"country", "US"},
                               {"region", "TX"},
                               {"status", "assigned"},
                               {"reservedForAppointmentReminders", true},
                               {"monthlyPrice", 1.15},
                               {"capabilities", json::object{{"mms", false}, {"sms", true}, {"voice", false}}}});
  story.moveTo(founded + 2 * kHour);
  // Weekdays 1 to 5, from 08:00 to 18:00, built into one schedule array.
  json::object hours{{"schedule", json::array{}}};
  for (int d = 1; d <= 5; ++d)
    hours["schedule"].as_array().push_back(json::object{{"day", d}, {"start", "08:00"}, {"end", "18:00"}});
  std::string frontDesk = w.put("inbox", {{"name", "Front Desk"},
                                          {"agentId", agent},
                                          {"iconName", "inbox"},
                                          {"iconColor", "blue"},
                                          {"businessHours", hours},
                                          {"humanForwardingPhone", "+15125550111"}});
  // The New Patients inbox, held in `sales`. The agent handles 80 percent of its traffic, and the
  // first three conversations below arrive here.
  std::string sales = w.put("inbox", {{"name", "New Patients"},
                                      {"agentId", agent},
                                      {"iconName", "sparkles"},
                                      {"iconColor", "green"},
                                      {"agentTrafficPercent", 80}});
  // Both users join each inbox, one as owner and one as member, and each inbox gets an empty
  // statistics row.
  for (auto& inbox : {frontDesk, sales}) {
    w.put("inboxMember", {{"inboxId", inbox}, {"workspaceUserId", ownerWu}, {"role", "owner"}});
    w.put("inboxMember", {{"inboxId", inbox}, {"workspaceUserId", memberWu}, {"role", "member"}});
    w.put("inboxStat", {{"inboxId", inbox}});
  }
  w.put("inboxReceiver", {{"inboxId", frontDesk}, {"type", "phone"}, {"channelPhoneNumberId", number}});
  // The front desk also receives email; the New Patients inbox gets no receiver here.
  w.put("inboxReceiver", {{"inboxId", frontDesk},
                          {"type", "email"},
                          {"emailAddress", "hello@demo-workspace.example"},
                          {"fromName", "Demo Workspace"}});

  // Custom fields beside the built-in ones (which every workspace gets), with
  // values written through the value path so they pass its checks.
  story.moveTo(founded + 2 * kDay);
  // Option values come from labels: lowercased, with each character outside a-z and 0-9 turned
  // into '_'. So "Walk-in" becomes "walk_in", the value that people and acquaintances use for
  // source. Options are numbered in order from 1.
  auto options = [](std::initializer_list<std::pair<const char*, const char*>> list) {
    json::array out;
    int order = 1;
    for (auto& [label, color] : list) {
      std::string value = lowercase(label);
      for (auto& ch : value)
        if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'))) ch = '_';
      out.push_back(json::object{{"label", label}, {"value", value}, {"color", color}, {"order", order++}});
    }
    return json::object{{"options", std::move(out)}};
  };
  // Defines one custom field and returns its id; onForm decides whether it shows on the form.
  auto field = [&](const char* key, const char* label, const char* type, const char* target, json::value config,
                   bool onForm) {
    return w.put("facetDefinition", {{"key", key},
                                     {"label", label},
                                     {"dataType", type},
                                     {"targetObjectType", target},
                                     {"configJson", std::move(config)},
                                     {"showOnForm", onForm}});
  };
  std::string company = field("company", "Company", "text", "contact", nullptr, true);
  std::string leadSource =
      field("lead_source", "Lead source", "single_select", "contact",
            options({{"Google", "blue"}, {"Referral", "green"}, {"Walk-in", "amber"}, {"Instagram", "pink"}}), false);
  std::string birthday = field("date_of_birth", "Date of birth", "date", "contact", nullptr, false);
  std::string balance = field("outstanding_balance", "Outstanding balance", "currency", "contact",
                              json::object{{"currencyCode", "USD"}}, false);
  std::string therapist =
      field("preferred_therapist", "Preferred therapist", "reference", "contact",
            json::object{{"relatedTargetObjectType", "workspace_user"}, {"relationMode", "single"}}, true);
  std::string areas =
      field("treatment_areas", "Treatment areas", "multi_select", "contact",
            options({{"Knee", "teal"}, {"Back", "indigo"}, {"Shoulder", "purple"}, {"Neck", "orange"}}), false);
  std::string insured = field("insurance_verified", "Insurance verified", "boolean", "contact", nullptr, false);
  // Finds a built-in field by target and key and throws when it is missing.
  auto systemField = [&](const char* target, const char* key) {
    for (auto& def : app.records.list(ws, "facetDefinition", "targetObjectType", std::string(target)))
      if (def.at("key").as_string() == key) return std::string(def.at("id").as_string());
    throw std::logic_error(std::string("no built-in field ") + target + ":" + key);
  };
  std::string contactType = systemField("contact", "type");
  std::string contactSource = systemField("contact", "source");
  // One value write for a field; key names the value column, such as valueText or valueDate.
  auto item = [](const std::string& definition, const char* key, json::value value) {
    return facets::ValueWrite{definition, key, std::move(value), std::nullopt};
  };
  // Writes all of one record's values in a single call, checked by the value path, as the writer's
  // actor.
  auto setValues = [&](const char* objectType, const std::string& id, std::vector<facets::ValueWrite> writes) {
    facets::writeValues(app.records, tx, w.actor, {objectType, id}, writes);
  };

  // One of the first ten contacts. source and areas must be option values of the fields above,
  // such as "walk_in" and "knee".
  struct Person {
    const char* first;
    const char* last;
    const char* phone;
    const char* email;
    // An empty string means no company, and then no value is written.
    const char* company;
    const char* source;
    const char* born;
    const char* type;
    // Written only when greater than zero.
    double balance;
    std::vector<const char*> areas;
  };
  // Their positions matter. Indices 0 to 4 get the appointments, some of them appear as callers in
  // this week's conversations, and the suggestions point to them by index.
  const Person people[] = {
      {"Avery",
       "Collins",
       "+15125550121",
       "avery.collins@example.com",
       "Collins Roofing",
       "google",
       "1984-03-12",
       "customer",
       120,
       {"knee"}},
      {"Bianca",
       "Moreno",
       "+15125550122",
       "bianca.moreno@example.net",
       "",
       "referral",
       "1991-07-04",
       "customer",
       0,
       {"back", "neck"}},
      {"Carter",
       "Nguyen",
       "+15125550123",
       "carter.nguyen@example.org",
       "Nguyen Dental",
       "walk_in",
       "1978-11-30",
       "lead",
       0,
       {}},
      {"Dalia",
       "Haddad",
       "+15125550124",
       "dalia.haddad@example.com",
       "",
       "instagram",
       "1995-01-22",
       "lead",
       0,
       {"shoulder"}},
      {"Elliot",
       "Brooks",
       "+15125550125",
       "elliot.brooks@example.net",
       "Brooks & Sons",
       "google",
       "1969-05-18",
       "customer",
       340.5,
       {"back"}},
      {"Farah", "Iqbal", "+15125550126", "farah.iqbal@example.org", "", "referral", "1988-09-09", "churned", 0, {}},
      {"Gideon",
       "Park",
       "+15125550127",
       "gideon.park@example.com",
       "Park Logistics",
       "referral",
       "1975-12-01",
       "lead",
       0,
       {}},
      {"Hana",
       "Sato",
       "+15125550128",
       "hana.sato@example.net",
       "",
       "walk_in",
       "2000-02-14",
       "customer",
       85,
       {"knee", "shoulder"}},
      {"Isaac",
       "Mensah",
       "+15125550129",
       "isaac.mensah@example.org",
       "Mensah Studio",
       "google",
       "1982-06-27",
       "customer",
       0,
       {"neck"}},
      {"Jade", "Whitaker", "+15125550130", "jade.whitaker@example.com", "", "instagram", "1993-10-03", "lead", 0, {}},
  };
  // When each came to the clinic: long before this week's calls, texts and bookings.
  const int addedDaysAgo[std::size(people)] = {160, 140, 26, 12, 175, 150, 40, 130, 110, 70};
  // Ids in the same order as people, so people[i] and contacts[i] stay paired.
  std::vector<std::string> contacts;
  for (size_t i = 0; i < std::size(people); ++i) {
    auto& p = people[i];
    // Each contact is added between 09:00 and 15:00 into its day, by i % 7 hours; i = 3 gives 12
    // days ago plus 12 h.
    story.moveTo(now - addedDaysAgo[i] * kDay + static_cast<int64_t>(9 + i % 7) * kHour);
    // Ownership alternates: even indices go to the owner, odd ones to the member.
    std::string id =
        w.put("contact", {{"firstName", p.first},
                          {"lastName", p.last},
                          {"phoneNumber", p.phone},
                          {"email", p.email},
                          {"ownerWorkspaceUserId", i % 2 ? memberWu : ownerWu},
                          {"aiSummary", std::string(p.first) + " is a returning patient who prefers text messages."}});
    contacts.push_back(id);
    // The therapist is the owner unless i is a multiple of 3. Insurance is verified except when i
    // % 4 == 3, so for i = 3 and 7.
    std::vector<facets::ValueWrite> values = {
        item(leadSource, "valueText", p.source), item(birthday, "valueDate", p.born),
        item(contactType, "valueText", p.type), item(therapist, "valueText", json::string(i % 3 ? ownerWu : memberWu)),
        item(insured, "valueBoolean", i % 4 != 3)};
    // Checks the first character, so an empty company string adds no value.
    if (*p.company) values.push_back(item(company, "valueText", p.company));
    if (p.balance > 0) values.push_back(item(balance, "valueNumber", p.balance));
    if (!p.areas.empty()) {
      json::array list;
      for (auto* a : p.areas) list.push_back(json::string(a));
      values.push_back(item(areas, "valueTextArray", std::move(list)));
    }
    setValues("contact", id, values);
    // The service keeps "Source" itself, so it is written as the service would.
    w.put("facetValue", {{"facetDefinitionId", contactSource},
                         {"targetObjectType", "contact"},
                         {"targetObjectId", id},
                         {"valueText", i % 2 ? "Inbound call" : "Website form"},
                         {"resolvedAt", isoNow()}});
  }

  // The rest of the book: people met over the last months, fewer details each,
  // so the list reads like a real practice's (a caller known only by number, a
  // correspondent only by address).
  struct Acquaintance {
    const char* first;
    const char* last;
    const char* phone;
    const char* email;
    const char* company;
    const char* type;
    const char* source;
    // Days before now, with 10 to 15 hours added by position.
    int addedDaysAgo;
    int lastSeenDaysAgo;  // -1: never
  };
  // The last two have no name, so seedOpportunities' first-name map leaves them out and no deal
  // can name them.
  const Acquaintance acquaintances[] = {
      {"Kofi", "Asante", "+15125550131", "kofi.asante@example.com", "Asante Builders", "customer", "referral", 118, 12},
      {"Lucia", "Ferrante", "+17375550132", "lucia.ferrante@example.net", "", "customer", "google", 112, 3},
      {"Marcus", "Oyelaran", "+15125550133", "marcus.o@example.org", "Oyelaran Legal", "lead", "google", 105, -1},
      {"Nadia", "Petrova", "+15125550134", "nadia.petrova@example.com", "", "churned", "instagram", 101, 64},
      {"Owen", "Gallagher", "+17375550135", "owen.gallagher@example.net", "Gallagher Fitness", "customer", "walk_in",
       97, 6},
      {"Priya", "Raman", "+15125550136", "priya.raman@example.org", "", "lead", "instagram", 93, 20},
      {"Quinn", "Delacroix", "+15125550137", "quinn.delacroix@example.com", "Delacroix Events", "lead", "referral", 88,
       -1},
      {"Rosa", "Jimenez", "+17375550138", "rosa.jimenez@example.net", "", "customer", "google", 84, 1},
      {"Sven", "Lindqvist", "+15125550139", "sven.lindqvist@example.org", "Nordic Woodworks", "customer", "referral",
       80, 9},
      {"Tamar", "Levi", "+15125550140", "tamar.levi@example.com", "", "churned", "google", 76, 45},
      {"Umar", "Siddiqui", "+17375550141", "umar.siddiqui@example.net", "Siddiqui Motors", "lead", "walk_in", 71, 15},
      {"Valentina", "Cruz", "+14165550142", "valentina.cruz@example.ca", "", "customer", "instagram", 67, 4},
      {"Wes", "Hollister", "+15125550143", "wes.hollister@example.org", "Hollister Ranch Supply", "lead", "google", 63,
       -1},
      {"Ximena", "Alvarado", "+17375550144", "ximena.alvarado@example.com", "", "customer", "referral", 58, 2},
      {"Yusuf", "Demir", "+15125550145", "yusuf.demir@example.net", "Demir Coffee", "customer", "walk_in", 54, 11},
      {"Zoe", "Lambert", "+15125550146", "zoe.lambert@example.org", "", "lead", "instagram", 49, 27},
      {"Aaron", "Feldman", "+17375550148", "aaron.feldman@example.com", "Feldman CPA", "customer", "referral", 44, 8},
      {"Beatriz", "Santos", "+15125550149", "beatriz.santos@example.net", "", "churned", "google", 40, 33},
      {"Callum", "Reid", "+447700900150", "callum.reid@example.co.uk", "", "lead", "google", 35, -1},
      {"Deepa", "Krishnan", "+15125550151", "deepa.krishnan@example.org", "Krishnan Architecture", "customer",
       "referral", 31, 5},
      {"Emeka", "Obi", "+17375550152", "emeka.obi@example.com", "", "lead", "walk_in", 26, 14},
      {"Fiona", "MacLeod", "+15125550153", "fiona.macleod@example.net", "Highland Yoga", "customer", "instagram", 21,
       0},
      {"Gabriel", "Rossi", "+15125550154", "gabriel.rossi@example.org", "", "lead", "google", 16, -1},
      {"Ingrid", "Berg", "+17375550155", "ingrid.berg@example.com", "Berg Physio Supplies", "customer", "referral", 12,
       3},
      {"", "", "+15125550156", "", "", "lead", "", 7, 7},
      {"", "", "", "j.okonkwo@example.net", "", "lead", "", 4, 4},
  };
  for (size_t i = 0; i < std::size(acquaintances); ++i) {
    auto& p = acquaintances[i];
    const int64_t added = now - p.addedDaysAgo * kDay + static_cast<int64_t>(10 + i % 6) * kHour;
    // For -1 this falls in the future, but both places that read it first check lastSeenDaysAgo >=
    // 0.
    const int64_t lastSeen = now - p.lastSeenDaysAgo * kDay - 3 * kHour;
    story.moveTo(added);
    // The member owns every third acquaintance (i % 3 == 0); the owner owns the rest.
    json::object fields{{"ownerWorkspaceUserId", i % 3 ? ownerWu : memberWu}};
    // Met on the day they were added: that was the last time.
    if (p.lastSeenDaysAgo >= 0 && lastSeen <= added) fields["lastInteractionAt"] = isoFromMs(added);
    // Only fields that hold text are set, so a contact can be known by phone or email alone.
    if (*p.first) fields["firstName"] = p.first;
    if (*p.last) fields["lastName"] = p.last;
    if (*p.phone) fields["phoneNumber"] = p.phone;
    if (*p.email) fields["email"] = p.email;
    std::string id = w.put("contact", fields);
    // Type is always written; company and source only when present.
    std::vector<facets::ValueWrite> values = {item(contactType, "valueText", p.type)};
    if (*p.company) values.push_back(item(company, "valueText", p.company));
    if (*p.source) values.push_back(item(leadSource, "valueText", p.source));
    setValues("contact", id, values);
    // A visit since: the record moves on when it happened.
    if (p.lastSeenDaysAgo >= 0 && lastSeen > added) {
      story.moveTo(lastSeen);
      contacts::recordInteraction(app.records, tx, w.actor, id, isoFromMs(lastSeen));
    }
  }

  // Must follow every contact, since seedOpportunities looks each deal's contact up by first name
  // and throws on a miss.
  std::vector<std::string> opportunities = seedOpportunities(app, tx, ws, ownerWu, memberWu, now);

  story.moveTo(founded + 5 * kDay);
  // Both appointment types share one notification setting: a confirmation plus a reminder 24 hours
  // ahead.
  json::object notify{{"confirmation", true}, {"reminderHoursBefore", 24}};
  std::string consult =
      w.put("appointmentType", {{"title", "Initial consultation"},
                                {"slug", "initial-consultation"},
                                {"duration", 45},
                                {"color", "teal"},
                                {"description", "A first assessment with one of our physiotherapists."},
                                {"notificationSettings", notify},
                                {"phoneNumberId", number}});
  std::string followUp = w.put("appointmentType", {{"title", "Follow-up session"},
                                                   {"slug", "follow-up"},
                                                   {"duration", 30},
                                                   {"color", "indigo"},
                                                   {"notificationSettings", notify}});
  // Consultations go to the owner and follow-ups to the member.
  w.put("appointmentTypeAdvisor", {{"appointmentTypeId", consult}, {"workspaceUserId", ownerWu}});
  w.put("appointmentTypeAdvisor", {{"appointmentTypeId", followUp}, {"workspaceUserId", memberWu}});
  // Only the consultation has an availability rule: weekdays from 09:00 to 17:00.
  w.put("appointmentAvailabilityRule", {{"appointmentTypeId", consult},
                                        {"name", "Weekdays"},
                                        {"days", json::array{1, 2, 3, 4, 5}},
                                        {"startTime", "09:00"},
                                        {"endTime", "17:00"}});
  // Five appointments, for people[0] to people[4], each linked to the plan at the same index.
  for (int i = 0; i < 5; ++i) {
    // now is rounded down to the hour, then shifted (i - 1) days and 2 hours. If now is 14:37, i =
    // 0 starts yesterday at 16:00 and i = 1 today at 16:00.
    int64_t start = (now / kHour) * kHour + (i - 1) * kDay + 2 * kHour;
    // Booked about a week ahead, and never before the patient was known.
    story.moveTo(std::max(start - 6 * kDay, now - (addedDaysAgo[i] - 1) * kDay));
    std::string apt =
        w.put("appointment", {{"title", std::string(i % 2 ? "Follow-up session" : "Initial consultation") + " — " +
                                            people[i].first + " " + people[i].last},
                              {"appointmentTypeId", i % 2 ? followUp : consult},
                              {"startTime", isoFromMs(start)},
                              {"endTime", isoFromMs(start + (i % 2 ? 30 : 45) * 60 * 1000)},
                              {"location", "Room " + std::to_string(1 + i % 3)},
                              {"opportunityId", opportunities[i]}});
    // The patient is an attendee who accepted, and the organizer alternates between owner and
    // member the same way as the appointment type.
    w.put("appointmentParticipant", {{"appointmentId", apt},
                                     {"contactId", contacts[i]},
                                     {"name", people[i].first},
                                     {"email", people[i].email},
                                     {"responseStatus", "accepted"}});
    w.put("appointmentParticipant", {{"appointmentId", apt},
                                     {"workspaceUserId", i % 2 ? memberWu : ownerWu},
                                     {"role", "organizer"},
                                     {"responseStatus", "accepted"}});
  }

  // This week at the front desk and in new patients, oldest first. Only the number and
  // address find the patient: the steps name them as their record does.
  auto caller = [&](int i) { return Caller{{}, {}, people[i].phone, people[i].email}; };
  // Calls happen in time order, from 75 hours ago to 3 hours ago. The first three reach New
  // Patients and the last three the Front Desk.
  inboundEmail(w, caller(6), sales, now - 75 * kHour, "Corporate wellness program",
               "Hello,\n\nWe're a logistics company with 40 staff. Do you offer group posture workshops?\n\n{first}");
  inboundSms(w, caller(5), sales, now - 50 * kHour, "How much is a sports massage?",
             "A 60-minute sports massage is $85. Would you like to book one?");
  inboundCall(w, caller(2), sales, now - 28 * kHour,
              {{"Agent", "Hello, thanks for calling Demo Workspace."},
               {"Caller", "Do you take Blue Shield insurance?"},
               {"Agent", "We do for most treatment plans. I'll have someone confirm your coverage today."}});
  inboundEmail(w, caller(4), frontDesk, now - 7 * kHour, "X-ray results",
               "Hi,\n\nI've attached my X-ray results from the hospital. Could the therapist review them before my "
               "visit?\n\nBest,\n{first}");
  inboundCall(w, caller(0), frontDesk, now - 5 * kHour,
              {{"Agent", "Good morning, Demo Workspace, this is the front desk assistant."},
               {"Caller", "Hi, I hurt my knee on a job last week and I'd like someone to look at it."},
               {"Agent", "I'm sorry to hear that. I can book an initial consultation. Does Thursday at 10 AM work?"},
               {"Caller", "Thursday at 10 is perfect."},
               {"Agent", "Done. You'll get a text confirmation shortly."}});
  inboundSms(w, caller(1), frontDesk, now - 3 * kHour, "Can I move my appointment to next week?",
             "Of course! I've moved it to next Tuesday at the same time.");
  // The AI's proposals follow the conversations that prompted them.
  story.moveTo(now - 27 * kHour);
  // One hour after the call 28 hours ago that prompted it.
  aiSuggestion(w, contacts[2], "Confirm Carter's insurance coverage",
               "Carter asked about Blue Shield coverage and was promised a confirmation today.");
  story.moveTo(now - 74 * kHour);
  // One hour after the email 75 hours ago that prompted it.
  aiSuggestion(w, contacts[6], "Send Gideon the corporate wellness brochure",
               "Gideon asked about group posture workshops for 40 staff.");
  // contact indexes contacts; key names the value column that the suggestion carries.
  struct SuggestionSeed {
    int contact;
    std::string definition;
    const char* key;
    json::value value;
    const char* why;
  };
  // Each value must fit its field. The date proposed for index 3 differs by one day from the one
  // written for that contact above, so it shows as a change.
  const SuggestionSeed suggestions[] = {
      {1, company, "valueText", "Moreno Bakery", "Bianca mentioned she runs Moreno Bakery."},
      {2, contactType, "valueText", "customer", "Carter booked and paid for a first consultation."},
      {3, birthday, "valueDate", "1995-01-21", "Dalia gave her date of birth on the intake call."},
      {6, areas, "valueTextArray", json::array{"back", "neck"},
       "Gideon asked about posture workshops for back and neck pain."},
      {9, balance, "valueNumber", 60, "Jade's last invoice of $60 has not been paid."},
  };
  for (size_t i = 0; i < std::size(suggestions); ++i) {
    auto& s = suggestions[i];
    // Spread out at 20, 26, 32, 38 and 44 hours ago for i = 0 to 4.
    story.moveTo(now - 20 * kHour - static_cast<int64_t>(i) * 6 * kHour);
    json::object f{{"facetDefinitionId", s.definition},
                   {"targetObjectType", "contact"},
                   {"targetObjectId", contacts[s.contact]},
                   {"sourceType", "conversation"},
                   {"sourceDescription", s.why}};
    // The value is set under the column named by key, so one loop serves text, date, number and
    // array suggestions.
    f[s.key] = s.value;
    w.put("facetSuggestion", f);
  }
}

}  // namespace tsr::demo
