// Weekly availability of an appointment type, as rules: weekdays sharing one
// window of wall-clock times in the workspace time zone.
//
//   GET /appointments/availability/rules/{appointmentTypeId}
//   PUT /appointments/availability/rules/{appointmentTypeId}   rules: replaces every rule of the type
#include "api/app.hpp"
#include "scheduling/rules.hpp"

namespace json = boost::json;

namespace tsr::api {

namespace {

// Throws 404 both when the type row is missing and when it is soft-deleted, meaning its deletedAt
// is not null, so a deleted type behaves as if it never existed.
void requireType(Call& c, const std::string& id) {
  auto row = c.app.records.get(c.workspaceId(), "appointmentType", id);
  if (!row || !row->at("deletedAt").is_null()) throw ApiError(404, "Appointment type not found");
}

// Collects every stored rule whose appointmentTypeId matches, in the order records.list returns
// them, with no filtering on isActive.
json::array rulesOf(Call& c, const std::string& typeId) {
  json::array out;
  for (auto& r : c.app.records.list(c.workspaceId(), "appointmentAvailabilityRule", "appointmentTypeId", typeId))
    out.push_back(std::move(r));
  return out;
}

}  // namespace

void addAvailabilityRoutes(Routes& r) {
  // The type is checked first, so an unknown or deleted id answers 404 rather than an empty list.
  r.add("GET", "/appointments/availability/rules/:id", Access::Workspace, [](Call& c) {
    requireType(c, c.param("id"));
    return http::Response::json(200, rulesOf(c, c.param("id")));
  });

  r.add("PUT", "/appointments/availability/rules/:id", Access::Workspace, [](Call& c) {
    std::string typeId = c.param("id");
    requireType(c, typeId);
    auto f = c.body();
    // An absent rules field reaches checkAvailabilityRules as a null JSON value; that function
    // alone decides whether this is accepted.
    const json::value* given = f.optValue("rules");
    f.finish();
    auto rules = scheduling::checkAvailabilityRules(given ? *given : json::value());
    // The old rules are removed and the checked ones inserted in this single transaction, which is
    // committed only after the last insert.
    store::Db::Tx tx(c.app.db);
    for (auto& old : c.app.records.list(c.workspaceId(), "appointmentAvailabilityRule", "appointmentTypeId", typeId))
      c.app.records.remove(tx, c.actor(), "appointmentAvailabilityRule", std::string(old.at("id").as_string()));
    for (auto& rule : rules) {
      json::array days;
      for (int d : rule.days) days.push_back(d);
      c.app.records.insert(tx, c.actor(), "appointmentAvailabilityRule",
                           json::object{{"appointmentTypeId", typeId},
                                        {"days", std::move(days)},
                                        {"startTime", rule.startTime},
                                        {"endTime", rule.endTime},
                                        {"isActive", rule.isActive},
                                        {"name", nullptr}});
    }
    tx.commit();
    // The answer is read back from the store after the commit, so it shows the rows as saved,
    // including their ids.
    return http::Response::json(200, rulesOf(c, typeId));
  });
}

}  // namespace tsr::api
