#include "demo/demo.hpp"

namespace json = boost::json;

namespace tsr::demo {

void seedRecords(api::App&, store::Db::Tx&, const std::string&, const std::string&, const std::string&) {}

json::object simulate(api::App&, const std::string& kind, const std::string&) {
  throw ApiError(400, "Unknown kind: " + kind);
}

}  // namespace tsr::demo
