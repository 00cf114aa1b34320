// The service's other customers, as its operators see them: accounts of people in
// workspaces besides the demo's (a few of them in several), some who were invited and
// never signed in, a second operator still without a workspace, and the people waiting
// for an account. Nobody here belongs to "Demo Workspace", so its members stay the two
// of the demo story.
#include <array>

#include "api/workspace_members.hpp"
#include "core/clock.hpp"
#include "demo/activity.hpp"
#include "facets/system.hpp"
#include "opportunities/stages.hpp"

namespace tsr::demo {

namespace {

// `daysAgo` places the workspace's founding before now. `owner` is compared with each account's
// e-mail to decide who joins it as owner.
struct Workspace {
  const char* name;
  const char* slug;
  int daysAgo;
  const char* owner;  // the e-mail address of the account that set it up
};

// Indexes into kWorkspaces below.
constexpr int kHarbor = 0, kNorthwind = 1, kCedar = 2, kBrightside = 3, kLumen = 4;
// The order must match kHarbor…kLumen, because accounts name workspaces by these indexes. Each
// owner e-mail here appears once in kAccounts, so each workspace gets one owner.
constexpr std::array<Workspace, 5> kWorkspaces{{
    {"Harbor Dental", "demo-harbor-dental", 320, "hannah.moreau@harbordental.example"},
    {"Northwind Physio", "demo-northwind-physio", 260, "noah@northwindphysio.example"},
    {"Cedar & Vine Legal", "demo-cedar-vine-legal", 210, "grace@cedarvine.example"},
    {"Brightside Realty", "demo-brightside-realty", 140, "marcus@brightside.example"},
    {"Lumen Eye Care", "demo-lumen-eye-care", 75, "nadia@lumeneye.example"},
}};

// `role` defaults to "user"; only the standby operator sets "admin", and that account has no
// workspace.
struct Account {
  const char* name;
  const char* email;
  int daysAgo;                    // when the account was made
  int lastActiveHours;            // hours before now of the last sign-in; -1: never signed in (not verified either)
  std::array<int, 4> workspaces;  // indexes into kWorkspaces; -1 ends the list
  const char* role = "user";
};

// Marks the end of an account's workspace list. An account with four workspaces needs none,
// because the loop stops at the array's end.
constexpr int kNone = -1;
// An account's position `n` also spaces its creation time. Accounts may predate a workspace they
// belong to: Priya Raman, made 300 days back, is in Brightside, which was founded 140 days back.
const Account kAccounts[] = {
    {"Hannah Moreau", "hannah.moreau@harbordental.example", 320, 3, {kHarbor, kNone}},
    {"Isaac Brennan", "isaac.brennan@harbordental.example", 318, 30, {kHarbor, kNone}},
    {"Priya Raman", "priya.raman@consultwell.example", 300, 1, {kHarbor, kNorthwind, kCedar, kBrightside}},
    {"Lucas Ferreira", "lucas.ferreira@harbordental.example", 290, 170, {kHarbor, kNone}},
    {"Amara Okafor", "amara.okafor@harbordental.example", 285, -1, {kHarbor, kNone}},
    {"Noah Lindqvist", "noah@northwindphysio.example", 260, 6, {kNorthwind, kNone}},
    {"Sofia Marchetti", "sofia@northwindphysio.example", 258, 52, {kNorthwind, kNone}},
    {"Ethan Walsh", "ethan.walsh@ledgerline.example", 250, 20, {kNorthwind, kCedar, kLumen, kNone}},
    {"Mei Tanaka", "mei@northwindphysio.example", 240, -1, {kNorthwind, kNone}},
    {"Oliver Grant", "oliver@northwindphysio.example", 236, 400, {kNorthwind, kNone}},
    {"Grace Adeyemi", "grace@cedarvine.example", 210, 2, {kCedar, kNone}},
    {"Daniel Kovac", "daniel@cedarvine.example", 205, 75, {kCedar, kNone}},
    {"Chloe Dubois", "chloe@cedarvine.example", 198, 9, {kCedar, kNone}},
    {"Samuel Osei", "samuel@cedarvine.example", 190, -1, {kCedar, kNone}},
    {"Leila Haddad", "leila.haddad@gmail.example", 185, 300, {kNone}},
    {"Marcus Webb", "marcus@brightside.example", 140, 4, {kBrightside, kNone}},
    {"Julia Novak", "julia@brightside.example", 138, 11, {kBrightside, kNone}},
    {"Tomás Alvarez", "tomas@brightside.example", 130, -1, {kBrightside, kNone}},
    {"Aisha Rahman", "aisha@brightside.example", 126, 140, {kBrightside, kNone}},
    {"Benjamin Clarke", "ben.clarke@opsbridge.example", 120, 8, {kHarbor, kBrightside, kLumen, kNone}},
    {"Hiro Sato", "hiro@brightside.example", 110, 26, {kBrightside, kNone}},
    {"Elena Petrova", "elena.petrova@outlook.example", 100, 700, {kNone}},
    {"Sam Standby", "standby.operator@example.com", 95, -1, {kNone}, "admin"},
    {"Nadia Rossi", "nadia@lumeneye.example", 75, 5, {kLumen, kNone}},
    {"Kwame Mensah", "kwame@lumeneye.example", 73, 33, {kLumen, kNone}},
    {"Ingrid Halvorsen", "ingrid@lumeneye.example", 70, -1, {kLumen, kNone}},
    {"Rafael Costa", "rafael@lumeneye.example", 66, 90, {kLumen, kNone}},
    {"Zoe Fitzgerald", "zoe@lumeneye.example", 60, 14, {kLumen, kNone}},
    {"Victor Lambert", "victor@harbordental.example", 50, 7, {kHarbor, kNone}},
    {"Yara Nasser", "yara@northwindphysio.example", 44, -1, {kNorthwind, kNone}},
    {"Owen Price", "owen@cedarvine.example", 37, 48, {kCedar, kNone}},
    {"Lina Berg", "lina@brightside.example", 30, 2, {kBrightside, kNone}},
    {"Felix Wagner", "felix@lumeneye.example", 21, -1, {kLumen, kNone}},
    {"Maya Collins", "maya.collins@harbordental.example", 14, 18, {kHarbor, kNone}},
    {"Arjun Mehta", "arjun@northwindphysio.example", 8, -1, {kNorthwind, kNone}},
    {"Clara Jensen", "clara@cedarvine.example", 3, 12, {kCedar, kNone}},
    {"Diego Herrera", "diego@brightside.example", 1, -1, {kBrightside, kNone}},
};

// `hoursAgo` is when the person joined the waiting list.
struct Waiting {
  const char* name;
  const char* email;
  const char* company;
  int hoursAgo;
};

// Entries run from 2 to 2400 hours back, which is up to 100 days.
const Waiting kWaitlist[] = {
    {"Rosa Delgado", "rosa@sunnysidevet.example", "Sunnyside Vet", 2},
    {"Peter Holm", "peter@holmplumbing.example", "Holm Plumbing", 5},
    {"Fatima Zahra", "fatima@atlasrealestate.example", "Atlas Real Estate", 9},
    {"George Miller", "george@millerhvac.example", "Miller HVAC", 20},
    {"Ana Sousa", "ana@clinicasousa.example", "Clínica Sousa", 27},
    {"Jonah Fischer", "jonah@fischerlaw.example", "Fischer Law", 40},
    {"Keiko Yamada", "keiko@blossomspa.example", "Blossom Spa", 52},
    {"Liam O'Connor", "liam@oconnorroofing.example", "O'Connor Roofing", 70},
    {"Marta Kowalska", "marta@dentalplus.example", "Dental Plus", 90},
    {"Nils Eriksson", "nils@fjordtours.example", "Fjord Tours", 110},
    {"Olga Ivanova", "olga@ivanovaclinic.example", "Ivanova Clinic", 130},
    {"Paulo Mendes", "paulo@mendesauto.example", "Mendes Auto Repair", 160},
    {"Quinn Harper", "quinn@harperhomes.example", "Harper Homes", 190},
    {"Ruth Abebe", "ruth@abebeaccounting.example", "Abebe Accounting", 220},
    {"Stefan Novak", "stefan@novakfitness.example", "Novak Fitness", 250},
    {"Tara Singh", "tara@singhpediatrics.example", "Singh Pediatrics", 280},
    {"Umar Farouk", "umar@faroukmotors.example", "Farouk Motors", 310},
    {"Vera Lindgren", "vera@lindgrenopticians.example", "Lindgren Opticians", 350},
    {"William Chen", "william@chenacupuncture.example", "Chen Acupuncture", 400},
    {"Ximena Ruiz", "ximena@ruizevents.example", "Ruiz Events", 450},
    {"Yusuf Demir", "yusuf@demirbakery.example", "Demir Bakery", 500},
    {"Zara Ahmed", "zara@ahmedtutoring.example", "Ahmed Tutoring", 560},
    {"Adam Kerr", "adam@kerrelectric.example", "Kerr Electric", 620},
    {"Bianca Rossi", "bianca@rossisalon.example", "Rossi Salon", 700},
    {"Carlos Vega", "carlos@vegalandscaping.example", "Vega Landscaping", 780},
    {"Dana Whitfield", "dana@whitfieldvets.example", "Whitfield Vets", 860},
    {"Emeka Nwosu", "emeka@nwosupharmacy.example", "Nwosu Pharmacy", 950},
    {"Freya Lund", "freya@lundyoga.example", "Lund Yoga", 1040},
    {"Gabriel Roux", "gabriel@rouxbistro.example", "Roux Bistro", 1130},
    {"Hana Kim", "hana@kimorthodontics.example", "Kim Orthodontics", 1230},
    {"Ivan Petrov", "ivan@petrovmovers.example", "Petrov Movers", 1340},
    {"Jasmine Brooks", "jasmine@brooksdaycare.example", "Brooks Daycare", 1450},
    {"Kofi Boateng", "kofi@boatengsolar.example", "Boateng Solar", 1570},
    {"Lara Schmidt", "lara@schmidtphysio.example", "Schmidt Physio", 1700},
    {"Mateo Rivera", "mateo@riverachiro.example", "Rivera Chiropractic", 1850},
    {"Nora Quinlan", "nora@quinlaninsurance.example", "Quinlan Insurance", 2000},
    {"Oscar Blom", "oscar@blomcarpentry.example", "Blom Carpentry", 2200},
    {"Pia Keller", "pia@kellerdermatology.example", "Keller Dermatology", 2400},
};

}  // namespace

// Creates the workspaces first, so `ids` is filled before any membership refers to it. Then come
// the accounts with their memberships and sign-ins, and last the waiting list. Each block opens a
// StoryTime at the moment its records belong to.
void seedAccounts(api::App& app, store::Db::Tx& tx, int64_t now) {
  constexpr int64_t kHour = 3600 * 1000;
  std::array<std::string, kWorkspaces.size()> ids;
  // For example, Lumen (75 days) gives now − 75 × kDay.
  auto founded = [&](int w) { return now - kWorkspaces[w].daysAgo * kDay; };
  // Each workspace gets the system facets and stages, as the demo workspace does in `seed`.
  for (size_t i = 0; i < kWorkspaces.size(); ++i) {
    StoryTime at(founded(static_cast<int>(i)));
    ids[i] = app.accounts.createOrganization(kWorkspaces[i].name, kWorkspaces[i].slug).id;
    facets::ensureSystemFacets(app.records, tx, ids[i]);
    opportunities::ensureSystemStages(app.records, tx, ids[i]);
  }
  for (size_t n = 0; n < std::size(kAccounts); ++n) {
    const Account& a = kAccounts[n];
    // Accounts made on one day still come one after another, a few minutes apart.
    const int64_t made = now - a.daysAgo * kDay + static_cast<int64_t>(n) * 7 * 60 * 1000;
    StoryTime at(made);
    auto user = app.accounts.createUser(a.email, a.name, a.role);
    // Stops at the first kNone; an account with {kNone} joins no workspace.
    for (int w : a.workspaces) {
      if (w == kNone) break;
      // Someone who had an account before a workspace existed joined it once it did.
      StoryTime joined(std::max(made, founded(w)));
      // E-mails are unique in kAccounts, so exactly the listed owner gets "owner" and everyone
      // else "member".
      const bool owner = std::string_view(kWorkspaces[w].owner) == a.email;
      auto member = app.accounts.addMember(ids[w], user.id, owner ? "owner" : "member");
      api::upsertWorkspaceUser(app, tx, member, user);
    }
    // -1 skips the sign-in entirely. Otherwise the sign-in is clamped so it never precedes
    // creation; Oliver Grant's 400 hours (about 17 days) fall well after his creation 236 days
    // back.
    if (a.lastActiveHours >= 0)
      app.accounts.markSignedIn(user.id, isoFromMs(std::max(made, now - a.lastActiveHours * kHour)));
  }
  // Each entry is dated at its own moment, for example Pia Keller 2400 hours back.
  for (auto& w : kWaitlist) {
    StoryTime at(now - w.hoursAgo * kHour);
    app.accounts.joinWaitlist(w.name, w.email, w.company);
  }
}

}  // namespace tsr::demo
