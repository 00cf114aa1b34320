/*
 * Brings phone numbers and e-mail addresses to the one form they are stored and compared in, and
 * picks the country a workspace's national numbers are read in. Both normalizers first strip
 * Unicode spaces with a small UTF-8 decoder and check a length limit; phones then go through the
 * phone-number library's parse, validity check and E.164 formatting, e-mails through bracket and
 * mailto unwrapping and domain lower-casing. workspaceCountry maps the workspace's time zone
 * preference to a country through the system's zone.tab, read once per process.
 */
#include "channels/addresses.hpp"

#include <phonenumbers/phonenumberutil.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "core/json_util.hpp"
#include "core/limits.hpp"
#include "store/records.hpp"

namespace tsr::channels {

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

// Spaces a pasted address brings along: ASCII white space, the no-break
// spaces, the typographic spaces and the zero-width ones.
bool isSpace(char32_t c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 ||
         c == 0xFEFF;
}

// The code point that starts at `i`, and its length in bytes (1 for a stray byte).
char32_t decodeAt(std::string_view s, size_t i, size_t& length) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  // The lead byte gives the sequence length: 0xxxxxxx one byte, 110xxxxx two, 1110xxxx three,
  // 11110xxx four; a continuation byte or any other lead gives 0 and is taken as a stray byte.
  size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  // A sequence cut short by the end of the input also counts as one stray byte, so callers always
  // advance by at least one.
  if (n == 0 || i + n > s.size()) {
    length = 1;
    return 0xFFFD;
  }
  // The mask drops the length marker: for the bytes C2 A0, 0xC2 & 0x1F is 0x02, then (0x02 << 6) |
  // 0x20 gives 0xA0, the no-break space.
  char32_t c = n == 1 ? b : b & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      length = 1;
      return 0xFFFD;
    }
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  length = n;
  return c;
}

std::string trimSpaces(std::string_view s) {
  size_t begin = 0, length = 0;
  while (begin < s.size() && isSpace(decodeAt(s, begin, length))) begin += length;
  // Walk forward to find where the trailing run of spaces starts.
  size_t end = begin, i = begin;
  // end only moves past code points that are not spaces, so it stops just after the last one;
  // stray bytes decode to U+FFFD, which is not a space, and are kept.
  while (i < s.size()) {
    bool space = isSpace(decodeAt(s, i, length));
    i += length;
    if (!space) end = i;
  }
  // For all-space input begin reaches the end and end equals begin, so the result is empty.
  return std::string(s.substr(begin, end - begin));
}

std::string problemOf(PhoneNumberUtil::ErrorType error) {
  switch (error) {
    case PhoneNumberUtil::INVALID_COUNTRY_CODE_ERROR:
      return "has no country calling code the phone network knows";
    case PhoneNumberUtil::TOO_SHORT_AFTER_IDD:
    case PhoneNumberUtil::TOO_SHORT_NSN:
      return "is too short to be a phone number";
    case PhoneNumberUtil::TOO_LONG_NSN:
      return "is too long to be a phone number";
    default:
      return "is not a phone number";
  }
}

bool startsWithIgnoringCase(std::string_view s, std::string_view prefix) {
  // Only s is lower-cased, so the prefix must be passed in lower case.
  return s.size() >= prefix.size() && lowercase(s.substr(0, prefix.size())) == prefix;
}

}  // namespace

