/*
 * Keeps each import's state in SQL tables. An upload becomes one imports row, one import_columns
 * row per header, and one import_rows row per data row, with the row's cells stored as a JSON
 * array. The mapping steps then follow in order. saveColumns records which field each column
 * feeds, and moves the import back to pending_mapping. validate parses every distinct value of
 * each mapped column into import_values and moves the import to pending_review. find and list read
 * imports within a workspace, while columns, preview and columnValues go by import id alone.
 */
#include "imports/store.hpp"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "channels/addresses.hpp"
#include "core/clock.hpp"
#include "core/ids.hpp"
#include "facets/types.hpp"
#include "imports/csv.hpp"
#include "imports/suggest.hpp"
#include "imports/validate.hpp"

namespace json = boost::json;

namespace tsr::imports {

namespace {

// A file with more headers than this, after trailing blank headers are dropped, is refused.
constexpr size_t kMaxColumns = 200;

// This order must match the indexes rowOf reads. lastRow and optionsAdded are not selected, so
// they never reach the API.
const char* kImportColumns =
    "id, workspaceId, targetObjectType, fileName, fileSize, storedName, status, duplicateStrategy,"
    " createMissingSelectOptions, totalRows, processedRows, succeededRows, failedRows, skippedRows, failureReason,"
    " startedAt, completedAt, createdByWorkspaceUserId, createdAt, updatedAt";

// A NULL column becomes JSON null rather than an empty string.
json::value optText(store::Stmt& st, int col) {
  return st.isNull(col) ? json::value(nullptr) : json::value(json::string(st.getText(col)));
}

// A missing or non-string member reads as empty, so a comparison against a real status simply
// fails to match.
std::string text(const json::object& o, std::string_view key) {
  auto* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// Reads, by position, a row selected with kColumnColumns.
json::object columnOf(store::Stmt& st) {
  return json::object{{"id", st.getText(0)},
                      {"object", "importColumn"},
                      {"importId", st.getText(1)},
                      {"columnIndex", st.getInt(2)},
                      {"columnHeader", st.getText(3)},
                      {"facetDefinitionId", optText(st, 4)},
                      {"suggestedFacetDefinitionId", optText(st, 5)},
                      {"status", st.getText(6)},
                      {"totalCellCount", st.getInt(7)},
                      {"validCellCount", st.getInt(8)},
                      {"failedCellCount", st.getInt(9)},
                      {"createdAt", st.getText(10)},
                      {"updatedAt", st.getText(11)}};
}

// Must list the columns in the order columnOf reads them.
const char* kColumnColumns =
    "id, importId, columnIndex, columnHeader, facetDefinitionId, suggestedFacetDefinitionId, status, totalCellCount,"
    " validCellCount, failedCellCount, createdAt, updatedAt";

// The fields of the object type that a column may be suggested for, leaving out any whose status
// is archived.
std::vector<json::object> fieldsOf(api::App& app, const std::string& ws, const std::string& objectType) {
  std::vector<json::object> out;
  for (auto& def : app.records.list(ws, "facetDefinition", "targetObjectType", objectType))
    if (text(def, "status") != "archived") out.push_back(std::move(def));
  return out;
}

// "$[3]": a JSON path to one cell of a row's array.
std::string cellPath(int64_t index) { return "$[" + std::to_string(index) + "]"; }

}  // namespace

// Every statement uses IF NOT EXISTS, so running this on each start leaves existing tables and
// data as they are. The last index is built on the contacts table, which must already exist when
// this runs.
void createTables(store::Db& db) {
  db.exec(
      "CREATE TABLE IF NOT EXISTS imports ("
      " id TEXT PRIMARY KEY, workspaceId TEXT NOT NULL, targetObjectType TEXT NOT NULL, fileName TEXT NOT NULL,"
      " fileSize INTEGER NOT NULL, storedName TEXT NOT NULL, status TEXT NOT NULL,"
      " duplicateStrategy TEXT NOT NULL DEFAULT 'skip', createMissingSelectOptions INTEGER NOT NULL DEFAULT 0,"
      " totalRows INTEGER NOT NULL DEFAULT 0, processedRows INTEGER NOT NULL DEFAULT 0,"
      " succeededRows INTEGER NOT NULL DEFAULT 0, failedRows INTEGER NOT NULL DEFAULT 0,"
      " skippedRows INTEGER NOT NULL DEFAULT 0, failureReason TEXT,"
      // The job's place: rows up to lastRow are written, and missing options were added.
      " lastRow INTEGER NOT NULL DEFAULT 0, optionsAdded INTEGER NOT NULL DEFAULT 0,"
      " startedAt TEXT, completedAt TEXT, createdByWorkspaceUserId TEXT, createdAt TEXT NOT NULL,"
      " updatedAt TEXT NOT NULL);"
      "CREATE INDEX IF NOT EXISTS imports_workspace ON imports (workspaceId, createdAt);"
      "CREATE INDEX IF NOT EXISTS imports_status ON imports (status);"
      "CREATE TABLE IF NOT EXISTS import_columns ("
      " id TEXT PRIMARY KEY, importId TEXT NOT NULL, columnIndex INTEGER NOT NULL, columnHeader TEXT NOT NULL,"
      " facetDefinitionId TEXT, suggestedFacetDefinitionId TEXT, status TEXT NOT NULL DEFAULT 'unmapped',"
      " totalCellCount INTEGER NOT NULL DEFAULT 0, validCellCount INTEGER NOT NULL DEFAULT 0,"
      " failedCellCount INTEGER NOT NULL DEFAULT 0, createdAt TEXT NOT NULL, updatedAt TEXT NOT NULL);"
      "CREATE INDEX IF NOT EXISTS import_columns_import ON import_columns (importId, columnIndex);"
      // A row's cells are its raw values as one JSON array, in column order.
      "CREATE TABLE IF NOT EXISTS import_rows ("
      " importId TEXT NOT NULL, rowNumber INTEGER NOT NULL, cells TEXT NOT NULL,"
      " status TEXT NOT NULL DEFAULT 'pending', failureReason TEXT, targetObjectId TEXT,"
      " PRIMARY KEY (importId, rowNumber)) WITHOUT ROWID;"
      // What each distinct value of a mapped column means for its field: a cell's
      // parsedValue, status and errorMessage are those of its value.
      "CREATE TABLE IF NOT EXISTS import_values ("
      " importColumnId TEXT NOT NULL, rawValue TEXT NOT NULL, rowCount INTEGER NOT NULL, status TEXT NOT NULL,"
      " parsedValue TEXT, errorMessage TEXT, missingOptions TEXT,"
      " PRIMARY KEY (importColumnId, rawValue)) WITHOUT ROWID;"
      // The job finds a row's contact by its e-mail address in any case.
      "CREATE INDEX IF NOT EXISTS contacts_email_lower ON contacts (lower(email), workspaceId) WHERE deletedAt IS"
      " NULL;");
}

// Creates the folder if it is missing, so callers can write into the returned path at once.
std::string filesDir(const Settings& settings) {
  std::string dir = settings.dataDir + "/imports";
  std::filesystem::create_directories(dir);
  return dir;
}

// Reads a row selected with kImportColumns. The stored 0 or 1 of createMissingSelectOptions
// becomes a boolean.
json::object rowOf(store::Stmt& st) {
  return json::object{{"id", st.getText(0)},
                      {"object", "import"},
                      {"workspaceId", st.getText(1)},
                      {"targetObjectType", st.getText(2)},
                      {"fileName", st.getText(3)},
                      {"fileSize", st.getInt(4)},
                      // Where the file is kept, inside the service's data folder.
                      {"fileUrl", "imports/" + st.getText(5)},
                      {"status", st.getText(6)},
                      {"duplicateStrategy", st.getText(7)},
                      {"createMissingSelectOptions", st.getInt(8) != 0},
                      {"totalRows", st.getInt(9)},
                      {"processedRows", st.getInt(10)},
                      {"succeededRows", st.getInt(11)},
                      {"failedRows", st.getInt(12)},
                      {"skippedRows", st.getInt(13)},
                      {"failureReason", optText(st, 14)},
                      {"startedAt", optText(st, 15)},
                      {"completedAt", optText(st, 16)},
                      {"createdByWorkspaceUserId", optText(st, 17)},
                      {"createdAt", st.getText(18)},
                      {"updatedAt", st.getText(19)}};
}

// Reads the stored CSV once and refuses it if it is empty, is not text, or has no usable header
// row. Otherwise it stores the columns with their suggested fields, then every data row, then the
// imports row with totalRows, and returns that row as find reads it. A row with a problem is kept
// as failed with its reason, and the file is not refused for it.
json::object createFromFile(api::App& app, const store::Actor& actor, const std::string& id,
                            const std::string& fileName, int64_t fileSize, const std::string& storedName,
                            const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the uploaded file");
  CsvReader reader(in);
  if (reader.start().empty()) throw ApiError(400, "The file is empty.");
  if (!looksLikeText(reader.start())) throw ApiError(400, "This file is not a CSV file.");
  CsvRecord header;
  if (!reader.next(header)) throw ApiError(400, "The file has no header row.");
  std::vector<std::string> headers;
  bool anyName = false;
  for (auto& cell : header.cells) {
    std::string name = trim(cell);
    anyName = anyName || !name.empty();
    // A blank header gets its 1-based place: Name,,Email gives Name, Column 2, Email.
    headers.push_back(name.empty() ? "Column " + std::to_string(headers.size() + 1) : name);
  }
  // A first row of e-mail addresses and numbers only is data: the file has no header row.
  bool allValues = true;
  for (auto& cell : header.cells) {
    std::string v = trim(cell);
    // Digits with separators, such as 555-1234 or (030) 12, count as numbers. A first row holding
    // only numbers, e-mail addresses and blanks is taken as data, and the file is refused.
    bool number = !v.empty() && v.find_first_not_of("0123456789.,-+ ()") == std::string::npos;
    if (!v.empty() && !number && !looksLikeEmail(v)) allValues = false;
  }
  if (!anyName || header.unclosedQuote || allValues)
    throw ApiError(400, "The first row of the file should hold the column headers.");
  // Trailing blank headers are the separators some exports leave at the line's end.
  while (!headers.empty() && trim(header.cells[headers.size() - 1]).empty()) headers.pop_back();
  if (headers.size() > kMaxColumns)
    throw ApiError(400, "The file has more than " + std::to_string(kMaxColumns) + " columns.");

  std::string now = isoNow();
  auto& db = app.db;
  // suggestions holds one optional field id per header, in the same order.
  auto suggestions = suggestFields(headers, fieldsOf(app, actor.workspaceId, "contact"));
  auto& insertColumn = db.prepare(
      "INSERT INTO import_columns (id, importId, columnIndex, columnHeader, suggestedFacetDefinitionId, createdAt,"
      " updatedAt) VALUES (?, ?, ?, ?, ?, ?, ?)");
  for (size_t i = 0; i < headers.size(); ++i)
    insertColumn
        .bindAll(newId("impc"), id, static_cast<int64_t>(i), headers[i],
                 suggestions[i] ? store::SqlValue(*suggestions[i]) : store::SqlValue(nullptr), now, now)
        .run();

  auto& insertRow =
      db.prepare("INSERT INTO import_rows (importId, rowNumber, cells, status, failureReason) VALUES (?, ?, ?, ?, ?)");
  int64_t rowNumber = 0;
  CsvRecord record;
  json::array cells;
  while (reader.next(record)) {
    // Rows are numbered from 1 after the header. record.line is the line in the file, which
    // differs from the row number once a quoted value spans lines.
    ++rowNumber;
    // Only the first problem found is kept, in this order: bad UTF-8, an unclosed quote, an
    // over-long value, then extra values.
    std::string problem;
    if (record.invalidUtf8)
      problem = "Row " + std::to_string(rowNumber) + " (line " + std::to_string(record.line) +
                ") holds characters that are not UTF-8.";
    else if (record.unclosedQuote)
      problem = "A quoted value that begins on line " + std::to_string(record.line) + " is never closed.";
    else if (record.cellTooLong)
      problem = "A value is longer than " + std::to_string(kMaxCellBytes / 1024) + " KB.";
    size_t extra = 0;
    // Extra cells count only up to the last non-blank one. With 3 columns and a filled fifth cell,
    // extra is 5-3=2 and the message says 5 values; blank trailing cells are ignored.
    for (size_t i = headers.size(); i < record.cells.size(); ++i)
      if (!trim(record.cells[i]).empty()) extra = i + 1 - headers.size();
    if (problem.empty() && extra > 0)
      problem = "The row has " + std::to_string(headers.size() + extra) + " values but the file has " +
                std::to_string(headers.size()) + " columns.";
    cells.clear();
    // Each stored row has exactly one cell per column: short rows are padded with empty strings,
    // and cells past the headers are dropped.
    for (size_t i = 0; i < headers.size(); ++i) cells.emplace_back(i < record.cells.size() ? record.cells[i] : "");
    insertRow
        .bindAll(id, rowNumber, json::serialize(cells), problem.empty() ? "pending" : "failed",
                 problem.empty() ? store::SqlValue(nullptr) : store::SqlValue(problem))
        .run();
  }
  // Failed rows count in totalRows too. The import starts in pending_mapping, with its target
  // fixed to contact.
  db.prepare(
        "INSERT INTO imports (id, workspaceId, targetObjectType, fileName, fileSize, storedName, status, totalRows,"
        " createdByWorkspaceUserId, createdAt, updatedAt) VALUES (?, ?, 'contact', ?, ?, ?, 'pending_mapping', ?, ?, ?,"
        " ?)")
      .bindAll(id, actor.workspaceId, fileName, fileSize, storedName, rowNumber,
               actor.workspaceUserId ? store::SqlValue(*actor.workspaceUserId) : store::SqlValue(nullptr), now, now)
      .run();
  // Every row has a cell in every column, padded or not, so each column's total is the row count.
  db.prepare("UPDATE import_columns SET totalCellCount = ? WHERE importId = ?").bindAll(rowNumber, id).run();
  return require(db, actor.workspaceId, id);
}

// Scoped to the workspace, so another workspace's import reads as absent. Only one row is stepped,
// so the statement is reset before it is bound again.
std::optional<json::object> find(store::Db& db, const std::string& ws, const std::string& id) {
  auto& st = db.prepare(std::string("SELECT ") + kImportColumns + " FROM imports WHERE id = ? AND workspaceId = ?");
  st.bindAll(id, ws);
  std::optional<json::object> out;
  if (st.step()) out = rowOf(st);
  st.reset();
  return out;
}

json::object require(store::Db& db, const std::string& ws, const std::string& id) {
  auto row = find(db, ws, id);
  if (!row) throw ApiError(404, "Import not found.");
  return *row;
}

json::array columns(store::Db& db, const std::string& importId) {
  auto& st = db.prepare(std::string("SELECT ") + kColumnColumns +
                        " FROM import_columns WHERE importId = ? ORDER BY columnIndex");
  st.bindAll(importId);
  json::array out;
  while (st.step()) out.push_back(columnOf(st));
  return out;
}

// Returns the first limit rows, failed ones included, with each cell paired to its column's id by
// position. A cell the array lacks reads as an empty string.
json::array preview(store::Db& db, const std::string& importId, int64_t limit) {
  std::vector<std::string> columnIds;
  for (auto& c : columns(db, importId)) columnIds.push_back(std::string(c.as_object().at("id").as_string()));
  auto& st = db.prepare("SELECT rowNumber, cells FROM import_rows WHERE importId = ? ORDER BY rowNumber LIMIT ?");
  st.bindAll(importId, limit);
  json::array out;
  while (st.step()) {
    json::value cells = json::parse(st.getText(1));
    json::array items;
    for (size_t i = 0; i < columnIds.size(); ++i) {
      auto& arr = cells.as_array();
      items.push_back(json::object{{"importColumnId", columnIds[i]},
                                   {"rawValue", i < arr.size() ? arr[i] : json::value(json::string())}});
    }
    out.push_back(json::object{{"rowNumber", st.getInt(0)}, {"cells", std::move(items)}});
  }
  return out;
}

// A null status binds as NULL and lets every status through. Rows with the same createdAt are
// ordered by id, so the order stays stable.
json::array list(store::Db& db, const std::string& ws, int64_t limit, const std::optional<std::string>& status) {
  auto& st = db.prepare(std::string("SELECT ") + kImportColumns +
                        " FROM imports WHERE workspaceId = ?1 AND (?2 IS NULL OR status = ?2)"
                        " ORDER BY createdAt DESC, id DESC LIMIT ?3");
  st.bindAll(ws, status ? store::SqlValue(*status) : store::SqlValue(nullptr), limit);
  json::array out;
  while (st.step()) out.push_back(rowOf(st));
  return out;
}

// Checks the whole mapping as it would stand after the change, not only the choices given, so a
// column left mapped from before is held to the same rules.
void saveColumns(api::App& app, const std::string& ws, const std::string& importId,
                 const std::vector<ColumnChoice>& choices) {
  auto imp = require(app.db, ws, importId);
  std::string status = text(imp, "status");
  if (status != "pending_mapping" && status != "pending_review")
    throw ApiError(409, "The columns of this import can no longer be changed.");
  // The mapping after the change: stored choices, replaced by the ones given.
  std::map<std::string, json::object> byId;
  for (auto& c : columns(app.db, importId)) byId[std::string(c.as_object().at("id").as_string())] = c.as_object();
  std::set<std::string> given;
  for (auto& choice : choices) {
    auto it = byId.find(choice.id);
    if (it == byId.end()) throw ApiError(400, "No column " + choice.id + " in this import.");
    // Each column may be named once per call, and an unknown id is an error rather than being
    // ignored.
    if (!given.insert(choice.id).second) throw ApiError(400, "The column " + choice.id + " is named twice.");
    if (choice.status != "mapped" && choice.status != "skipped" && choice.status != "unmapped")
      throw ApiError(400, "A column's status is mapped, skipped or unmapped.");
    if (choice.status == "mapped" && !choice.facetDefinitionId)
      throw ApiError(400, "A mapped column needs a facetDefinitionId.");
    json::object& c = it->second;
    c["status"] = choice.status;
    // Any status but mapped clears the field, so a skipped or unmapped column keeps no old field
    // id.
    c["facetDefinitionId"] =
        choice.status == "mapped" ? json::value(json::string(*choice.facetDefinitionId)) : json::value(nullptr);
  }
  std::map<std::string, std::string> fieldColumn;
  // Each mapped field must exist, must not be deleted, must belong to the import's object type,
  // and must be importable. A field chosen for two columns is refused, with its label and both
  // column headers in the message.
  for (auto& [id, c] : byId) {
    if (text(c, "status") != "mapped") continue;
    std::string fieldId = text(c, "facetDefinitionId");
    auto def = app.records.get(ws, "facetDefinition", fieldId);
    if (!def || !def->at("deletedAt").is_null() || text(*def, "targetObjectType") != text(imp, "targetObjectType"))
      throw ApiError(400, "No contact field " + fieldId + " in this workspace.");
    if (auto reason = unimportableReason(*def); !reason.empty()) throw ApiError(400, reason);
    auto [at, fresh] = fieldColumn.emplace(fieldId, text(c, "columnHeader"));
    if (!fresh)
      throw ApiError(400, facets::labelOf(*def) + " is chosen for two columns: \xE2\x80\x9C" + at->second +
                              "\xE2\x80\x9D and \xE2\x80\x9C" + text(c, "columnHeader") + "\xE2\x80\x9D.");
  }
  std::string now = isoNow();
  // The writes happen in one transaction and only for the columns given; the other columns stay as
  // stored.
  store::Db::Tx tx(app.db);
  auto& update = app.db.prepare(
      "UPDATE import_columns SET facetDefinitionId = ?, status = ?, updatedAt = ? WHERE id = ? AND importId = ?");
  for (auto& choice : choices) {
    auto& c = byId[choice.id];
    update
        .bindAll(c.at("facetDefinitionId").is_null() ? store::SqlValue(nullptr)
                                                     : store::SqlValue(text(c, "facetDefinitionId")),
                 choice.status, now, choice.id, importId)
        .run();
  }
  // Moving back to pending_mapping means a changed mapping must be validated again before review.
  // The status guard leaves untouched an import that has moved past these two states.
  app.db
      .prepare(
          "UPDATE imports SET status = 'pending_mapping', updatedAt = ? WHERE id = ? AND status IN ('pending_mapping',"
          " 'pending_review')")
      .bindAll(now, importId)
      .run();
  tx.commit();
}

// Rebuilds one column's import_values and its counts, without checking the import's status itself.
// Old values are deleted first, so an unmapped or skipped column ends with no values and both
// counts at zero.
void validateColumn(api::App& app, const std::string& ws, const std::string& importId, const std::string& columnId) {
  auto& db = app.db;
  auto& col =
      db.prepare("SELECT columnIndex, facetDefinitionId, status FROM import_columns WHERE id = ? AND importId = ?");
  col.bindAll(columnId, importId);
  if (!col.step()) throw ApiError(404, "Column not found.");
  int64_t index = col.getInt(0);
  std::optional<std::string> fieldId = col.getOptText(1);
  std::string status = col.getText(2);
  col.reset();
  db.prepare("DELETE FROM import_values WHERE importColumnId = ?").bindAll(columnId).run();
  int64_t valid = 0, failed = 0;
  if (status == "mapped" && fieldId) {
    auto def = app.records.get(ws, "facetDefinition", *fieldId);
    if (!def) throw ApiError(400, "No contact field " + *fieldId + " in this workspace.");
    // The distinct values and their counts come from the database, not from every cell in memory.
    auto& distinct =
        db.prepare("SELECT json_extract(cells, ?1) AS raw, count(*) FROM import_rows WHERE importId = ?2 GROUP BY raw");
    // Values are grouped at the column's path, so a value found in 12 rows becomes one entry with
    // count 12. Rows of every status are included, failed ones too.
    distinct.bindAll(cellPath(index), importId);
    std::vector<std::pair<std::string, int64_t>> values;
    // A NULL means the row's array has nothing at that index.
    while (distinct.step())
      if (!distinct.isNull(0)) values.emplace_back(distinct.getText(0), distinct.getInt(1));
    distinct.reset();
    CellContext context;
    std::string type = text(*def, "dataType");
    // Telephone numbers are read against the workspace's country. Dates get one day-month order,
    // chosen from all of the column's distinct values together.
    if (type == "telephone") context.country = channels::workspaceCountry(app.records, ws);
    if (type == "date" || type == "datetime") {
      std::vector<std::string> raws;
      for (auto& v : values) raws.push_back(v.first);
      context.dateOrder = dateOrderOf(raws);
    }
    auto& insert = db.prepare(
        "INSERT INTO import_values (importColumnId, rawValue, rowCount, status, parsedValue, errorMessage,"
        " missingOptions) VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (auto& [raw, count] : values) {
      // Blank values are neither stored nor counted as valid or failed.
      if (trim(raw).empty()) continue;
      CellValue cell = parseCell(*def, raw, context);
      (cell.ok ? valid : failed) += count;
      // Each value is stored once with its row count, and the counts are per row: a failing value
      // found in 12 rows adds 12 to failed.
      insert
          .bindAll(columnId, raw, count, cell.ok ? "valid" : "failed",
                   cell.ok ? store::SqlValue(json::serialize(cell.value)) : store::SqlValue(nullptr),
                   cell.ok ? store::SqlValue(nullptr) : store::SqlValue(cell.error),
                   cell.missingOptions.empty()
                       ? store::SqlValue(nullptr)
                       : store::SqlValue(json::serialize(json::value_from(cell.missingOptions))))
          .run();
    }
  }
  db.prepare("UPDATE import_columns SET validCellCount = ?, failedCellCount = ?, updatedAt = ? WHERE id = ?")
      .bindAll(valid, failed, isoNow(), columnId)
      .run();
}

// Validates every column of the import inside one transaction, then moves the import to
// pending_review. The commit is reached only if every column validates without throwing and at
// least one column is mapped.
void validate(api::App& app, const std::string& ws, const std::string& importId) {
  auto imp = require(app.db, ws, importId);
  std::string status = text(imp, "status");
  if (status != "pending_mapping" && status != "pending_review")
    throw ApiError(409, "This import can no longer be validated.");
  bool anyMapped = false;
  store::Db::Tx tx(app.db);
  for (auto& c : columns(app.db, importId)) {
    auto& col = c.as_object();
    anyMapped = anyMapped || text(col, "status") == "mapped";
    validateColumn(app, ws, importId, text(col, "id"));
  }
  // This is checked after the loop, so every column has been validated first; the throw comes
  // before the commit.
  if (!anyMapped) throw ApiError(400, "Map at least one column to a field.");
  app.db.prepare("UPDATE imports SET status = 'pending_review', updatedAt = ? WHERE id = ?")
      .bindAll(isoNow(), importId)
      .run();
  tx.commit();
}

// Lists a column's distinct values with their row counts, and the status and error from the last
// validation. Answers 404 if the column is not in this import.
json::object columnValues(store::Db& db, const std::string& importId, const std::string& columnId, int64_t limit) {
  auto& col =
      db.prepare(std::string("SELECT ") + kColumnColumns + " FROM import_columns WHERE id = ? AND importId = ?");
  col.bindAll(columnId, importId);
  if (!col.step()) throw ApiError(404, "Column not found.");
  json::object column = columnOf(col);
  col.reset();
  // Values that validation has not seen come back as pending, and blank values and missing cells
  // are left out. Failed values sort first, then the rest by raw value.
  auto& st = db.prepare(
      "SELECT r.raw, r.n, coalesce(v.status, 'pending'), v.errorMessage FROM"
      " (SELECT json_extract(cells, ?1) AS raw, count(*) AS n FROM import_rows WHERE importId = ?2 GROUP BY raw) r"
      " LEFT JOIN import_values v ON v.importColumnId = ?3 AND v.rawValue = r.raw"
      " WHERE trim(r.raw) <> '' ORDER BY v.status = 'failed' DESC, r.raw LIMIT ?4");
  st.bindAll(cellPath(column.at("columnIndex").as_int64()), importId, columnId, limit);
  json::array values;
  while (st.step())
    values.push_back(json::object{{"rawValue", st.getText(0)},
                                  {"rowCount", st.getInt(1)},
                                  {"status", st.getText(2)},
                                  {"errorMessage", optText(st, 3)}});
  return json::object{{"column", std::move(column)}, {"values", std::move(values)}};
}

}  // namespace tsr::imports
