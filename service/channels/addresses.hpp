#pragma once
// The one form a phone number or e-mail address is kept and compared in, so
// that "(512) 555-0142" and "+15125550142" are one number to the block list and
// to every send.
#include <string>
#include <string_view>

namespace tsr::store {
class Records;
}

namespace tsr::channels {

// An address in its normal form, or why it has none.
struct NormalAddress {
  std::string address;  // E.164 for a phone number; "local@domain" with the domain lower-cased
  std::string problem;  // empty when `address` holds the normal form
  bool ok() const { return problem.empty(); }
};

// A phone number in E.164 by the phone-number library's rules (those of the
// client's phone input): national forms read in `defaultCountry` (ISO code),
// separators, a trunk "1", an extension and a "00" or "011" international
// prefix are all understood; a number that is not a valid one has a problem.
NormalAddress normalizePhone(std::string_view raw, std::string_view defaultCountry);

// An e-mail address: trimmed (no-break and other Unicode spaces too), the
// address of a "Name <addr>" or "<addr>" form, without a "mailto:" or a
// trailing dot of the domain, and with the domain lower-cased.
NormalAddress normalizeEmail(std::string_view raw);

// The ISO country of a time zone as the system's time zone table lists it
// ("America/Chicago" is "US"), or empty for a zone it does not list.
std::string countryOfTimeZone(std::string_view timeZone);

// The country national phone numbers of a workspace are read in: that of the
// workspace's time zone (its default "America/Toronto" when none is set), else
// "US", the phone input's own default.
std::string workspaceCountry(store::Records& records, const std::string& workspaceId);

}  // namespace tsr::channels
