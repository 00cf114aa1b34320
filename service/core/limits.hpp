#pragma once
// How much a user may store, in one place so every resource refuses the same
// sizes with the same words. Every stored document is sent again on each change
// (to the change log and to every subscriber), so these stay small.
#include <cstddef>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

namespace tsr::limits {

// Texts, in characters (UTF-8 code points).
inline constexpr size_t kKey = 64;            // machine names: field keys, option values
inline constexpr size_t kLabel = 200;         // names and labels
inline constexpr size_t kDescription = 2000;  // help texts
inline constexpr size_t kFieldText = 10000;   // a text value of a field
inline constexpr size_t kNote = 20000;        // notes and other long free text
inline constexpr size_t kEmail = 254;         // an e-mail address
inline constexpr size_t kUrl = 2048;          // a web address
inline constexpr size_t kPhone = 64;          // a phone number as typed

// JSON documents, in bytes of their serialized form.
inline constexpr size_t kPreferenceValueBytes = 16 * 1024;  // one key of a preferences document
inline constexpr size_t kDocumentBytes = 64 * 1024;         // a preferences document, a configJson, a valueJson

// Nesting of JSON: a request deeper than this is refused, and as every stored
// document arrived inside a request, every stored document reads back.
inline constexpr size_t kJsonDepth = 64;

// Lists.
inline constexpr size_t kSelectOptions = 200;  // options of a select field
inline constexpr size_t kListValues = 200;     // entries of a multi-select or multi-reference value
inline constexpr size_t kBatchItems = 500;     // write items in one batch

// An uploaded file (a contact import's CSV), in bytes.
inline constexpr size_t kUploadBytes = 50 * 1024 * 1024;

// Length of a UTF-8 text in code points.
size_t characters(std::string_view text);
// Throws ApiError(400) "<what> is too long (at most N characters)." when it is.
void checkText(std::string_view text, size_t maxCharacters, std::string_view what);
// Throws ApiError(400) "<what> is too large (at most N KB)." when the serialized value is,
// and "<what> is nested too deeply (at most N levels)." when it is deeper than kJsonDepth.
void checkDocument(const boost::json::value& v, size_t maxBytes, std::string_view what);
// Levels of arrays and objects: 0 for a scalar, 1 for [] or {"a": 1}.
size_t depth(const boost::json::value& v);

}  // namespace tsr::limits
