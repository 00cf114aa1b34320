// Turns the built user interface folder into the asset index compiled into the
// shell: every file Brotli-compressed into one blob (pulled in with .incbin so the
// compiler never parses megabytes of literals), a static perfect-hash map over the
// paths, and the SHA-256 hashes of the scripts in content-security-policy form.
//
// usage: tessarind-asset-index <ui-dir> <out-dir> [--depfile FILE --dep-target NAME]
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "assets/asset_index.hpp"

namespace fs = std::filesystem;
using tessarind::assets::hash_key;
using tessarind::assets::Hashes;
using tessarind::assets::slot_of;

namespace {

struct Asset {
  std::string path;  // with leading "/"
  std::vector<unsigned char> compressed;
  std::size_t original_size = 0;
  std::string script_hash;  // empty unless a script
};

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "tessarind-asset-index: " << message << "\n";
  std::exit(1);
}

std::vector<unsigned char> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) fail("cannot read " + p.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<unsigned char> compress(const std::vector<unsigned char>& data) {
  // Quality 11 is slow on the multi-megabyte engine images; 9 keeps builds
  // quick there at a few percent of size.
  const int quality = data.size() > (4u << 20) ? 9 : 11;
  std::size_t out_size = BrotliEncoderMaxCompressedSize(data.size());
  if (out_size == 0) out_size = data.size() + 1024;
  std::vector<unsigned char> out(out_size);
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(), data.data(), &out_size,
                             out.data()))
    fail("Brotli compression failed");
  out.resize(out_size);
  return out;
}

std::string script_hash(const std::vector<unsigned char>& data) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, data.data(), data.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

struct PerfectHash {
  std::uint64_t seed = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> displacements;
  std::vector<std::size_t> slot_to_asset;
};

bool try_build(const std::vector<Asset>& assets, std::uint64_t seed, PerfectHash& out) {
  const std::size_t n = assets.size();
  const std::size_t buckets_n = (n + 4) / 5;
  std::vector<Hashes> hashes;
  std::vector<std::vector<std::size_t>> buckets(buckets_n);
  for (std::size_t i = 0; i < n; ++i) {
    hashes.push_back(hash_key(assets[i].path, seed));
    buckets[hashes.back().g % buckets_n].push_back(i);
  }
  std::vector<std::size_t> order(buckets_n);
  for (std::size_t i = 0; i < buckets_n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

  out.seed = seed;
  out.displacements.assign(buckets_n, {0, 0});
  constexpr std::size_t kFree = static_cast<std::size_t>(-1);
  out.slot_to_asset.assign(n, kFree);
  std::vector<std::size_t> tentative;
  for (std::size_t b : order) {
    if (buckets[b].empty()) continue;
    bool placed = false;
    for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        tentative.clear();
        bool ok = true;
        for (std::size_t i : buckets[b]) {
          const std::size_t s = slot_of(hashes[i], d1, d2, n);
          if (out.slot_to_asset[s] != kFree || std::find(tentative.begin(), tentative.end(), s) != tentative.end()) {
            ok = false;
            break;
          }
          tentative.push_back(s);
        }
        if (!ok) continue;
        for (std::size_t k = 0; k < tentative.size(); ++k) out.slot_to_asset[tentative[k]] = buckets[b][k];
        out.displacements[b] = {d1, d2};
        placed = true;
      }
    }
    if (!placed) return false;
  }
  return true;
}

std::string cpp_string(std::string_view s) {
  std::string r = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      r += '\\';
      r += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      r += buf;
    } else
      r += static_cast<char>(c);
  }
  return r + "\"";
}

// Always rewritten, so the build tool sees the outputs newer than their inputs.
void write_file(const fs::path& p, const std::string& content) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) fail("cannot write " + p.string());
}

