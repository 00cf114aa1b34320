#pragma once
// Answers to a type's booking questions, normalised as the appointment panel
// and the booking page store them; nullopt means "no answer".
#include <boost/json.hpp>
#include <optional>
#include <string_view>

namespace tsr::appointments {

// `config` is the question's configJson (select options); a select answer must
// be one of its option values.
std::optional<boost::json::value> normalizeAnswer(std::string_view inputType, const boost::json::value& raw,
                                                  const boost::json::value& config);

}  // namespace tsr::appointments
