#pragma once
#include <string>

namespace tsr::auth {

// Stand-in for e-mail delivery: one JSON object per line in DIR/outbox.jsonl,
// and one line on standard output.
class Outbox {
 public:
  explicit Outbox(std::string path) : path_(std::move(path)) {}
  void sendSignInCode(const std::string& to, const std::string& code);

 private:
  std::string path_;
};

}  // namespace tsr::auth
