#pragma once
// Which field a file's column most likely feeds, from its header: a header
// that names a field's key or label (case, spaces and punctuation ignored), or
// one of the usual names of the built-in contact fields ("E-mail Address",
// "Mobile", "Surname").
#include <boost/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tsr::imports {

// "E-mail Address" → "emailaddress".
std::string headerWords(std::string_view header);

// One suggestion per header, in order (nullopt when none fits); a field is
// suggested for one column at most (the first that names it). Only fields a file
// can fill are suggested.
std::vector<std::optional<std::string>> suggestFields(const std::vector<std::string>& headers,
                                                      const std::vector<boost::json::object>& definitions);

}  // namespace tsr::imports
