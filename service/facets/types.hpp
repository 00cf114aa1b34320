#pragma once
// The field (facet) type system as pure functions: which definitions are
// valid, how an edit may change one, and which values each type accepts. No
// database here; callers look up definitions and referenced records.
#include <boost/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tsr::facets {

// The fourteen data types, in the order of the type picker.
const std::vector<std::string_view>& dataTypes();
// The ten palette colours.
const std::vector<std::string_view>& palette();
// Object types that carry fields, and those a reference may point at.
bool carriesFields(std::string_view objectType);  // contact, opportunity
bool referenceable(std::string_view objectType);  // workspace_user, contact, opportunity

// The write item keys, in the order they are named in messages.
const std::vector<std::string_view>& valueKeys();

// Throws ApiError(400) with the message a user can act on.
void checkKey(std::string_view key);
std::string checkLabel(std::string_view label);  // trimmed
// Trimmed; empty and absent are both "no description".
std::optional<std::string> checkDescription(const std::optional<std::string>& description);
void checkDataType(std::string_view dataType);
void checkTargetObjectType(std::string_view objectType);

// Checks a definition's configuration for its type and returns it normalized
// (texts trimmed); null for the types without one.
boost::json::value checkConfig(std::string_view dataType, std::string_view targetObjectType,
                               const boost::json::value& config);
// Checks that an edit keeps what may not change: the referenced object and the
// relation mode of a reference, and every option of a select (options may be
// relabelled, recoloured and reordered, but not removed).
void checkConfigEdit(std::string_view dataType, const boost::json::value& stored, const boost::json::value& edited);

// The write item key that holds a value of this definition.
std::string_view valueKeyOf(const boost::json::object& definition);

// A value checked for its definition: the value columns to store. Throws
// ApiError(400) for a value of the wrong shape, an unknown option or a text that
// is too long. `references` receives the record ids a reference value names,
// for the caller to look up.
boost::json::object checkValue(const boost::json::object& definition, std::string_view key,
                               const boost::json::value& value, std::vector<std::string>& references);

// A definition's label for messages: "First Name".
std::string labelOf(const boost::json::object& definition);

}  // namespace tsr::facets
