/*
 * Reads request bodies and offers small text helpers. Fields::parse turns a body into one JSON
 * object under the shared nesting limit. Each typed getter marks its key as used, whether or not
 * the key is present. finish then refuses any key that no getter touched, so a handler must read
 * every field it accepts before calling finish.
 */
#include "core/json_util.hpp"

#include <cctype>

#include "core/limits.hpp"

namespace json = boost::json;

namespace tsr {

Fields Fields::parse(std::string_view body) {
  if (body.empty()) throw ApiError(400, "Request body must be a JSON object");
  json::error_code ec;
  json::value v = parseJson(body, ec);
  // Too deep a body gets its own message naming the limit; every other parse error is the generic
  // 400.
  if (ec == json::error::too_deep)
    throw ApiError(400, "The request body is nested too deeply (at most " + std::to_string(limits::kJsonDepth) +
                            " levels of lists and objects).");
  if (ec) throw ApiError(400, "Malformed JSON body");
  if (!v.is_object()) throw ApiError(400, "Request body must be a JSON object");
  return Fields(std::move(v.as_object()));
}

const json::value* Fields::get(std::string_view key) {
  // The key is marked even when absent, so optional fields a handler asked about never trip
  // finish. has, isNull and raw do not mark.
  used_.insert(std::string(key));
  auto it = obj_.find(key);
  return it == obj_.end() ? nullptr : &it->value();
}

bool Fields::isNull(std::string_view key) const {
  auto it = obj_.find(key);
  return it != obj_.end() && it->value().is_null();
}

std::string Fields::requireString(std::string_view key, size_t maxLen) {
  auto v = get(key);
  // An explicit null counts as missing.
  if (!v || v->is_null()) throw ApiError(400, "Missing field: " + std::string(key));
  if (!v->is_string()) throw ApiError(400, "Field " + std::string(key) + " must be text");
  // maxLen is compared with the byte length, so a multi-byte text reaches the limit in fewer
  // characters.
  if (v->as_string().size() > maxLen) throw ApiError(400, "Field " + std::string(key) + " is too long");
  return std::string(v->as_string());
}

std::optional<std::string> Fields::optString(std::string_view key, size_t maxLen) {
  auto v = get(key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) throw ApiError(400, "Field " + std::string(key) + " must be text");
  if (v->as_string().size() > maxLen) throw ApiError(400, "Field " + std::string(key) + " is too long");
  return std::string(v->as_string());
}

std::optional<int64_t> Fields::optInt(std::string_view key) {
  auto v = get(key);
  if (!v || v->is_null()) return std::nullopt;
  if (v->is_int64()) return v->as_int64();
  // Only unsigned values that fit in int64 are accepted; larger ones fall through to the 400.
  if (v->is_uint64() && v->as_uint64() <= INT64_MAX) return static_cast<int64_t>(v->as_uint64());
  if (v->is_double()) {
    double d = v->as_double();
    // Whole doubles are accepted, so 3.0 gives 3, while 3.5 is refused.
    if (d == static_cast<double>(static_cast<int64_t>(d))) return static_cast<int64_t>(d);
  }
  throw ApiError(400, "Field " + std::string(key) + " must be a whole number");
}

std::optional<bool> Fields::optBool(std::string_view key) {
  auto v = get(key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_bool()) throw ApiError(400, "Field " + std::string(key) + " must be true or false");
  return v->as_bool();
}

json::object Fields::requireObject(std::string_view key) {
  auto v = get(key);
  if (!v || v->is_null()) throw ApiError(400, "Missing field: " + std::string(key));
  if (!v->is_object()) throw ApiError(400, "Field " + std::string(key) + " must be an object");
  return v->as_object();
}

const json::value* Fields::optValue(std::string_view key) { return get(key); }

// Keys are checked only against those read so far, so finish belongs after the last getter.
void Fields::finish() const {
  for (auto& kv : obj_) {
    if (!used_.count(kv.key())) throw ApiError(400, "Unknown field: " + std::string(kv.key()));
  }
}

json::value parseJson(std::string_view text, json::error_code& ec) {
  json::parse_options opt;
  opt.max_depth = limits::kJsonDepth;
  return json::parse(text, ec, {}, opt);
}

std::string toJson(const json::value& v) { return json::serialize(v); }

json::object errorBody(std::string_view message, std::string_view code) {
  json::object o;
  o["message"] = message;
  // An empty code leaves the "code" key out of the body entirely.
  if (!code.empty()) o["code"] = code;
  return o;
}

bool looksLikeEmail(std::string_view s) {
  if (s.size() < 3 || s.size() > 254) return false;
  auto at = s.find('@');
  // Exactly one "@" with something before it: "a@b@c" and "@b.c" are refused.
  if (at == std::string_view::npos || at == 0 || s.find('@', at + 1) != std::string_view::npos) return false;
  auto domain = s.substr(at + 1);
  auto dot = domain.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 >= domain.size()) return false;
  for (char c : s) {
    if (std::isspace(static_cast<unsigned char>(c)) || c == '<' || c == '>' || c == ',' || c == ';') return false;
  }
  return true;
}

std::string lowercase(std::string_view s) {
  std::string r(s);
  // Lowercases per byte through std::tolower, so multi-byte UTF-8 characters pass through
  // unchanged.
  for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace tsr
