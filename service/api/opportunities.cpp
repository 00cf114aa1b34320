// Opportunities of the active workspace.
//
//   GET /opportunities/{id}   the opportunity with its facetValues
#include "api/app.hpp"
#include "facets/values.hpp"

namespace tsr::api {

void addOpportunityRoutes(Routes& r) {
  r.add("GET", "/opportunities/:id", Access::Workspace, [](Call& c) {
    auto row = facets::requireRecord(c.app.records, c.workspaceId(), {"opportunity", c.param("id")});
    row["facetValues"] = facets::recordFacetValues(c.app.records, c.workspaceId(), "opportunity", row);
    return http::Response::json(200, row);
  });
}

}  // namespace tsr::api
