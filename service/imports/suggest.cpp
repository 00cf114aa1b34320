/*
 * Matches each CSV header to at most one field definition. It compares the header, reduced by
 * headerWords, with each field's key and label reduced the same way. suggestFields makes two
 * passes over the headers. The first pass accepts only exact key or label matches. The second lets
 * headers still unmatched fall back to the usual names that otherNames lists for system-created
 * fields. A shared taken set keeps a field from being suggested twice, and fields with an
 * unimportableReason are never offered.
 */
#include "imports/suggest.hpp"

#include <set>

#include "imports/validate.hpp"

namespace json = boost::json;

namespace tsr::imports {

namespace {

// A missing or non-string entry reads as empty, so a definition without a key or label never
// matches, because callers skip empty headers.
std::string text(const json::object& o, std::string_view key) {
  auto* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// Other names of the built-in contact fields, by key, as headerWords spells them.
const std::vector<std::pair<const char*, std::vector<const char*>>>& otherNames() {
  // These names are used only for a definition whose key equals the first element and whose
  // createdBySystem is true, so a custom field that reuses the key "email" gets no extra names.
  static const std::vector<std::pair<const char*, std::vector<const char*>>> names = {
      {"email", {"email", "emailaddress", "mail", "emails", "primaryemail", "workemail", "emailaddress1"}},
      {"phone",
       {"phone", "phonenumber", "telephone", "telephonenumber", "tel", "mobile", "mobilephone", "mobilenumber", "cell",
        "cellphone", "primaryphone", "workphone"}},
      {"first_name", {"firstname", "first", "givenname", "forename", "fname"}},
      {"last_name", {"lastname", "last", "surname", "familyname", "lname"}},
      {"type", {"type", "contacttype", "lifecyclestage", "stage"}},
  };
  return names;
}

}  // namespace

// Spaces, hyphens, underscores and other ASCII punctuation are dropped and ASCII letters
// lowercased: "email_address" and "Email Address" both give "emailaddress". Bytes from 0x80 up
// pass through unchanged and uncased.
std::string headerWords(std::string_view header) {
  std::string out;
  for (char ch : header) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z')
      out += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c >= 0x80)
      out += static_cast<char>(c);
  }
  return out;
}

std::vector<std::optional<std::string>> suggestFields(const std::vector<std::string>& headers,
                                                      const std::vector<json::object>& definitions) {
  std::vector<std::optional<std::string>> out(headers.size());
  std::set<std::string> taken;
  // Gives the column the first field, in definitions order, whose key or label reduces to words
  // and that is neither taken nor unimportable; answers whether one was found.
  auto pick = [&](size_t column, const std::string& words, bool usualNames) -> bool {
    for (auto& def : definitions) {
      std::string id = text(def, "id");
      if (taken.count(id) || !unimportableReason(def).empty()) continue;
      bool fits = headerWords(text(def, "key")) == words || headerWords(text(def, "label")) == words;
      if (!fits && usualNames)
        for (auto& [key, names] : otherNames())
          if (text(def, "key") == key && def.if_contains("createdBySystem") && def.at("createdBySystem") == true)
            for (auto* n : names) fits = fits || words == n;
      if (fits) {
        out[column] = id;
        taken.insert(id);
        return true;
      }
    }
    return false;
  };
  // Exact keys and labels first, so a custom field called "Mobile" wins over the phone field's other names.
  for (size_t i = 0; i < headers.size(); ++i) {
    std::string words = headerWords(headers[i]);
    if (!words.empty()) pick(i, words, false);
  }
  // Runs only after every exact match is placed, so another name never takes a field that a later
  // column names exactly.
  for (size_t i = 0; i < headers.size(); ++i) {
    std::string words = headerWords(headers[i]);
    if (!out[i] && !words.empty()) pick(i, words, true);
  }
  return out;
}

}  // namespace tsr::imports
