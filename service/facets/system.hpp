#pragma once
// The built-in fields every workspace has: the record columns of contacts and
// opportunities (static fields) and a few values kept like custom ones.
#include <boost/json.hpp>
#include <string>
#include <vector>

#include "store/records.hpp"

namespace tsr::facets {

struct SystemFacet {
  std::string targetObjectType, key, label, dataType;
  std::string columnName;  // empty: the value lives in facet_values
  bool required = false, showOnForm = false, readOnly = false;
  int version = 1;
  boost::json::value configJson;

  // The definition's fields as the write path stores them.
  boost::json::object fields() const;
};

// Throws std::invalid_argument on a key outside the key pattern or a pair of
// object type and key given twice.
void checkSystemFacets(const std::vector<SystemFacet>& list);
// The thirteen built-in definitions, checked once.
const std::vector<SystemFacet>& systemFacets();

// The record columns a static field may write, per object type.
bool writableColumn(std::string_view objectType, std::string_view column);

// Gives a workspace the built-in definitions through the write path: creates
// the missing ones, brings older versions up to date, and removes built-in
// definitions the list no longer has. A no-op on an up-to-date workspace.
void ensureSystemFacets(store::Records& records, store::Db::Tx& tx, const std::string& workspaceId);

}  // namespace tsr::facets
