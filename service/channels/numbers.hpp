#pragma once
// Phone numbers the service offers: plausible North American numbers in the
// area codes it serves, never one a workspace owns.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tsr::channels {

struct NumberDescription {
  std::string phoneNumber;   // E.164
  std::string friendlyName;  // national form, "(415) 555-0123"
  std::string country;       // "US" or "CA"
  std::string region;        // state or province
  std::string locality;      // "San Francisco, CA"
  bool sms = false, voice = false, mms = false;
  double monthlyPrice = 0;
};

struct OfferSearch {
  std::string country = "US";
  std::optional<int> areaCode;
  std::string contains;  // digits the number must hold
  int limit = 10;
};

// Checks the query of an offer search; throws ApiError(400) with what is wrong.
OfferSearch checkOfferSearch(const std::optional<std::string>& country, const std::optional<std::string>& areaCode,
                             const std::optional<std::string>& contains, const std::optional<std::string>& limit);

// Up to `limit` distinct offers that match and that `owned` does not claim.
// None when the area code is not one of the country's.
std::vector<NumberDescription> generateOffers(const OfferSearch& search,
                                              const std::function<bool(const std::string&)>& owned, uint64_t seed);

// What a number that may be bought is; throws ApiError(400) for one the
// service does not offer (malformed, another country, an unserved area code).
NumberDescription describeNumber(std::string_view phoneNumber);

}  // namespace tsr::channels
