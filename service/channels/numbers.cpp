/*
 * Offers and describes North American phone numbers drawn from a fixed table of area codes.
 * checkOfferSearch turns raw query strings into an OfferSearch, and generateOffers draws random
 * candidates from a seeded generator. Each candidate is filtered against exchange rules,
 * duplicates and the caller's ownership test. describeNumber checks one number the caller names.
 * Both paths end in describe, which derives capabilities and price from the number's digits alone,
 * so an offer and a later purchase of the same number agree.
 */
#include "channels/numbers.hpp"

#include <random>
#include <set>

#include "core/json_util.hpp"

namespace tsr::channels {

namespace {

struct AreaCode {
  int code;
  const char* country;
  const char* region;
  const char* city;
};

// US and Canadian area codes served; generateOffers picks among the rows of the requested country,
// and describeNumber refuses any code not listed.
constexpr AreaCode kAreaCodes[] = {
    {206, "US", "WA", "Seattle"},     {212, "US", "NY", "New York"},       {213, "US", "CA", "Los Angeles"},
    {214, "US", "TX", "Dallas"},      {303, "US", "CO", "Denver"},         {305, "US", "FL", "Miami"},
    {312, "US", "IL", "Chicago"},     {404, "US", "GA", "Atlanta"},        {415, "US", "CA", "San Francisco"},
    {503, "US", "OR", "Portland"},    {512, "US", "TX", "Austin"},         {602, "US", "AZ", "Phoenix"},
    {612, "US", "MN", "Minneapolis"}, {615, "US", "TN", "Nashville"},      {617, "US", "MA", "Boston"},
    {619, "US", "CA", "San Diego"},   {702, "US", "NV", "Las Vegas"},      {704, "US", "NC", "Charlotte"},
    {713, "US", "TX", "Houston"},     {801, "US", "UT", "Salt Lake City"}, {919, "US", "NC", "Raleigh"},
    {204, "CA", "MB", "Winnipeg"},    {306, "CA", "SK", "Saskatoon"},      {403, "CA", "AB", "Calgary"},
    {416, "CA", "ON", "Toronto"},     {418, "CA", "QC", "Quebec City"},    {506, "CA", "NB", "Moncton"},
    {514, "CA", "QC", "Montreal"},    {604, "CA", "BC", "Vancouver"},      {613, "CA", "ON", "Ottawa"},
    {780, "CA", "AB", "Edmonton"},    {902, "CA", "NS", "Halifax"},
};

const AreaCode* findAreaCode(int code) {
  for (auto& a : kAreaCodes)
    if (a.code == code) return &a;
  return nullptr;
}

// An empty string counts as all digits; callers check the length separately.
bool allDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A central-office code a subscriber can have: not starting with 0 or 1, not
// a service code (N11), and not 555, which is kept for directory services.
bool validExchange(std::string_view exchange) {
  // Reads exactly three characters, so callers must pass a three-character exchange.
  if (exchange[0] < '2') return false;
  if (exchange[1] == '1' && exchange[2] == '1') return false;
  return exchange != "555";
}

// Capabilities follow from the number itself, so an offer and the number bought agree.
void setCapabilities(NumberDescription& d) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a: the same on every build
  // Hashes the E.164 form; about one number in seven then has no SMS, and MMS needs both SMS and a
  // US number.
  for (char c : d.phoneNumber) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  d.voice = true;
  d.sms = h % 7 != 0;
  d.mms = d.sms && d.country == "US";
  d.monthlyPrice = d.country == "US" ? 1.15 : 1.30;
}

NumberDescription describe(const AreaCode& area, std::string_view local) {
  NumberDescription d;
  std::string code = std::to_string(area.code);
  // For area 415 and local "5550123" this gives "+14155550123" and "(415) 555-0123"; `local` must
  // be seven digits.
  d.phoneNumber = "+1" + code + std::string(local);
  d.friendlyName = "(" + code + ") " + std::string(local.substr(0, 3)) + "-" + std::string(local.substr(3));
  d.country = area.country;
  d.region = area.region;
  d.locality = std::string(area.city) + ", " + area.region;
  setCapabilities(d);
  return d;
}

}  // namespace

