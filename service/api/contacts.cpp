// Contacts of the active workspace.
//
//   GET /contacts/{id}   the contact with its facetValues
#include "api/app.hpp"
#include "facets/values.hpp"

namespace tsr::api {

void addContactRoutes(Routes& r) {
  r.add("GET", "/contacts/:id", Access::Workspace, [](Call& c) {
    auto row = facets::requireRecord(c.app.records, c.workspaceId(), {"contact", c.param("id")});
    row["facetValues"] = facets::recordFacetValues(c.app.records, c.workspaceId(), "contact", row);
    return http::Response::json(200, row);
  });
}

}  // namespace tsr::api