NormalAddress normalizePhone(std::string_view raw, std::string_view defaultCountry) {
  std::string text = trimSpaces(raw);
  if (text.empty()) return {"", "is empty"};
  if (limits::characters(text) > limits::kPhone) return {"", "is too long to be a phone number"};
  const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
  // An empty default country falls back to "US".
  std::string region = defaultCountry.empty() ? "US" : std::string(defaultCountry);

  PhoneNumber number;
  auto error = util.Parse(text, region, &number);
  bool valid = error == PhoneNumberUtil::NO_PARSING_ERROR && util.IsValidNumber(number);
  // The "00" retry runs only when the text as given did not parse into a valid number.
  if (!valid && text.starts_with("00")) {
    // "00" is the international prefix of most of the world, even where the
    // default country dials another ("011" in North America).
    PhoneNumber international;
    if (util.Parse("+" + text.substr(2), region, &international) == PhoneNumberUtil::NO_PARSING_ERROR &&
        util.IsValidNumber(international)) {
      number = international;
      // A successful retry replaces both the number and the error; a failed one leaves the first
      // reading and its error for the checks below.
      error = PhoneNumberUtil::NO_PARSING_ERROR;
      valid = true;
    }
  }
  if (error != PhoneNumberUtil::NO_PARSING_ERROR) return {"", problemOf(error)};
  if (!valid) {
    // The number parsed but is not valid, so the library's possibility reason tells too short and
    // too long apart from other failures.
    auto possible = util.IsPossibleNumberWithReason(number);
    if (possible == PhoneNumberUtil::TOO_SHORT) return {"", "is too short to be a phone number"};
    if (possible == PhoneNumberUtil::TOO_LONG) return {"", "is too long to be a phone number"};
    return {"", "is not a valid phone number"};
  }
  std::string e164;
  util.Format(number, PhoneNumberUtil::E164, &e164);
  return {e164, ""};
}

NormalAddress normalizeEmail(std::string_view raw) {
  std::string text = trimSpaces(raw);
  // "Name <addr>" and "<addr>": the address is what the brackets hold.
  if (!text.empty() && text.back() == '>') {
    size_t open = text.rfind('<');
    if (open != std::string::npos) text = trimSpaces(std::string_view(text).substr(open + 1, text.size() - open - 2));
  }
  if (startsWithIgnoringCase(text, "mailto:")) text = trimSpaces(std::string_view(text).substr(7));
  // A fully qualified domain's final dot names the same domain.
  while (!text.empty() && text.back() == '.') text.pop_back();
  if (text.empty()) return {"", "is empty"};
  if (limits::characters(text) > limits::kEmail) return {"", "is too long to be an email address"};
  if (!looksLikeEmail(text)) return {"", "is not a valid email address"};
  size_t at = text.find('@');
  return {text.substr(0, at + 1) + lowercase(std::string_view(text).substr(at + 1)), ""};
}

std::string countryOfTimeZone(std::string_view timeZone) {
  // The table is built on the first call only; if the file cannot be opened the map stays empty
  // and every lookup returns an empty string.
  static const std::unordered_map<std::string, std::string> countries = [] {
    std::unordered_map<std::string, std::string> out;
    const char* dir = std::getenv("TZDIR");
    // An unset or empty TZDIR falls back to /usr/share/zoneinfo.
    std::ifstream file(std::string(dir && *dir ? dir : "/usr/share/zoneinfo") + "/zone.tab");
    std::string line;
    while (std::getline(file, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      std::string country, coordinates, zone;
      // zone.tab lines are country, coordinates and zone separated by tabs; a later comment column
      // is cut off at the third tab, and emplace keeps the first country if a zone appears twice.
      if (std::getline(fields, country, '\t') && std::getline(fields, coordinates, '\t') &&
          std::getline(fields, zone, '\t'))
        out.emplace(zone, country);
    }
    return out;
  }();
  auto it = countries.find(std::string(timeZone));
  return it == countries.end() ? std::string() : it->second;
}

std::string workspaceCountry(store::Records& records, const std::string& workspaceId) {
  std::string timeZone = "America/Toronto";
  for (auto& row : records.list(workspaceId, "workspacePreference")) {
    // Only workspace-wide rows (no workspaceUserId) with object data count; if several carry a
    // timezone string, the last one listed wins.
    if (!row.at("workspaceUserId").is_null() || !row.at("data").is_object()) continue;
    if (auto* tz = row.at("data").as_object().if_contains("timezone"); tz && tz->is_string())
      timeZone = std::string(tz->as_string());
  }
  std::string country = countryOfTimeZone(timeZone);
  // A zone the table does not list gives "US".
  return country.empty() ? "US" : country;
}

}  // namespace tsr::channels
