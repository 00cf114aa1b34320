#pragma once
// Contact filters from a target described in plain words: a small,
// deterministic stand-in for the AI that reads the words against the
// workspace's contact fields (the rules are at the top of generate.cpp).
#include <boost/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "api/app.hpp"

namespace tsr::outbounds {

struct FieldOption {
  std::string value, label;
};

struct ContactField {
  std::string id, label, dataType;
  std::vector<FieldOption> options;  // select fields
};

// Stored filters ({facetDefinitionId, operator, value}) for `prompt`, in the
// order of `fields`; `today` is the day ranges count from (YYYY-MM-DD). Empty
// when no word maps to a field.
boost::json::array generateFilters(std::string_view prompt, const std::vector<ContactField>& fields,
                                   std::string_view today);

// The workspace's live contact fields, as generateFilters reads them.
std::vector<ContactField> contactFieldsOf(api::App& app, const std::string& workspaceId);

}  // namespace tsr::outbounds
