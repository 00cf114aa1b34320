/*
 * Moves a contact's lastInteractionAt forward, writing through the caller's transaction only when
 * the new time is later.
 */
#include "contacts/interactions.hpp"

#include "core/clock.hpp"
#include "core/json_util.hpp"
#include "facets/values.hpp"

namespace json = boost::json;

namespace tsr::contacts {

bool recordInteraction(store::Records& records, store::Db::Tx& tx, const store::Actor& actor,
                       const std::string& contactId, const std::string& atIso) {
  auto at = msFromIso(atIso);
  if (!at) throw ApiError(400, "An interaction needs an ISO 8601 time");
  auto contact = facets::requireRecord(records, actor.workspaceId, {"contact", contactId});
  const json::value& current = contact.at("lastInteractionAt");
  if (current.is_string()) {
    auto known = msFromIso(current.as_string());
    // An equal moment also leaves the record untouched and answers false.
    if (known && *known >= *at) return false;
  }
  // Stored in isoFromMs form, whatever ISO spelling `atIso` used.
  records.update(tx, actor, "contact", contactId, json::object{{"lastInteractionAt", isoFromMs(*at)}});
  return true;
}

}  // namespace tsr::contacts
