/*
 * Holds the built-in field definitions and keeps each workspace's stored facetDefinition records
 * in line with them. systemFacets builds the list once and checks it with checkSystemFacets, so a
 * bad entry throws on first use. SystemFacet::fields gives the record shape for both insert and
 * update. ensureSystemFacets reads the workspace's definitions once, then inserts missing
 * built-ins, updates older system-created ones and removes system-created ones no longer listed,
 * all in the caller's transaction. writableColumn is a separate per-type list of columns.
 */
#include "facets/system.hpp"

#include <iostream>
#include <regex>
#include <set>
#include <stdexcept>

namespace json = boost::json;

namespace tsr::facets {

// Storage follows columnName: contact "type" has an empty column, so it is stored as "facet_value"
// with a null columnName, while "first_name" becomes "static_field" on firstName. Status is always
// "active".
json::object SystemFacet::fields() const {
  json::object f{{"targetObjectType", targetObjectType},
                 {"key", key},
                 {"label", label},
                 {"dataType", dataType},
                 {"storage", columnName.empty() ? "facet_value" : "static_field"},
                 {"columnName", columnName.empty() ? json::value(nullptr) : json::value(columnName)},
                 {"createdBySystem", true},
                 {"required", required},
                 {"showOnForm", showOnForm},
                 {"readOnly", readOnly},
                 {"version", version},
                 {"configJson", configJson},
                 {"status", "active"}};
  return f;
}

void checkSystemFacets(const std::vector<SystemFacet>& list) {
  // Same key pattern that checkKey enforces for user fields.
  static const std::regex pattern("^[a-z][a-z0-9_]*$");
  std::set<std::string> seen;
  for (auto& f : list) {
    if (!std::regex_match(f.key, pattern))
      throw std::invalid_argument("Invalid system facet key \"" + f.key + "\". Keys must match ^[a-z][a-z0-9_]*$.");
    // Uniqueness is per "targetObjectType:key", so "owner" may appear once for contact and once
    // for opportunity.
    if (!seen.insert(f.targetObjectType + ":" + f.key).second)
      throw std::invalid_argument("Duplicate system facet definition \"" + f.targetObjectType + ":" + f.key + "\".");
  }
}

const std::vector<SystemFacet>& systemFacets() {
  // The lambda runs on the first call only. If checkSystemFacets throws, the static stays
  // uninitialized and the next call runs the lambda again.
  static const std::vector<SystemFacet> list = [] {
    // One owner configuration is shared by the contact and opportunity owner fields.
    const json::value owner = json::object{{"relatedTargetObjectType", "workspace_user"}, {"relationMode", "single"}};
    const json::value types = json::object{
        {"options",
         json::array{json::object{{"color", "amber"}, {"label", "Lead"}, {"order", 1}, {"value", "lead"}},
                     json::object{{"color", "blue"}, {"label", "Customer"}, {"order", 2}, {"value", "customer"}},
                     json::object{{"color", "red"}, {"label", "Churned"}, {"order", 3}, {"value", "churned"}}}}};
    const json::value usd = json::object{{"currencyCode", "USD"}};
    //  object, key, label, type, column, required, showOnForm, readOnly, version, config
    std::vector<SystemFacet> l = {
        {"contact", "first_name", "First Name", "text", "firstName", true, true, false, 2, nullptr},
        {"contact", "last_name", "Last Name", "text", "lastName", false, true, false, 2, nullptr},
        {"contact", "email", "Email", "email", "email", false, true, false, 2, nullptr},
        {"contact", "phone", "Phone", "telephone", "phoneNumber", false, true, false, 2, nullptr},
        {"contact", "last_interaction", "Last Interaction", "datetime", "lastInteractionAt", false, false, true, 2,
         nullptr},
        {"contact", "owner", "Owner", "reference", "ownerWorkspaceUserId", false, true, false, 2, owner},
        {"contact", "type", "Type", "single_select", "", false, true, false, 1, types},
        {"contact", "source", "Source", "text", "", false, false, true, 1, nullptr},
        {"opportunity", "name", "Name", "text", "name", true, true, false, 2, nullptr},
        {"opportunity", "last_interaction", "Last Interaction", "datetime", "lastInteractionAt", false, false, true, 2,
         nullptr},
        {"opportunity", "owner", "Owner", "reference", "ownerWorkspaceUserId", false, true, false, 2, owner},
        {"opportunity", "value", "Value", "currency", "", false, true, false, 1, usd},
        {"opportunity", "source", "Source", "text", "", false, false, true, 1, nullptr},
    };
    checkSystemFacets(l);
    return l;
  }();
  return list;
}

// Only these columns are listed. lastInteractionAt, the column of the read-only Last Interaction
// fields, is not among them, and any other object type gets false.
bool writableColumn(std::string_view objectType, std::string_view column) {
  if (objectType == "contact")
    return column == "firstName" || column == "lastName" || column == "email" || column == "phoneNumber" ||
           column == "ownerWorkspaceUserId";
  if (objectType == "opportunity") return column == "name" || column == "ownerWorkspaceUserId";
  return false;
}

void ensureSystemFacets(store::Records& records, store::Db::Tx& tx, const std::string& ws) {
  store::Actor actor{ws, std::nullopt};
  // Holds every definition of the workspace, for any object type, as read before this call writes
  // anything. Both find and the removal loop work on this snapshot, so rows inserted here are not
  // in it.
  auto existing = records.list(ws, "facetDefinition");
  auto find = [&](const std::string& target, const std::string& key) -> const json::object* {
    for (auto& row : existing)
      if (row.at("targetObjectType").as_string() == target && row.at("key").as_string() == key) return &row;
    return nullptr;
  };
  // Every built-in name is collected, including keys skipped because a user owns them. Removal
  // only touches system-created rows anyway.
  std::set<std::string> current;
  for (auto& f : systemFacets()) {
    current.insert(f.targetObjectType + ":" + f.key);
    const json::object* row = find(f.targetObjectType, f.key);
    if (!row) {
      records.insert(tx, actor, "facetDefinition", f.fields());
      continue;
    }
    if (!row->at("createdBySystem").as_bool()) {
      // A user's field took the key before it became built in; leave the user's field alone.
      std::cerr << "[facets] " << ws << ": " << f.targetObjectType << " field \"" << f.key
                << "\" belongs to a user; the built-in one is not added" << std::endl;
      continue;
    }
    const auto& version = row->at("version");
    // A stored version 2 against list version 2 is skipped, as is a higher stored version. Stored
    // 1 against 2 triggers a full rewrite of all fields. A version that is not an int64 is
    // rewritten.
    if (version.is_int64() && version.as_int64() >= f.version) continue;
    records.update(tx, actor, "facetDefinition", std::string(row->at("id").as_string()), f.fields());
  }
  // Removes only system-created rows whose "type:key" no longer appears in the built-in list. User
  // fields are never removed here.
  for (auto& row : existing) {
    if (!row.at("createdBySystem").as_bool()) continue;
    std::string name =
        std::string(row.at("targetObjectType").as_string()) + ":" + std::string(row.at("key").as_string());
    if (!current.count(name)) records.remove(tx, actor, "facetDefinition", std::string(row.at("id").as_string()));
  }
}

}  // namespace tsr::facets
