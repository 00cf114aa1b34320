#pragma once
// The service's own request and response types. Only http/server.cpp knows
// about Beast; everything else speaks these.
#include <boost/json/fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tsr::http {

struct Request {
  std::string method;                                        // upper case: GET, POST, …
  std::string path;                                          // percent-decoded path without the query
  std::vector<std::pair<std::string, std::string>> query;    // decoded, in order
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;
  // An upload's body, written to this file as it arrived (see api::takesUpload); empty otherwise.
  std::string bodyFile;
  std::string remoteAddress;
  bool fromLoopback = false;

  std::optional<std::string> header(std::string_view name) const;  // name in lower case
  std::optional<std::string> queryParam(std::string_view name) const;
  std::optional<std::string> cookie(std::string_view name) const;
};

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  void setHeader(std::string name, std::string value);
  static Response json(int status, const boost::json::value& body);
  static Response error(int status, std::string_view message, std::string_view code = {});
  static Response noContent();
};

// Splits "a=1&b=%20x" into decoded pairs; "+" reads as a space.
std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view query);
// Percent-decodes a path; nullopt when an escape is malformed or decodes to NUL.
std::optional<std::string> decodePath(std::string_view path);
std::string_view reasonPhrase(int status);

}  // namespace tsr::http
