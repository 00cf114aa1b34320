// Contact imports of the active workspace: a CSV file becomes an import with
// columns and rows, its columns are mapped to fields, its values validated,
// and once confirmed a job writes the rows as contacts.
//
//   POST  /imports/upload                       multipart file, targetObjectType (contact); the file up to 50 MB
//                                               (413 beyond, nothing kept) → {import}
//   GET   /imports/sample-file                  the sample contact file (text/csv)
//   GET   /imports                              limit (1-200, 50), status → imports, newest first
//   GET   /imports/{id}                         → {import, columns}
//   GET   /imports/{id}/preview                 limit (1-200, 20) → {rows: [{rowNumber, cells: [{importColumnId,
//   rawValue}]}]} PATCH /imports/{id}/columns                 {columns: [{id, facetDefinitionId, status}]} → {import,
//   columns} POST  /imports/{id}/validate                → {import, columns}; the import moves to review GET
//   /imports/{id}/columns/{columnId}/values   limit (1-10000, 1000) → {column, values} POST  /imports/{id}/confirm
//   {duplicateStrategy, createMissingSelectOptions} → {import} POST  /imports/{id}/cancel                  → {import}
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "api/app.hpp"
#include "core/ids.hpp"
#include "core/limits.hpp"
#include "imports/job.hpp"
#include "imports/multipart.hpp"
#include "imports/sample.hpp"
#include "imports/store.hpp"

namespace json = boost::json;

namespace tsr::api {

namespace {

// The limit is shown in whole megabytes, and integer division drops any remainder: a limit of
// 52,428,800 bytes reads as 50 MB, and one of 52,500,000 bytes also reads as 50.
std::string largeFileMessage() {
  return "The file is larger than " + std::to_string(limits::kUploadBytes / (1024 * 1024)) + " MB.";
}

// Removes the file when it goes out of scope, unless kept.
struct FileGuard {
  // Path of the stored upload. An empty path makes the destructor do nothing.
  std::string path;
  // Set only after the import row is committed, so any throw earlier in upload leaves no file
  // behind.
  bool keep = false;
  ~FileGuard() {
    if (!keep && !path.empty()) {
      std::error_code ec;
      // The error_code overload of remove does not throw, so a failed removal during stack
      // unwinding cannot escape the destructor.
      std::filesystem::remove(path, ec);
    }
  }
};

// A braced list evaluates its elements in order, so require, which is scoped to the workspace,
// runs before the column lookup, which uses the import id alone.
json::object detail(Call& c, const std::string& id) {
  return json::object{{"import", imports::require(c.app.db, c.workspaceId(), id)},
                      {"columns", imports::columns(c.app.db, id)}};
}

// Streams the multipart part named "file" into a new file named after a fresh import id, then
// records the import. Every failure before the guard is released removes that file.
http::Response upload(Call& c) {
  auto boundary = imports::boundaryOf(c.req.header("content-type").value_or(""));
  if (!boundary) throw ApiError(400, "Send the file as multipart/form-data.");
  // The one id names both the import row and its stored file, which is the id plus ".csv".
  std::string id = newId("imp");
  std::string storedName = id + ".csv";
  std::string path = imports::filesDir(c.app.settings) + "/" + storedName;
  FileGuard guard{path};
  // O_EXCL makes creation fail if a file of that name already exists, and 0600 limits access to
  // the service's own user. The descriptor is closed at once; the ofstream below reopens the same
  // path.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  ::close(fd);
  imports::FormData form;
  {
    // The scope closes the output stream before createFromFile is given the path.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::ifstream fileIn;
    std::istringstream bodyIn;
    std::istream* in = &bodyIn;
    // When the request body was spooled to a file it is read from there. Otherwise the in-memory
    // body is wrapped in a string stream, so readFormData reads one istream either way.
    if (!c.req.bodyFile.empty()) {
      fileIn.open(c.req.bodyFile, std::ios::binary);
      in = &fileIn;
    } else {
      bodyIn.str(c.req.body);
    }
    form = imports::readFormData(*in, *boundary, "file", out, static_cast<int64_t>(limits::kUploadBytes));
    out.flush();
    // Checking the stream after flush catches a failed write, such as a full disk, before the form
    // result is used.
    if (!out) throw std::runtime_error("cannot write " + path);
  }
  // This test runs after the stream has closed but before any row exists, and the guard still owns
  // the path, so the partial file is removed.
  if (form.tooLarge) throw ApiError(413, largeFileMessage(), "FILE_TOO_LARGE");
  if (!form.hasFile) throw ApiError(400, "Choose a CSV file to upload.");
  auto type = form.fields.find("targetObjectType");
  // A missing targetObjectType is taken as contact. Any other given value is refused.
  if (type != form.fields.end() && type->second != "contact") throw ApiError(400, "Only contacts can be imported.");
  std::string fileName = form.fileName.empty() ? "import.csv" : form.fileName;
  limits::checkText(fileName, limits::kLabel, "The file name");
  store::Db::Tx tx(c.app.db);
  // createFromFile receives the byte count from the form and the path of the file written above.
  auto imp = imports::createFromFile(c.app, c.actor(), id, fileName, form.fileBytes, storedName, path);
  tx.commit();
  // Only from this point does the file outlive the request.
  guard.keep = true;
  return http::Response::json(200, json::object{{"import", std::move(imp)}});
}

}  // namespace

bool takesUpload(std::string_view method, std::string_view path) {
  // Only an exact match on both method and path counts.
  return method == "POST" && path == "/imports/upload";
}

// Judges an upload from its headers alone. It returns nullopt when the body may be read; otherwise
// it returns the finished error response. An origin the CORS rules refuse gets 403, and an
// ApiError from the workspace check keeps its status, message and code. Any other exception
// propagates.
std::optional<http::Response> refuseUpload(App& app, const http::Request& head) {
  http::Response res;
  if (app.cors.refuses(head)) {
    res = http::Response::error(403, "Origin not allowed");
  } else {
    try {
      // The Call is built with an empty body because none has been read yet.
      Call call(app, head, {});
      call.workspaceId();  // the same check as the route's, before any of the file arrives
      return std::nullopt;
    } catch (const ApiError& e) {
      res = http::Response::error(e.status, e.what(), e.code);
    }
  }
  // The refusal gets the CORS headers so a browser can read it, and no-store keeps it out of
  // caches.
  app.cors.decorate(head, res);
  res.setHeader("Cache-Control", "no-store");
  return res;
}

void addImportRoutes(Routes& r) {
  r.add("POST", "/imports/upload", Access::Workspace, upload);

  r.add("GET", "/imports/sample-file", Access::Workspace, [](Call&) {
    http::Response res;
    res.body = std::string(imports::sampleCsv());
    res.setHeader("Content-Type", "text/csv; charset=utf-8");
    res.setHeader("Content-Disposition", "attachment; filename=\"contacts-sample.csv\"");
    return res;
  });

  r.add("GET", "/imports", Access::Workspace, [](Call& c) {
    auto status = c.req.queryParam("status");
    // An empty status such as ?status= is treated as absent, so no status filter applies.
    if (status && status->empty()) status.reset();
    return http::Response::json(200,
                                imports::list(c.app.db, c.workspaceId(), queryInt(c.req, "limit", 50, 1, 200), status));
  });

  r.add("GET", "/imports/:id", Access::Workspace,
        [](Call& c) { return http::Response::json(200, detail(c, c.param("id"))); });

  r.add("GET", "/imports/:id/preview", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    // Ownership is checked first because preview itself takes only the import id.
    imports::require(c.app.db, c.workspaceId(), id);
    return http::Response::json(
        200, json::object{{"rows", imports::preview(c.app.db, id, queryInt(c.req, "limit", 20, 1, 200))}});
  });

