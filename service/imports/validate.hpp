#pragma once
// What a cell of an import file means for the field its column feeds: the
// value to write, or why there is none. Pure functions of the text, the field's
// definition and a little context, so every rule is tested without a database.
#include <boost/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace tsr::imports {

// How a date such as 03/04/2024, whose day and month could be either way
// round, is read. A column is read one way throughout: when any of its dates
// can only be day-first (31/01/2024), or only month-first (01/31/2024), that
// order holds for the ambiguous ones too; when its dates say nothing (or both),
// dates with "/" are month-first (03/04/2024 is 4 March) and dates with "." or
// "-" day-first (03.04.2024 is 3 April), as those spellings are usually meant.
enum class DateOrder { BySeparator, DayFirst, MonthFirst };

struct CellContext {
  std::string country = "US";  // national phone numbers are read in this country (ISO code)
  DateOrder dateOrder = DateOrder::BySeparator;
};

struct CellValue {
  bool ok = false;
  boost::json::value value;  // the write item's value (for the definition's value key) when ok
  std::string error;         // why not, in words for the person importing
  // Select values that name no option of the field; the import may add them.
  std::vector<std::string> missingOptions;
};

// The cell's text (trimmed first) read for the field. An empty cell is ok with
// a null value: it leaves the field as it is.
CellValue parseCell(const boost::json::object& definition, std::string_view raw, const CellContext& context);

// The order a column's dates are read in, from its distinct values.
DateOrder dateOrderOf(const std::vector<std::string>& values);

// Whether the field can be filled from a file at all; the reason when not.
std::string unimportableReason(const boost::json::object& definition);

// Option values made from labels the way the field dialog makes them.
std::string optionValueFor(std::string_view label);

}  // namespace tsr::imports
