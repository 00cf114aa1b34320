// App-protocol serving: requests per second for the entry page and the largest
// script through the real path (resolve, Brotli decode, content typing), against
// handing out the same uncompressed bytes from memory. Prints the ratios.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/app_protocol.hpp"

using namespace tessarind::assets;
using Clock = std::chrono::steady_clock;

namespace {

template <typename F>
double per_second(F&& serve_once) {
  // Warm up, then run for about one second.
  for (int i = 0; i < 3; ++i) serve_once();
  std::size_t n = 0;
  const auto start = Clock::now();
  auto now = start;
  while (now - start < std::chrono::seconds(1)) {
    for (int i = 0; i < 8; ++i) serve_once();
    n += 8;
    now = Clock::now();
  }
  return n / std::chrono::duration<double>(now - start).count();
}

volatile std::size_t sink;

void compare(const AssetIndex& index, const std::string& path, const char* label) {
  const Response reference = serve(index, path);
  const std::vector<unsigned char> plain = reference.body;
  const double ours = per_second([&] {
    Response r = serve(index, path);
    sink = r.body.size();
  });
  const double memory = per_second([&] {
    std::vector<unsigned char> copy(plain);  // a response owns its body
    sink = copy.size();
  });
  std::printf("%-14s %-44s %9zu bytes  app protocol %10.0f req/s  from memory %10.0f req/s  ratio %.3f\n", label,
              path.c_str(), plain.size(), ours, memory, ours / memory);
}

}  // namespace

int main() {
  const AssetIndex& index = embedded_index();
  const Entry* largest = nullptr;
  for (const Entry& e : index.entries)
    if (std::string_view(e.path).ends_with(".js") && (!largest || e.original_size > largest->original_size))
      largest = &e;
  std::printf("app protocol serving (ratio = app protocol / uncompressed bytes from memory; higher is better)\n");
  compare(index, "/", "entry page");
  if (largest) compare(index, std::string(largest->path), "largest script");
  return 0;
}
