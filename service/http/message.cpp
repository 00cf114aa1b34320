/*
 * Provides the request accessors, the response builders and the URL decoding of the HTTP layer.
 * Header, query and cookie lookups scan the stored pairs and return the first exact-name match, so
 * a lookup only finds the spelling that was stored. parseQuery and decodePath share percentDecode
 * and differ only in whether '+' means a space.
 */
#include "http/message.hpp"

#include <boost/json.hpp>

#include "core/json_util.hpp"

namespace tsr::http {

std::optional<std::string> Request::header(std::string_view name) const {
  for (auto& [k, v] : headers)
    if (k == name) return v;
  return std::nullopt;
}

std::optional<std::string> Request::queryParam(std::string_view name) const {
  for (auto& [k, v] : query)
    if (k == name) return v;
  return std::nullopt;
}

// Splits each cookie header on ';' and strips leading spaces; the first pair with the name wins.
// Parts without '=' are skipped, and a double-quoted value is unquoted: from "a=1; b=\"x y\"",
// cookie("b") gives x y.
std::optional<std::string> Request::cookie(std::string_view name) const {
  for (auto& [k, v] : headers) {
    if (k != "cookie") continue;
    std::string_view rest = v;
    while (!rest.empty()) {
      auto semi = rest.find(';');
      std::string_view part = rest.substr(0, semi);
      rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
      while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
      auto eq = part.find('=');
      if (eq == std::string_view::npos) continue;
      if (part.substr(0, eq) == name) {
        auto val = part.substr(eq + 1);
        if (val.size() >= 2 && val.front() == '"' && val.back() == '"') val = val.substr(1, val.size() - 2);
        return std::string(val);
      }
    }
  }
  return std::nullopt;
}

// Replaces the first header with exactly this name, case-sensitive, or appends a new one.
void Response::setHeader(std::string name, std::string value) {
  for (auto& [k, v] : headers)
    if (k == name) {
      v = std::move(value);
      return;
    }
  headers.emplace_back(std::move(name), std::move(value));
}

Response Response::json(int status, const boost::json::value& body) {
  Response r;
  r.status = status;
  r.body = boost::json::serialize(body);
  r.headers.emplace_back("Content-Type", "application/json");
  return r;
}

Response Response::error(int status, std::string_view message, std::string_view code) {
  return json(status, errorBody(message, code));
}

Response Response::noContent() {
  Response r;
  r.status = 204;
  return r;
}

static int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Answers nullopt for the whole string instead of decoding part of it.
static std::optional<std::string> percentDecode(std::string_view s, bool plusIsSpace) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '%') {
      // An escape needs two characters after '%': "%4" at the end is refused, while "%41" decodes
      // to 'A'.
      if (i + 2 >= s.size()) return std::nullopt;
      int h = hexValue(s[i + 1]), l = hexValue(s[i + 2]);
      if (h < 0 || l < 0) return std::nullopt;
      char d = static_cast<char>(h * 16 + l);
      // A decoded zero byte is refused, so the result never carries an embedded NUL.
      if (d == '\0') return std::nullopt;
      out.push_back(d);
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Empty parts are skipped, and a key without '=' gets an empty value. A pair whose key or value
// fails to decode is dropped quietly. Duplicates are kept in order, so queryParam returns the
// first: "a=1&&b&c=%zz" gives (a,1) and (b,"").
std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view q) {
  std::vector<std::pair<std::string, std::string>> out;
  while (!q.empty()) {
    auto amp = q.find('&');
    std::string_view part = q.substr(0, amp);
    q = amp == std::string_view::npos ? std::string_view{} : q.substr(amp + 1);
    if (part.empty()) continue;
    auto eq = part.find('=');
    auto k = percentDecode(part.substr(0, eq), true);
    auto v = eq == std::string_view::npos ? std::optional<std::string>("") : percentDecode(part.substr(eq + 1), true);
    if (k && v) out.emplace_back(std::move(*k), std::move(*v));
  }
  return out;
}

// In a path, '+' stays a literal plus.
std::optional<std::string> decodePath(std::string_view path) { return percentDecode(path, false); }

std::string_view reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 206:
      return "Partial Content";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 409:
      return "Conflict";
    case 413:
      return "Payload Too Large";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    default:
      // An unknown status gets an empty reason phrase.
      return "";
  }
}

}  // namespace tsr::http
