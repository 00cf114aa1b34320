/*
 * Validates custom mail domains, builds the DNS records a domain publishes so its mail runs
 * through kMailHost, and fakes verification by elapsed time. checkDomainName gives the normal name
 * that the record builders and checks are then given. simulateDnsCheck and dnsCompleteAt agree:
 * both fail names under .invalid or .localhost, and both time the other records from the moment
 * the domain was added.
 */
#include "channels/dns.hpp"

#include "core/crypto.hpp"
#include "core/json_util.hpp"

namespace json = boost::json;

namespace tsr::channels {

namespace {

bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Matched on the lower-cased name, so checkDomainName must run first for ".INVALID" to be caught.
bool neverResolves(std::string_view domain) { return endsWith(domain, ".invalid") || endsWith(domain, ".localhost"); }

}  // namespace

std::string checkDomainName(std::string_view raw) {
  std::string domain = lowercase(trim(raw));
  if (domain.empty()) throw ApiError(400, "Domain is required");
  const std::string invalid = "Enter a valid domain (e.g. example.com)";
  if (domain.size() > 253) throw ApiError(400, invalid);
  // Walks the name one dot-separated label at a time; an empty label rejects a leading, trailing
  // or doubled dot, such as "a..com" or "example.com.".
  size_t labels = 0, start = 0;
  for (;;) {
    size_t dot = domain.find('.', start);
    // With no dot left, substr(start, npos) takes the rest of the name as the last label.
    std::string_view label = std::string_view(domain).substr(start, dot == std::string::npos ? dot : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') throw ApiError(400, invalid);
    for (char c : label)
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) throw ApiError(400, invalid);
    ++labels;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (labels < 2) throw ApiError(400, invalid);
  // Refuses the mail host itself and every name under it, such as "x." followed by kMailHost, but
  // not a name that only ends in the same letters.
  if (domain == kMailHost || endsWith(domain, "." + std::string(kMailHost)))
    throw ApiError(400, "This domain belongs to the service's own mail system");
  return domain;
}

std::vector<std::string> newDkimSelectors() {
  std::vector<std::string> out;
  // Each selector is 32 characters of lower-case letters and the digits 2 to 7, so it is a valid
  // DNS label.
  for (int i = 0; i < 3; ++i) out.push_back(crypto::randomString(32, "abcdefghijklmnopqrstuvwxyz234567"));
  return out;
}

DomainRecords dnsRecordsFor(std::string_view domain, const std::vector<std::string>& selectors) {
  DomainRecords r;
  std::string d(domain), host(kMailHost);
  for (auto& s : selectors)
    r.dkimTokens.push_back(json::object{{"name", s + "._domainkey." + d}, {"value", s + ".dkim." + host}});
  r.mailFromDomain = "bounce." + d;
  r.mailFromRecords.push_back(
      json::object{{"type", "MX"}, {"name", r.mailFromDomain}, {"value", "10 feedback-smtp." + host}});
  r.mailFromRecords.push_back(
      json::object{{"type", "TXT"}, {"name", r.mailFromDomain}, {"value", "\"v=spf1 include:" + host + " ~all\""}});
  return r;
}

json::object inboundMxRecord(std::string_view domain) {
  return json::object{{"type", "MX"}, {"name", domain}, {"value", "10 inbound-smtp." + std::string(kMailHost)}};
}

DnsCheck simulateDnsCheck(std::string_view domain, int64_t addedAtMs, int64_t nowMs) {
  if (neverResolves(domain)) return {"failed", "failed", "failed"};
  // For a domain added at t, a check at t+7000 gives verified with DKIM success and MAIL FROM
  // pending; from t+10000 all three succeed.
  bool dkim = nowMs >= addedAtMs + kDkimSeenAfterMs;
  bool mailFrom = nowMs >= addedAtMs + kMailFromSeenAfterMs;
  // The DKIM records prove the domain is the workspace's; MAIL FROM only
  // decides whose name bounces come back under.
  return {dkim ? "verified" : "pending", dkim ? "success" : "pending", mailFrom ? "success" : "pending"};
}

int64_t dnsCompleteAt(std::string_view domain, int64_t addedAtMs) {
  // With the present constants this is addedAtMs + 10000; 0 means no completion time.
  return neverResolves(domain) ? 0 : addedAtMs + std::max(kDkimSeenAfterMs, kMailFromSeenAfterMs);
}

}  // namespace tsr::channels
