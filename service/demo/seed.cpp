#include <iostream>

#include "api/workspace_members.hpp"
#include "core/clock.hpp"
#include "demo/activity.hpp"
#include "demo/demo.hpp"
#include "facets/system.hpp"
#include "opportunities/stages.hpp"

namespace json = boost::json;

namespace tsr::demo {

// Each part tells its own stretch of the workspace's past, counted back from `now`
// (the real time of seeding), and stamps its records at their moments in it.
void seedRecords(api::App& app, store::Db::Tx& tx, const std::string& ws, const std::string& ownerWu,
                 const std::string& memberWu, int64_t now);

void seedChannels(api::App& app, store::Db::Tx& tx, const std::string& ws, const std::string& ownerWu, int64_t now);
void seedInboxes(api::App& app, store::Db::Tx& tx, const std::string& ws, const std::string& ownerWu,
                 const std::string& memberWu, int64_t now);

void seedScheduling(api::App& app, store::Db::Tx& tx, const std::string& ws, const std::string& ownerWu, int64_t now);
void seedAppointments(api::App& app, store::Db::Tx& tx, const std::string& ws, const std::string& ownerWu,
                      const std::string& memberWu, int64_t now);

void seedHistory(api::App& app, store::Db::Tx& tx, const std::string& ws, const std::string& ownerWu,
                 const std::string& memberWu, int64_t now);
void seedConversations(api::App& app, store::Db::Tx& tx, const std::string& ws, int64_t now);
void seedOutbounds(api::App& app, store::Db::Tx& tx, const std::string& ws, const std::string& ownerWu,
                   const std::string& memberWu, int64_t now);
void seedTasks(api::App& app, store::Db::Tx& tx, const std::string& ws, const std::string& ownerWu,
               const std::string& memberWu, int64_t now);
// The service's other accounts and workspaces, and its waiting list, for the administration console.
void seedAccounts(api::App& app, store::Db::Tx& tx, int64_t now);
// Past contact imports, one finished and one failed; each runs its own transactions.
void seedImports(api::App& app, const std::string& ws, const std::string& ownerWu, int64_t now);

void seed(api::App& app) {
  if (app.accounts.userByEmail("demo@example.com")) return;
  const int64_t now = nowMs();
  // The clinic opened its workspace half a year ago; what nobody dates below happened then.
  StoryTime founded(now - kFoundedDaysAgo * kDay);
  store::Db::Tx tx(app.db);
  auto owner = app.accounts.createUser("demo@example.com", "Dana Demo", "user");
  auto member = app.accounts.createUser("member@example.com", "Milo Member", "user");
  app.accounts.createUser("operator@example.com", "Olivia Operator", "admin");
  auto org = app.accounts.createOrganization("Demo Workspace", "demo-workspace");
  auto mOwner = app.accounts.addMember(org.id, owner.id, "owner");
  auto mMember = app.accounts.addMember(org.id, member.id, "member");
  auto wuOwner = api::upsertWorkspaceUser(app, tx, mOwner, owner);
  auto wuMember = api::upsertWorkspaceUser(app, tx, mMember, member);
  facets::ensureSystemFacets(app.records, tx, org.id);
  opportunities::ensureSystemStages(app.records, tx, org.id);
  const std::string ownerWu(wuOwner["id"].as_string()), memberWu(wuMember["id"].as_string());
  seedRecords(app, tx, org.id, ownerWu, memberWu, now);
  seedChannels(app, tx, org.id, ownerWu, now);
  seedInboxes(app, tx, org.id, ownerWu, memberWu, now);
  seedScheduling(app, tx, org.id, ownerWu, now);
  seedAppointments(app, tx, org.id, ownerWu, memberWu, now);
  seedConversations(app, tx, org.id, now);
  seedHistory(app, tx, org.id, ownerWu, memberWu, now);
  seedOutbounds(app, tx, org.id, ownerWu, memberWu, now);
  seedTasks(app, tx, org.id, ownerWu, memberWu, now);
  seedAccounts(app, tx, now);
  tx.commit();
  seedImports(app, org.id, ownerWu, now);
  std::cout << "[demo] seeded Demo Workspace (" << org.id << ")" << std::endl;
}

}  // namespace tsr::demo
