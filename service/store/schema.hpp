#pragma once
// The mirrored tables as the service stores them. The definitions are generated from
// schema/tables.json (tools/tables-gen.mjs writes tables.gen.cpp), the same file the user
// interface's mirror is generated from, so the two cannot drift apart.
#include <string>
#include <string_view>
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

// The columns of every synced table: id, object, workspaceId, syncVersion and the instants.
const std::vector<ColumnDef>& commonColumnDefs();
// createdByWorkspaceUserId / updatedByWorkspaceUserId as a table with audit columns has them.
std::vector<ColumnDef> auditColumnDefs(std::string_view table);
// Every synced record kind, alphabetically by table; columns beyond the common and audit ones.
const std::vector<TableDef>& tableDefs();

}  // namespace tsr::store
