#pragma once
// Field values of contacts and opportunities: the one path that writes them
// (custom fields into facet_values, built-in ones into the record's columns),
// and the facetValues that record payloads carry.
#include <boost/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "store/records.hpp"

namespace tsr::facets {

struct Target {
  std::string objectType;  // contact or opportunity
  std::string id;
};

// One value to write: the write item key and its value (null clears).
struct ValueWrite {
  std::string facetDefinitionId;
  std::string key;
  boost::json::value value;
  // Structured address parts, for values that arrive with them (suggestions);
  // they replace the parts derived from the text.
  std::optional<boost::json::object> address;
};

// Reads write items: `facetDefinitionId` plus exactly one value key. 400 otherwise.
std::vector<ValueWrite> parseWriteItems(const boost::json::value& values);

// The live record, or 404 "Contact not found." / "Opportunity not found.".
boost::json::object requireRecord(store::Records& records, const std::string& workspaceId, const Target& target);

// Checks every write first and then stores them, all inside `tx`: one refused
// write refuses them all and the caller's rollback leaves nothing written.
// Unchanged values are not written again. Answers the stored value of each
// write that did not clear, in order.
boost::json::array writeValues(store::Records& records, store::Db::Tx& tx, const store::Actor& actor,
                               const Target& target, const std::vector<ValueWrite>& writes);

// How many records hold each of `values` in the select field `definitionId`;
// values that no record holds are left out.
std::vector<std::pair<std::string, int64_t>> optionValuesInUse(store::Db& db, const std::string& workspaceId,
                                                               const std::string& definitionId,
                                                               const std::vector<std::string>& values);

// The record's facet values: its stored ones, plus one for each built-in field
// whose column holds a value, so screens read every property the same way.
boost::json::array recordFacetValues(store::Records& records, const std::string& workspaceId,
                                     const std::string& objectType, const boost::json::object& record);
// The same for many records at once (each gets its "facetValues"): the
// definitions and the stored values are read once for all of them.
void attachFacetValues(store::Records& records, store::Db& db, const std::string& workspaceId,
                       const std::string& objectType, std::vector<boost::json::object*>& rows);

}  // namespace tsr::facets
