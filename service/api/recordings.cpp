// GET /recordings/{callMessageId}: the audio of a call, with byte ranges so a
// player can seek. Answered only to a signed-in member of the call's workspace,
// whichever workspace is active; anyone else learns nothing (404).
#include "api/recordings.hpp"

#include <fstream>
#include <sstream>

#include "conversations/recordings.hpp"

namespace json = boost::json;

namespace tsr::api {

namespace {

std::string recordingName(const json::object& details) {
  auto* v = details.if_contains("recording");
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

http::Response serveRecording(Call& c) {
  std::string id = c.param("callMessageId");
  const auto& user = c.user();
  for (auto& workspace : c.app.accounts.organizationsOf(user.id)) {
    auto call = c.app.records.get(workspace.id, "channelCallMessage", id);
    if (!call || !call->at("deletedAt").is_null()) continue;
    auto details = c.app.records.details(workspace.id, id).value_or(json::object{});
    auto* rec = conversations::findRecording(c.app.settings.recordingsDir, recordingName(details));
    if (!rec) break;
    std::ifstream in(rec->path, std::ios::binary);
    if (!in) break;
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string body = bytes.str();
    http::Response res;
    res.setHeader("Content-Type", "audio/mpeg");
    res.setHeader("Accept-Ranges", "bytes");
    auto range = conversations::parseByteRange(c.req.header("range").value_or(""), body.size());
    std::string size = std::to_string(body.size());
    if (range.kind == conversations::ByteRange::Kind::Unsatisfiable) {
      res = http::Response::error(416, "Range not satisfiable");
      res.setHeader("Accept-Ranges", "bytes");
      res.setHeader("Content-Range", "bytes */" + size);
    } else if (range.kind == conversations::ByteRange::Kind::Part) {
      res.status = 206;
      res.setHeader("Content-Range",
                    "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" + size);
      res.body = body.substr(range.first, range.last - range.first + 1);
    } else {
      res.body = std::move(body);
    }
    return res;
  }
  throw ApiError(404, "Recording not found");
}

}  // namespace

std::optional<std::string> recordingUrlOf(Call& c, const std::string& callMessageId, const json::object& details) {
  if (!conversations::findRecording(c.app.settings.recordingsDir, recordingName(details))) return std::nullopt;
  // The address the caller reached the API by, when it is this machine's; the
  // session cookie is sent only to the host name it was set for.
  std::string port = std::to_string(c.app.settings.apiPort);
  std::string host = "127.0.0.1:" + port;
  if (auto h = c.req.header("host"); h && *h == "localhost:" + port) host = *h;
  return "http://" + host + "/recordings/" + callMessageId;
}

void addRecordingRoutes(Routes& r) { r.add("GET", "/recordings/:callMessageId", Access::SignedIn, serveRecording); }

}  // namespace tsr::api
