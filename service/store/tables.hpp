#pragma once
// The synced record tables in SQLite, shaped like the client's mirror: the
// common columns, the audit columns where a kind has them, and its own columns.
#include <boost/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/db.hpp"
#include "store/schema.hpp"

namespace tsr::store {

struct Table {
  const TableDef* def;
  std::vector<ColumnDef> allColumns;  // common + audit + own, in select order
  std::string selectList;             // quoted, comma-separated
  const ColumnDef* column(std::string_view name) const;
};

class Tables {
 public:
  Tables();
  const Table* byEntity(std::string_view entity) const;
  const Table* byTable(std::string_view table) const;
  // The order in which snapshots walk the tables: people and containers first.
  const std::vector<const Table*>& snapshotOrder() const { return order_; }
  void create(Db& db) const;

 private:
  std::vector<Table> tables_;
  std::vector<const Table*> order_;
};

const Tables& tables();

// The JSON value of a column read from SQLite.
boost::json::value columnToJson(const ColumnDef& c, const Stmt& s, int col);
// Checks a JSON value against a column and gives the value to store; throws ApiError(400).
SqlValue jsonToColumn(const ColumnDef& c, const boost::json::value& v);
// The JSON value of a column's SQL default, or null.
boost::json::value defaultValue(const ColumnDef& c);

}  // namespace tsr::store
