#include <iostream>

#include "api/workspace_members.hpp"
#include "demo/demo.hpp"
#include "facets/system.hpp"

namespace json = boost::json;

namespace tsr::demo {

void seedRecords(api::App& app, store::Db::Tx& tx, const std::string& ws, const std::string& ownerWu,
                 const std::string& memberWu);

void seedChannels(api::App& app, store::Db::Tx& tx, const std::string& ws, const std::string& ownerWu);
void seedInboxes(api::App& app, store::Db::Tx& tx, const std::string& ws, const std::string& ownerWu,
                 const std::string& memberWu);

void seedScheduling(api::App& app, store::Db::Tx& tx, const std::string& ws, const std::string& ownerWu);

void seedHistory(api::App& app, store::Db::Tx& tx, const std::string& ws, const std::string& ownerWu,
                 const std::string& memberWu);
void seedConversations(api::App& app, store::Db::Tx& tx, const std::string& ws);

void seed(api::App& app) {
  if (app.accounts.userByEmail("demo@example.com")) return;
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
  seedRecords(app, tx, org.id, std::string(wuOwner["id"].as_string()), std::string(wuMember["id"].as_string()));
  seedChannels(app, tx, org.id, std::string(wuOwner["id"].as_string()));
  seedInboxes(app, tx, org.id, std::string(wuOwner["id"].as_string()), std::string(wuMember["id"].as_string()));
  seedScheduling(app, tx, org.id, std::string(wuOwner["id"].as_string()));
  seedConversations(app, tx, org.id);
  seedHistory(app, tx, org.id, std::string(wuOwner["id"].as_string()), std::string(wuMember["id"].as_string()));
  tx.commit();
  std::cout << "[demo] seeded Demo Workspace (" << org.id << ")" << std::endl;
}

}  // namespace tsr::demo