OfferSearch checkOfferSearch(const std::optional<std::string>& country, const std::optional<std::string>& areaCode,
                             const std::optional<std::string>& contains, const std::optional<std::string>& limit) {
  OfferSearch s;
  // An empty parameter is treated like an absent one and keeps the OfferSearch default.
  if (country && !country->empty()) {
    if (*country != "US" && *country != "CA") throw ApiError(400, "Numbers are offered in the US (US) and Canada (CA)");
    s.country = *country;
  }
  if (areaCode && !areaCode->empty()) {
    // Only the shape is checked here; an area code missing from the table passes and later yields
    // no offers.
    if (areaCode->size() != 3 || !allDigits(*areaCode) || (*areaCode)[0] < '2')
      throw ApiError(400, "An area code has three digits and does not start with 0 or 1");
    s.areaCode = std::stoi(*areaCode);
  }
  if (contains && !contains->empty()) {
    if (!allDigits(*contains) || contains->size() > 10)
      throw ApiError(400, "contains may hold only digits, at most 10 of them");
    s.contains = *contains;
  }
  if (limit && !limit->empty()) {
    // The length test comes before std::stoi, so a long digit string cannot overflow it.
    if (!allDigits(*limit) || limit->size() > 3 || std::stoi(*limit) < 1 || std::stoi(*limit) > 50)
      throw ApiError(400, "limit must be a whole number from 1 to 50");
    s.limit = std::stoi(*limit);
  }
  return s;
}

std::vector<NumberDescription> generateOffers(const OfferSearch& search,
                                              const std::function<bool(const std::string&)>& owned, uint64_t seed) {
  std::vector<const AreaCode*> areas;
  for (auto& a : kAreaCodes)
    if (a.country == search.country && (!search.areaCode || a.code == *search.areaCode)) areas.push_back(&a);
  std::vector<NumberDescription> out;
  if (areas.empty()) return out;

  // The same seed and search give the same candidates in the same order.
  std::mt19937_64 rng(seed);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  const std::string& want = search.contains;
  std::set<std::string> seen;
  // Capped at 4000 attempts, so a narrow search can return fewer than `limit` offers.
  for (int attempt = 0; attempt < 4000 && static_cast<int>(out.size()) < search.limit; ++attempt) {
    const AreaCode& area = *areas[pick(areas.size())];
    std::string national = std::to_string(area.code) + "0000000";
    // Fills the seven local digits; the first three stay the area code.
    for (size_t i = 3; i < 10; ++i) national[i] = static_cast<char>('0' + pick(10));
    if (!want.empty()) {
      // Lay the wanted digits over a random place; where they cover the area
      // code they must agree with it.
      size_t at = pick(10 - want.size() + 1);
      bool fits = true;
      for (size_t k = 0; k < want.size(); ++k) {
        if (at + k < 3 && national[at + k] != want[k]) fits = false;
        national[at + k] = want[k];
      }
      if (!fits) continue;
    }
    std::string_view local = std::string_view(national).substr(3);
    // The laid-over digits can land in the exchange and make it unusable, so the check runs after
    // them.
    if (!validExchange(local.substr(0, 3))) continue;
    auto d = describe(area, local);
    // `seen` keeps one result from listing a number twice; `owned` drops numbers some workspace
    // holds.
    if (!seen.insert(d.phoneNumber).second || owned(d.phoneNumber)) continue;
    out.push_back(std::move(d));
  }
  return out;
}

NumberDescription describeNumber(std::string_view phoneNumber) {
  std::string number = trim(phoneNumber);
  // Accepts only "+1" followed by ten digits, twelve characters after trimming.
  if (number.size() != 12 || number.compare(0, 2, "+1") != 0 || !allDigits(number.substr(2)))
    throw ApiError(400, "Enter a North American number in E.164 form, such as +14155550123");
  const AreaCode* area = findAreaCode(std::stoi(number.substr(2, 3)));
  if (!area) throw ApiError(400, "No numbers are offered in area code " + number.substr(2, 3));
  std::string_view local = std::string_view(number).substr(5);
  if (!validExchange(local.substr(0, 3))) throw ApiError(400, "That number cannot be bought");
  return describe(*area, local);
}

}  // namespace tsr::channels