  r.add("PATCH", "/imports/:id/columns", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    auto body = c.body();
    const json::value* given = body.optValue("columns");
    body.finish();
    // A missing key and a value that is not an array get the same message.
    if (!given || !given->is_array()) throw ApiError(400, "columns must be a list.");
    std::vector<imports::ColumnChoice> choices;
    for (auto& item : given->as_array()) {
      if (!item.is_object()) throw ApiError(400, "Each column must be an object.");
      Fields f(item.as_object());
      imports::ColumnChoice choice;
      // id and status are required and facetDefinitionId is optional, each with the length cap
      // given here.
      choice.id = f.requireString("id", 200);
      choice.facetDefinitionId = f.optString("facetDefinitionId", 200);
      choice.status = f.requireString("status", 20);
      f.finish();
      choices.push_back(std::move(choice));
    }
    // Every item is parsed before saveColumns runs, so a bad item anywhere in the list refuses the
    // request before anything is saved.
    imports::saveColumns(c.app, c.workspaceId(), id, choices);
    return http::Response::json(200, detail(c, id));
  });

  r.add("POST", "/imports/:id/validate", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    // The route reads no fields. A body that is sent still passes through body() and finish().
    if (!c.req.body.empty()) c.body().finish();
    imports::validate(c.app, c.workspaceId(), id);
    return http::Response::json(200, detail(c, id));
  });

  r.add("GET", "/imports/:id/columns/:columnId/values", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    // This route checks only that the import belongs to the workspace. The column id goes straight
    // to columnValues together with the import id.
    imports::require(c.app.db, c.workspaceId(), id);
    return http::Response::json(
        200, imports::columnValues(c.app.db, id, c.param("columnId"), queryInt(c.req, "limit", 1000, 1, 10000)));
  });

  r.add("POST", "/imports/:id/confirm", Access::Workspace, [](Call& c) {
    // The defaults, skip and false, apply both to an empty body and to keys missing from a sent
    // body. The strategy text is passed on as given, up to 20 characters.
    std::string strategy = "skip";
    bool createOptions = false;
    if (!c.req.body.empty()) {
      auto body = c.body();
      strategy = body.optString("duplicateStrategy", 20).value_or("skip");
      createOptions = body.optBool("createMissingSelectOptions").value_or(false);
      body.finish();
    }
    // confirm receives the workspace id, so no separate require runs here.
    auto imp = imports::confirm(c.app, c.workspaceId(), c.param("id"), strategy, createOptions);
    return http::Response::json(200, json::object{{"import", std::move(imp)}});
  });

  r.add("POST", "/imports/:id/cancel", Access::Workspace, [](Call& c) {
    if (!c.req.body.empty()) c.body().finish();
    // As with confirm, the workspace id is passed to cancel instead of a require running here.
    auto imp = imports::cancel(c.app, c.workspaceId(), c.param("id"));
    return http::Response::json(200, json::object{{"import", std::move(imp)}});
  });
}

}  // namespace tsr::api
