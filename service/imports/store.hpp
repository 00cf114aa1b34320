#pragma once
// Imports as the service keeps them: the import, its columns, its rows with
// their raw cells, and each column's distinct values with what they mean for
// the field. These are the service's own tables, not mirrored: a client sees an
// import through the API only, and the records it writes through the change log.
#include <boost/json.hpp>
#include <optional>
#include <string>

#include "api/app.hpp"

namespace tsr::imports {

// Idempotent, run at start.
void createTables(store::Db& db);

// Where uploaded files are kept: DIR/imports, made when missing.
std::string filesDir(const Settings& settings);

// Reads the CSV file at `path` into a new import's columns and rows, in the
// caller's transaction, and answers the import. Throws ApiError(400) for a
// file that is empty, not text, or has no header row.
boost::json::object createFromFile(api::App& app, const store::Actor& actor, const std::string& id,
                                   const std::string& fileName, int64_t fileSize, const std::string& storedName,
                                   const std::string& path);

std::optional<boost::json::object> find(store::Db& db, const std::string& workspaceId, const std::string& id);
// 404 "Import not found." for an import of another workspace too.
boost::json::object require(store::Db& db, const std::string& workspaceId, const std::string& id);
boost::json::array columns(store::Db& db, const std::string& importId);
boost::json::array preview(store::Db& db, const std::string& importId, int64_t limit);
boost::json::array list(store::Db& db, const std::string& workspaceId, int64_t limit,
                        const std::optional<std::string>& status);

// One column's mapping as asked: `facetDefinitionId` with status mapped, or none.
struct ColumnChoice {
  std::string id;
  std::optional<std::string> facetDefinitionId;
  std::string status;  // mapped, skipped, unmapped
};
// Checks every choice (a live, importable field of the import's kind, one field
// for one column at most) and saves them; the import goes back to mapping, as
// its values need validating again. 400/409 otherwise.
void saveColumns(api::App& app, const std::string& workspaceId, const std::string& importId,
                 const std::vector<ColumnChoice>& choices);

// Reads every mapped column's distinct values for its field, counts them per
// column, and moves the import to review.
void validate(api::App& app, const std::string& workspaceId, const std::string& importId);
// The same for one column, in the caller's transaction.
void validateColumn(api::App& app, const std::string& workspaceId, const std::string& importId,
                    const std::string& columnId);

// {column, values}: the column's distinct non-empty values with their row
// counts, failed ones first, at most `limit`.
boost::json::object columnValues(store::Db& db, const std::string& importId, const std::string& columnId,
                                 int64_t limit);

// The import's row fields as the API shows them.
boost::json::object rowOf(store::Stmt& st);

}  // namespace tsr::imports
