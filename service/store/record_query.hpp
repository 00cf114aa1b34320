#pragma once
// Filtering, counting and cursor paging of record lists (contacts,
// opportunities, tasks, campaign recipients): one engine, so every list refuses
// the same bad filters and pages the same way.
//
// Callers resolve what each filter names (a record column or a stored field
// value) into a Field; the engine checks operator and value against the field's
// type and builds SQL whose every value is a bound parameter and whose every
// identifier comes from a Field the caller resolved, never from the request.
#include <boost/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/db.hpp"
#include "store/tables.hpp"

namespace tsr::store {

enum class FilterOp { Eq, Neq, In, Gt, Gte, Lt, Lte, Like };

std::optional<FilterOp> parseFilterOp(std::string_view text);
std::string_view filterOpName(FilterOp op);
// The operators a field of this type offers; any type not named is text.
bool typeSupports(std::string_view dataType, FilterOp op);

// Where a filterable field keeps its value.
struct ListField {
  std::string id;        // what a filter names it by
  std::string label;     // for messages
  std::string dataType;  // text, number, date, single_select, …
  // Exactly one of these: a column of the record's own table, or the
  // facet_values column that holds this field's values (valueText, …).
  std::string recordColumn;
  std::string valueColumn;
};

struct ListCondition {
  ListField field;
  FilterOp op;
  boost::json::value value;
};

struct ListQuery {
  std::string workspaceId;
  std::string entity;  // contact, opportunity, task
  std::vector<ListCondition> conditions;
  bool matchAny = false;  // "or"; otherwise every condition must hold
  // Conditions every row meets whatever the logic above (the pipeline a board shows).
  std::vector<ListCondition> scope = {};
};

struct PageRequest {
  std::optional<std::string> after, before;  // cursors from an earlier page
  int limit = 25;
};

struct ListPage {
  std::vector<boost::json::object> items;
  std::optional<std::string> after, before;  // cursors of the last and first item
  bool hasNextPage = false, hasPreviousPage = false;
};

// Newest first (createdAt, then id). Throws ApiError(400) for a condition whose
// operator or value its field's type does not take, or a malformed cursor. A
// condition without a value (null, "", or an empty list) is left out: it is a
// filter the user has not finished.
ListPage listPage(Db& db, const ListQuery& query, const PageRequest& page);
int64_t countRecords(Db& db, const ListQuery& query);
// Throws the ApiError(400) a page or count of this query would, without reading
// anything: for a filter stored now and run later.
void checkQuery(const ListQuery& query);
// The statement that selects the id of every record the query matches, as
// `SELECT r."id" FROM … WHERE …` with its values to bind in order: for set-based
// work over all matches (an outbound's recipients), to which callers add their
// own conditions on r and a LIMIT.
struct MatchSql {
  std::string sql;
  std::vector<SqlValue> args;
};
MatchSql matchingIdsSql(Db& db, const ListQuery& query);

// The live stored field values of the given records, oldest first, keyed by record id.
std::unordered_map<std::string, std::vector<boost::json::object>> valuesOfRecords(Db& db,
                                                                                  const std::string& workspaceId,
                                                                                  const std::string& objectType,
                                                                                  const std::vector<std::string>& ids);

// The indexes the engine relies on; idempotent, run at start.
void createListIndexes(Db& db);

// Record columns that filters may name, per record kind.
bool filterableColumn(std::string_view entity, std::string_view column);

// The SQL plan of a page query, for tests that check index use.
std::vector<std::string> explainListPage(Db& db, const ListQuery& query, const PageRequest& page);

}  // namespace tsr::store
