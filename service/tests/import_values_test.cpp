/*
 * Exercises the import value functions without a database: parseCell turns one raw cell into a
 * typed JSON value or an error message for a field definition, dateOrderOf chooses how a whole
 * column's dates are read, and optionValueFor, unimportableReason and suggestFields cover option
 * values, fields a file cannot fill and header matching. The field helper builds definitions
 * shaped like stored facet definitions, and each table case passes one to parseCell with a
 * CellContext, which carries the country and the date order.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "imports/suggest.hpp"
#include "imports/validate.hpp"

namespace json = boost::json;
using namespace tsr::imports;

namespace {

// The id is fd_ followed by the key, which is why suggestions are expected as fd_first_name and
// the like.
json::object field(std::string dataType, json::value config = nullptr, std::string label = "Field",
                   std::string key = "field") {
  return json::object{{"id", "fd_" + key},        {"key", key},
                      {"label", label},           {"dataType", dataType},
                      {"configJson", config},     {"storage", "facet_value"},
                      {"readOnly", false},        {"status", "active"},
                      {"createdBySystem", false}, {"targetObjectType", "contact"}};
}

// Two options whose labels differ from their values in case and spacing, so matching by label and
// by value can both be tested; the color is not checked here.
json::value options() {
  return json::object{{"options", json::array{json::object{{"label", "Lead"}, {"value", "lead"}, {"color", "amber"}},
                                              json::object{{"label", "Key Account"}, {"value", "key_account"}}}}};
}

// `error` is a substring to find in the message, not the whole message.
struct Case {
  const char* type;
  const char* raw;
  json::value expected;  // null with an error expected when `error` is set
  const char* error = nullptr;
};

TEST(ImportValues, ReadsEachFieldTypeFromText) {
  // Numbers accept either comma or dot grouping: a single comma with two digits after it is a
  // decimal (12,5 is 12.5) but with three it is grouping (1,234 is 1234). Dates with / are month
  // first and with . day first when nothing else decides; 2023-02-29 is refused because 2023 is no
  // leap year.
  const Case cases[] = {
      {"number", "42", 42},
      {"number", " -3.5 ", -3.5},
      {"number", "1,234.5", 1234.5},
      {"number", "1.234,5", 1234.5},
      {"number", "12,5", 12.5},
      {"number", "1,234", 1234},
      {"number", "1 000 000", 1000000},
      {"number", "twelve", nullptr, "\xE2\x80\x9Ctwelve\xE2\x80\x9D is not a number."},
      {"number", "1e20", nullptr, "takes a number"},
      {"currency", "$1,200.50", 1200.5},
      {"currency", "(12.00)", -12},
      {"currency", "99 USD", 99},
      {"currency",
       "\xE2\x82\xAC"
       "5",
       5},
      {"currency", "free", nullptr, "is not an amount"},
      {"boolean", "Yes", true},
      {"boolean", "n", false},
      {"boolean", "TRUE", true},
      {"boolean", "0", false},
      {"boolean", "maybe", nullptr, "is not yes or no"},
      {"date", "2024-03-04", "2024-03-04"},
      {"date", "2024/3/4", "2024-03-04"},
      {"date", "2024-03-04T10:00:00Z", "2024-03-04"},
      {"date", "31/01/2024", "2024-01-31"},
      {"date", "01/31/2024", "2024-01-31"},
      {"date", "03/04/2024", "2024-03-04"},  // "/" with nothing else to go by: month first
      {"date", "03.04.2024", "2024-04-03"},  // "." day first
      {"date", "4 March 2024", "2024-03-04"},
      {"date", "Mar 4, 2024", "2024-03-04"},
      {"date", "4-Mar-24", "2024-03-04"},
      {"date", "2023-02-29", nullptr, "is not a date"},
      {"date", "13/13/2024", nullptr, "is not a date"},
      {"date", "soon", nullptr, "is not a date"},
      {"datetime", "2024-03-04 14:05", "2024-03-04T14:05"},
      {"datetime", "03/04/2024 2:05 PM", "2024-03-04T14:05"},
      {"datetime", "2024-03-04T14:05:00Z", "2024-03-04T14:05:00Z"},
      {"datetime", "2024-03-04", "2024-03-04T00:00"},
      {"datetime", "yesterday", nullptr, "is not a date and time"},
      {"time", "14:05", "14:05"},
      {"time", "2pm", "14:00"},
      {"time", "12:30 am", "00:30"},
      {"time", "25:00", nullptr, "is not a time of day"},
      {"email", " Ada@Example.COM ", "Ada@example.com"},
      {"email", "Ada Lovelace <ada@example.com>", "ada@example.com"},
      {"email", "ada@", nullptr,
       "\xE2\x80\x9C"
       "ada@\xE2\x80\x9D is not a valid e-mail address."},
      {"email", "two words@example.com", nullptr, "is not a valid e-mail address"},
      {"telephone", "(512) 555-0142", "+15125550142"},
      {"telephone", "+44 20 7946 0958", "+442079460958"},
      {"telephone", "12", nullptr, "is not a valid phone number"},
      {"single_select", "lead", "lead"},
      {"single_select", "  key account ", "key_account"},
      {"single_select", "Partner", nullptr, "\xE2\x80\x9CPartner\xE2\x80\x9D is not an option of Stage."},
      {"multi_select", "Lead; Key Account", json::array{"lead", "key_account"}},
      {"multi_select", "lead,lead,", json::array{"lead"}},
      {"multi_select", "Lead, Partner, Vendor", nullptr,
       "\xE2\x80\x9CPartner\xE2\x80\x9D, \xE2\x80\x9CVendor\xE2\x80\x9D are not options of Stage."},
      {"url", "example.com/page", "example.com/page"},
      {"url", "not a site", nullptr, "is not a web address"},
      {"text", "  keeps inner  spaces ", "keeps inner  spaces"},
      {"address", "1 Main St, Springfield", "1 Main St, Springfield"},
  };
  for (auto& c : cases) {
    // Select types get the two options; every field is labelled Stage, which is why the option
    // errors name Stage.
    bool select = std::string(c.type).find("select") != std::string::npos;
    auto def = field(c.type, select ? options() : json::value(nullptr), "Stage");
    // A default CellContext: no country and the default date order.
    auto got = parseCell(def, c.raw, CellContext{});
    std::string name = std::string(c.type) + " " + c.raw;
    if (c.error) {
      EXPECT_FALSE(got.ok) << name;
      // Errors are matched by substring, so a case may name only the telling part of the message.
      EXPECT_NE(got.error.find(c.error), std::string::npos) << name << ": " << got.error;
      continue;
    }
    EXPECT_TRUE(got.ok) << name << ": " << got.error;
    // Numbers are compared as doubles, so an integer result and a floating one of the same amount
    // both pass, as 42 and -3.5 need.
    if (c.expected.is_number() && got.value.is_number())
      EXPECT_DOUBLE_EQ(got.value.to_number<double>(), c.expected.to_number<double>()) << name;
    else
      EXPECT_EQ(got.value, c.expected) << name;
  }
}

// A blank or whitespace-only cell parses as ok with a null value, whatever the type.
TEST(ImportValues, EmptyCellsAreNoErrorsAndUnknownOptionsAreNamed) {
  for (auto type : {"number", "email", "telephone", "date", "single_select", "boolean"}) {
    auto got = parseCell(field(type, options()), "  ", CellContext{});
    EXPECT_TRUE(got.ok) << type;
    EXPECT_TRUE(got.value.is_null()) << type;
  }
  // Unknown options are listed in the order met and by their spelling, so Partner and partner both
  // appear while the known Lead does not.
  auto multi = parseCell(field("multi_select", options()), "Lead; Partner; Vendor; partner", CellContext{});
  EXPECT_EQ(multi.missingOptions, (std::vector<std::string>{"Partner", "Vendor", "partner"}));
  // Punctuation is dropped, letters lowered and spaces turned into underscores; a label starting
  // with a digit gets the field_ prefix, as 2nd tier does.
  EXPECT_EQ(optionValueFor("Key Account!"), "key_account");
  EXPECT_EQ(optionValueFor("2nd tier"), "field_2nd_tier");
}

// The first member of CellContext is the workspace's country: 020 7946 0958 read in GB becomes +44
// with the leading 0 dropped, while in US it is not a valid number.
TEST(ImportValues, NationalNumbersAreReadInTheWorkspacesCountry) {
  auto phone = field("telephone");
  EXPECT_EQ(parseCell(phone, "020 7946 0958", CellContext{"GB"}).value, "+442079460958");
  EXPECT_FALSE(parseCell(phone, "020 7946 0958", CellContext{"US"}).ok);
}

// dateOrderOf decides from the column's unambiguous values: 31/01/2024 can only be day first,
// 01/31/2024 only month first, and a column with none of these or with both falls back to reading
// each value by its separator, where - is day first as the last case shows.
TEST(ImportValues, AColumnsDatesAreReadOneWayRound) {
  struct DateCase {
    std::vector<std::string> column;
    DateOrder order;
    const char* ambiguous;
    const char* expected;
  };
  const DateCase cases[] = {
      {{"31/01/2024", "03/04/2024"}, DateOrder::DayFirst, "03/04/2024", "2024-04-03"},
      {{"01/31/2024", "03.04.2024"}, DateOrder::MonthFirst, "03.04.2024", "2024-03-04"},
      {{"03/04/2024", "05/06/2024"}, DateOrder::BySeparator, "03/04/2024", "2024-03-04"},
      {{"31/01/2024", "01/31/2024"},
       DateOrder::BySeparator,
       "03-04-2024",
       "2024-04-03"},  // contradicting: by separator
  };
  for (auto& c : cases) {
    // The chosen order then overrides the separator rule, so 03.04.2024 in a month-first column is
    // 4 March.
    auto order = dateOrderOf(c.column);
    EXPECT_EQ(order, c.order) << c.ambiguous;
    CellContext ctx;
    ctx.dateOrder = order;
    EXPECT_EQ(parseCell(field("date"), c.ambiguous, ctx).value, c.expected) << c.ambiguous;
  }
}

// A read-only field and a reference to workspace users give a non-empty reason; a plain text field
// gives none, and parsing into the read-only field fails.
TEST(ImportValues, FieldsAFileCannotFill) {
  auto readOnly = field("text", nullptr, "Source", "source");
  readOnly["readOnly"] = true;
  auto reference = field("reference", json::object{{"relatedTargetObjectType", "workspace_user"}}, "Owner", "owner");
  EXPECT_FALSE(unimportableReason(readOnly).empty());
  EXPECT_FALSE(unimportableReason(reference).empty());
  EXPECT_TRUE(unimportableReason(field("text")).empty());
  EXPECT_FALSE(parseCell(readOnly, "web", CellContext{}).ok);
}

// In the full list E-mail Address gets nothing because the later header Email names the e-mail
// field exactly and each field is suggested once; alone, E-mail Address gets fd_email. SURNAME
// finds last_name, renewal_date matches a key, and Source, being read-only, and Notes get no
// field.
TEST(ImportSuggestions, MatchHeadersToFieldsIgnoringCaseAndPunctuation) {
  // Same as field, but with createdBySystem set.
  auto system = [](std::string key, std::string label, std::string type) {
    auto f = field(type, nullptr, label, key);
    f["createdBySystem"] = true;
    return f;
  };
  std::vector<json::object> defs = {
      system("first_name", "First Name", "text"), system("last_name", "Last Name", "text"),
      system("email", "Email", "email"),          system("phone", "Phone", "telephone"),
      field("text", nullptr, "Mobile", "mobile"), field("date", nullptr, "Renewal Date", "renewal_date")};
  auto source = field("text", nullptr, "Source", "source");
  source["readOnly"] = true;
  defs.push_back(source);
  std::vector<std::string> headers = {"E-mail Address", "first name", "SURNAME", "Mobile", "Phone Number",
                                      "renewal_date",   "Source",     "Notes",   "Email"};
  auto got = suggestFields(headers, defs);
  std::vector<std::optional<std::string>> expected = {std::nullopt, "fd_first_name", "fd_last_name",
                                                      "fd_mobile",  "fd_phone",      "fd_renewal_date",
                                                      std::nullopt, std::nullopt,    "fd_email"};
  EXPECT_EQ(got, expected) << "a field is suggested once, a header naming it exactly first; read-only fields never";
  EXPECT_EQ(suggestFields({"E-mail Address"}, defs)[0], "fd_email");
}

}  // namespace
