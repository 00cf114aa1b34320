#pragma once
#include <string>
#include <vector>

namespace tsr::store {

enum class ColumnType { Text, TextArray, Integer, Boolean, Json, Numeric, Date, Timestamp, TimestampTz };

struct ColumnDef {
  std::string name;
  ColumnType type;
  bool notNull;
  std::string defaultExpr;  // SQL default of the mirror ("'active'", "0", "'[]'::jsonb"); empty: none
};

struct IndexDef {
  std::string name;
  std::vector<std::string> columns;
};

struct TableDef {
  std::string table;   // contacts
  std::string entity;  // contact
  bool audit;          // has createdByWorkspaceUserId / updatedByWorkspaceUserId
  std::vector<ColumnDef> columns;
  std::vector<IndexDef> indexes;
};

// Every synced record kind, alphabetically by table.
const std::vector<TableDef>& tableDefs();

}  // namespace tsr::store
