#pragma once
// Reading request bodies: parse once at the edge, check every field's type, and
// refuse fields nobody asked for, so handlers only see values they checked.
#include <boost/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

namespace tsr {

// A failure that reaches the caller as a non-2xx answer with this message.
struct ApiError : std::runtime_error {
  int status;
  std::string code;
  ApiError(int status, std::string message, std::string code = {})
      : std::runtime_error(std::move(message)), status(status), code(std::move(code)) {}
};

class Fields {
 public:
  // Parses text as one JSON object; malformed text or another kind of value is a 400.
  static Fields parse(std::string_view body);
  explicit Fields(boost::json::object obj) : obj_(std::move(obj)) {}

  std::string requireString(std::string_view key, size_t maxLen = 10000);
  std::optional<std::string> optString(std::string_view key, size_t maxLen = 10000);  // null → nullopt
  bool has(std::string_view key) const { return obj_.contains(key); }
  bool isNull(std::string_view key) const;
  std::optional<int64_t> optInt(std::string_view key);
  std::optional<bool> optBool(std::string_view key);
  boost::json::object requireObject(std::string_view key);
  const boost::json::value* optValue(std::string_view key);  // any JSON value; marks used
  // Any field not read by the calls above is refused.
  void finish() const;
  const boost::json::object& raw() const { return obj_; }

 private:
  const boost::json::value* get(std::string_view key);
  boost::json::object obj_;
  std::set<std::string, std::less<>> used_;
};

// JSON text parsed with the one nesting limit (limits::kJsonDepth) that requests
// and stored documents share; `ec` says why when the text is malformed or deeper.
boost::json::value parseJson(std::string_view text, boost::json::error_code& ec);

std::string toJson(const boost::json::value& v);
boost::json::object errorBody(std::string_view message, std::string_view code = {});
// Simple e-mail shape check: one @, something on each side, a dot in the domain, no spaces.
bool looksLikeEmail(std::string_view s);
std::string lowercase(std::string_view s);
std::string trim(std::string_view s);

}  // namespace tsr