std::string dep_escape(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == ' ' || c == '#' || c == '\\') r += '\\';
    if (c == '$') r += '$';
    r += c;
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) fail("usage: tessarind-asset-index <ui-dir> <out-dir> [--depfile FILE --dep-target NAME]");
  const fs::path ui_dir = fs::absolute(argv[1]);
  const fs::path out_dir = fs::absolute(argv[2]);
  std::string depfile, dep_target;
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--depfile")
      depfile = argv[i + 1];
    else if (flag == "--dep-target")
      dep_target = argv[i + 1];
    else
      fail("unknown option " + flag);
  }
  if (sodium_init() < 0) fail("libsodium failed to initialise");
  if (!fs::is_regular_file(ui_dir / "index.html"))
    fail((ui_dir / "index.html").string() +
         " is missing: build the user interface first with ./scripts/run (see README.md)");

  std::vector<Asset> assets;
  std::vector<std::string> inputs, dirs{ui_dir.string()};
  for (const auto& item : fs::recursive_directory_iterator(ui_dir)) {
    if (item.is_directory()) {
      dirs.push_back(item.path().string());
      continue;
    }
    if (!item.is_regular_file()) continue;
    const fs::path rel = fs::relative(item.path(), ui_dir);
    if (rel == ".stamp") continue;  // the UI build's freshness marker, not an asset
    const auto bytes = read_file(item.path());
    Asset a;
    a.path = "/" + rel.generic_string();
    a.original_size = bytes.size();
    a.compressed = compress(bytes);
    if (item.path().extension() == ".js") a.script_hash = script_hash(bytes);
    assets.push_back(std::move(a));
    inputs.push_back(item.path().string());
  }
  std::sort(assets.begin(), assets.end(), [](const Asset& a, const Asset& b) { return a.path < b.path; });

  PerfectHash phf;
  bool built = false;
  for (std::uint64_t seed = 0x7e55a41dULL; seed < 0x7e55a41dULL + 10000 && !built; ++seed)
    built = try_build(assets, seed, phf);
  if (!built) fail("no perfect hash found for the asset paths");

  fs::create_directories(out_dir);
  // The blob: each asset's stored bytes, back to back.
  std::string blob;
  std::vector<std::size_t> offsets;
  for (const auto& a : assets) {
    offsets.push_back(blob.size());
    blob.append(reinterpret_cast<const char*>(a.compressed.data()), a.compressed.size());
  }
  write_file(out_dir / "asset_blob.bin", blob);

  std::ostringstream c;
  c << "// Generated by tessarind-asset-index from the built user interface. Do not edit.\n"
    << "#include \"assets/asset_index.hpp\"\n\n"
    << "// The stored bytes are pulled in by the assembler rather than parsed as literals.\n"
    << "__asm__(\".section .rodata\\n.balign 16\\n.globl tessarind_asset_blob\\n\"\n"
    << "        \"tessarind_asset_blob:\\n.incbin \\\"" << (out_dir / "asset_blob.bin").string() << "\\\"\\n\"\n"
    << "        \".byte 0\\n.previous\\n\");\n"
    << "extern \"C\" const unsigned char tessarind_asset_blob[];\n\n"
    << "namespace tessarind::assets {\nnamespace {\n"
    << "constexpr Displacement kDisplacements[] = {\n";
  for (const auto& [d1, d2] : phf.displacements) c << "  {" << d1 << "u, " << d2 << "u},\n";
  c << "};\n\nconst Entry kEntries[] = {\n";
  std::size_t total = 0, stored = 0;
  for (std::size_t slot = 0; slot < phf.slot_to_asset.size(); ++slot) {
    const std::size_t i = phf.slot_to_asset[slot];
    const Asset& a = assets[i];
    total += a.original_size;
    stored += a.compressed.size();
    c << "  {" << cpp_string(a.path) << ", {tessarind_asset_blob + " << offsets[i] << ", " << a.compressed.size()
      << "u}, " << a.original_size << "u},\n";
  }
  c << "};\n\nconstexpr std::string_view kScriptHashes[] = {\n";
  std::size_t scripts = 0;
  for (const auto& a : assets)
    if (!a.script_hash.empty()) {
      c << "  " << cpp_string(a.script_hash) << ",\n";
      ++scripts;
    }
  if (scripts == 0) c << "  \"\",\n";
  c << "};\n}  // namespace\n\n"
    << "const AssetIndex& embedded_index() {\n"
    << "  static const AssetIndex index{" << phf.seed << "ULL, kDisplacements, kEntries, "
    << "std::span<const std::string_view>(kScriptHashes, " << scripts << "), {}};\n"
    << "  return index;\n}\n\n}  // namespace tessarind::assets\n";
  write_file(out_dir / "asset_index.gen.cpp", c.str());

  if (!depfile.empty()) {
    std::ostringstream d;
    d << dep_escape(dep_target) << ":";
    for (const auto& p : inputs) d << " \\\n  " << dep_escape(p);
    for (const auto& p : dirs) d << " \\\n  " << dep_escape(p);
    d << " \\\n  " << dep_escape((ui_dir / ".stamp").string());  // touched after every UI build
    d << "\n";
    write_file(depfile, d.str());
  }
  std::cout << "asset index: " << assets.size() << " assets, " << total << " bytes, stored " << stored << " bytes, "
            << scripts << " script hashes\n";
  return 0;
}
