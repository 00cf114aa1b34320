#pragma once
// Reads a multipart/form-data body a piece at a time: the file part goes
// straight to an output stream, the other parts (short texts) are kept.
#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace tsr::imports {

struct FormData {
  std::map<std::string, std::string> fields;  // text parts by name
  bool hasFile = false;
  std::string fileName;   // as the client named it; text only, never a path
  int64_t fileBytes = 0;  // bytes written to the output
  bool tooLarge = false;  // the file part went past the limit; the output holds only its start
};

// The boundary of a "multipart/form-data; boundary=…" content type.
std::optional<std::string> boundaryOf(std::string_view contentType);

// Throws ApiError(400) when the body is not well-formed multipart.
FormData readFormData(std::istream& in, const std::string& boundary, std::string_view fileField, std::ostream& fileOut,
                      int64_t maxFileBytes);

}  // namespace tsr::imports
