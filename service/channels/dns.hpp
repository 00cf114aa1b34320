#pragma once
// Custom e-mail domains: the name check, the DNS records a workspace publishes
// to send and receive mail through the service, and the simulated lookups that
// stand in for checking them.
#include <boost/json.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tsr::channels {

// The host names of the service's own mail system that the records point to.
inline constexpr std::string_view kMailHost = "mail.tessarind.example";

// Trimmed and lower-cased; throws ApiError(400) unless it is two or more labels
// of letters, digits and hyphens (not first or last in a label), as a DNS name.
std::string checkDomainName(std::string_view raw);

struct DomainRecords {
  boost::json::array dkimTokens;  // {name, value}, each published as a CNAME
  std::string mailFromDomain;
  boost::json::array mailFromRecords;  // {type, name, value}
};

// Three fresh DKIM selectors.
std::vector<std::string> newDkimSelectors();
DomainRecords dnsRecordsFor(std::string_view domain, const std::vector<std::string>& selectors);
// The MX record that routes the domain's incoming mail to the service.
boost::json::object inboundMxRecord(std::string_view domain);

struct DnsCheck {
  std::string status;                      // pending, verified, failed
  std::string dkimStatus, mailFromStatus;  // pending, success, failed
};

// How long after a domain is added its records are seen, as if the workspace
// published them at once and they then propagated.
inline constexpr int64_t kDkimSeenAfterMs = 5'000;
inline constexpr int64_t kMailFromSeenAfterMs = 10'000;

// The outcome of looking the domain's records up `nowMs`, for a domain added
// at `addedAtMs`. Names under the reserved top-level domains that never resolve
// (.invalid, .localhost) fail.
DnsCheck simulateDnsCheck(std::string_view domain, int64_t addedAtMs, int64_t nowMs);
// When a check would first find everything, or 0 for a domain that never will.
int64_t dnsCompleteAt(std::string_view domain, int64_t addedAtMs);

}  // namespace tsr::channels
