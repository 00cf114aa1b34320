// Contacts of the active workspace (the list and its count are in record_lists.cpp).
//
//   POST   /contacts                         {} → a new empty contact; its fields follow as a value batch
//   GET    /contacts/{id}                    the contact with its facetValues
//   DELETE /contacts/{id}                    soft deletion, with the contact's stored values → {success}
//   POST   /contacts/{id}/generate-summary   queues a new aiSummary, written a moment later → {success}
#include "api/app.hpp"
#include "contacts/summary.hpp"
#include "facets/values.hpp"

namespace json = boost::json;

namespace tsr::api {

namespace {

// Creation and summary requests carry an empty object, or no body at all.
void refuseBodyFields(Call& c) {
  if (c.req.body.empty()) return;
  c.body().finish();
}

json::object payload(Call& c, json::object row) {
  row["facetValues"] = facets::recordFacetValues(c.app.records, c.workspaceId(), "contact", row);
  return row;
}

}  // namespace

void addContactRoutes(Routes& r) {
  r.add("POST", "/contacts", Access::Workspace, [](Call& c) {
    refuseBodyFields(c);
    store::Db::Tx tx(c.app.db);
    auto row = c.app.records.insert(tx, c.actor(), "contact", json::object{});
    tx.commit();
    return http::Response::json(200, payload(c, std::move(row)));
  });

  r.add("GET", "/contacts/:id", Access::Workspace, [](Call& c) {
    return http::Response::json(
        200, payload(c, facets::requireRecord(c.app.records, c.workspaceId(), {"contact", c.param("id")})));
  });

  r.add("DELETE", "/contacts/:id", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    facets::requireRecord(c.app.records, c.workspaceId(), {"contact", id});
    auto actor = c.actor();
    store::Db::Tx tx(c.app.db);
    // Its values go with it, so no mirror keeps values of a contact that is gone.
    for (auto& value : c.app.records.list(c.workspaceId(), "facetValue", "targetObjectId", id))
      if (value.at("targetObjectType") == "contact")
        c.app.records.remove(tx, actor, "facetValue", std::string(value.at("id").as_string()));
    c.app.records.remove(tx, actor, "contact", id);
    tx.commit();
    return http::Response::json(200, json::object{{"success", true}});
  });

  r.add("POST", "/contacts/:id/generate-summary", Access::Workspace, [](Call& c) {
    refuseBodyFields(c);
    contacts::requestSummary(c.app.db, c.app.records, c.app.deferred, c.actor(), c.param("id"));
    return http::Response::json(200, json::object{{"success", true}});
  });
}

}  // namespace tsr::api
