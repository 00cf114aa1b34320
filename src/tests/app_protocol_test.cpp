#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "assets/app_protocol.hpp"

using namespace tessarind::assets;

namespace {

std::string body_text(const Response& r) { return std::string(r.body.begin(), r.body.end()); }

std::string read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::filesystem::path kUi = TESSARIND_FIXTURE_UI;

}  // namespace

struct ResolveCase {
  const char* request;
  const char* served;
};

void PrintTo(const ResolveCase& c, std::ostream* os) { *os << '"' << c.request << "\" -> " << c.served; }

class ResolveRequest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveRequest, ServesTheExpectedAsset) {
  const Entry* e = resolve(embedded_index(), GetParam().request);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->path, GetParam().served);
}

INSTANTIATE_TEST_SUITE_P(AppProtocol, ResolveRequest,
                         ::testing::Values(ResolveCase{"/", "/index.html"}, ResolveCase{"", "/index.html"},
                                           ResolveCase{"/index.html", "/index.html"},
                                           // a deep route of the single-page application gets the entry page
                                           ResolveCase{"/inbox/123", "/index.html"},
                                           // one trailing slash is dropped
                                           ResolveCase{"/assets/app-Fx1x2x3x.js/", "/assets/app-Fx1x2x3x.js"},
                                           // percent-encoding is decoded before lookup
                                           ResolveCase{"/%61ssets/app%2DFx1x2x3x.js", "/assets/app-Fx1x2x3x.js"},
                                           // ".html" and "/index.html" fallbacks
                                           ResolveCase{"/index", "/index.html"},
                                           ResolveCase{"/docs", "/docs/index.html"},
                                           ResolveCase{"/docs/", "/docs/index.html"},
                                           // a malformed escape is looked up as written, then falls back
                                           ResolveCase{"/assets/%zz.js", "/index.html"}));

TEST(AppProtocol, ServesDecodedBytesWithTheirType) {
  struct Case {
    const char* request;
    const char* type;
    const char* file;
  } cases[] = {
      {"/", "text/html", "index.html"},
      {"/inbox/123", "text/html", "index.html"},
      {"/assets/app-Fx1x2x3x.js", "text/javascript", "assets/app-Fx1x2x3x.js"},
      {"/assets/engine-Wm0Wm0Wm.wasm", "application/wasm", "assets/engine-Wm0Wm0Wm.wasm"},
      {"/assets/catalogue.json", "application/json", "assets/catalogue.json"},
      {"/icon.svg", "image/svg+xml", "icon.svg"},
  };
  for (const auto& c : cases) {
    const Response r = serve(embedded_index(), c.request);
    EXPECT_EQ(r.status, 200) << c.request;
    EXPECT_EQ(r.content_type, c.type) << c.request;
    EXPECT_EQ(body_text(r), read(kUi / c.file)) << c.request;
  }
}

TEST(AppProtocol, ContentTypeByLeadingBytesThenExtension) {
  struct Case {
    const char* path;
    std::string content;
    const char* type;
  } cases[] = {
      {"/a.bin", std::string("\0asm\1\0\0\0", 8), "application/wasm"},
      {"/voice.dat", "ID3\4\0\0\0\0\0\0", "audio/mpeg"},
      {"/sample", std::string("\xff\xfb\x90\x00", 4), "audio/mpeg"},
      {"/font.woff2", "wOF2\0\1\0\0", "application/font-woff"},
      {"/img.txt", "\x89PNG\r\n\x1a\n....", "image/png"},
      // SVG is typed by its extension even when its text looks like something else
      {"/logo.svg", "ID3 not really", "image/svg+xml"},
      {"/x.css", "body{}", "text/css"},
      {"/x.JS", "let a", "text/javascript"},
      {"/engine.data", "opaque", "application/octet-stream"},
      {"/no-extension", "plain", "application/octet-stream"},
      {"/dir.v2/file", "plain", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.content.data());
    EXPECT_EQ(content_type(c.path, {bytes, c.content.size()}), c.type) << c.path;
  }
}

TEST(AssetIndex, EveryGeneratedPathIsFoundAndNothingElse) {
  const AssetIndex& index = embedded_index();
  std::set<std::string> expected;
  for (const auto& item : std::filesystem::recursive_directory_iterator(kUi))
    if (item.is_regular_file() && item.path().filename() != ".stamp")
      expected.insert("/" + std::filesystem::relative(item.path(), kUi).generic_string());
  ASSERT_EQ(index.entries.size(), expected.size());
  for (const auto& path : expected) {
    const Entry* e = index.find(path);
    ASSERT_NE(e, nullptr) << path;
    EXPECT_EQ(e->path, path);
    EXPECT_EQ(e->original_size, read(kUi / path.substr(1)).size());
  }
  for (const char* absent : {"/.stamp", "/missing.js", "", "index.html", "/INDEX.HTML", "/index.html/"})
    EXPECT_EQ(index.find(absent), nullptr) << absent;
}

TEST(AssetIndex, ScriptHashesAreSha256OfEachScript) {
  ASSERT_EQ(sodium_init() >= 0, true);
  const std::string js = read(kUi / "assets/app-Fx1x2x3x.js");
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(js.data()), js.size());
  char b64[64];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  const AssetIndex& index = embedded_index();
  ASSERT_EQ(index.script_hashes.size(), 1u);
  EXPECT_EQ(index.script_hashes[0], "'sha256-" + std::string(b64) + "'");
  EXPECT_EQ(index.script_hashes[0].size(), 1 + 7 + 44 + 1u);
  EXPECT_TRUE(index.html_hashes.empty());
}

// A one-entry index built by hand, to reach the failure paths that a generated index never has.
TEST(AppProtocol, MissingEntryPageAndUndecodableBytesAreNotFound) {
  const std::string text = "body{}";
  std::vector<unsigned char> packed(64);
  std::size_t size = packed.size();
  ASSERT_TRUE(BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const unsigned char*>(text.data()), &size, packed.data()));
  const Displacement disp[] = {{0, 0}};
  const Entry only_css[] = {{"/style.css", {packed.data(), size}, text.size()}};
  const AssetIndex no_entry_page{1, disp, only_css, {}, {}};
  EXPECT_EQ(serve(no_entry_page, "/style.css").status, 200);
  EXPECT_EQ(serve(no_entry_page, "/style.css").content_type, "text/css");
  EXPECT_EQ(serve(no_entry_page, "/").status, 404);
  EXPECT_EQ(serve(no_entry_page, "/inbox/1").status, 404);

  const unsigned char garbage[] = {0x1b, 0xff, 0xff, 0x00, 0x12};
  const Entry broken[] = {{"/index.html", {garbage, sizeof garbage}, 100}};
  const AssetIndex corrupt{1, disp, broken, {}, {}};
  EXPECT_EQ(serve(corrupt, "/").status, 404);
}
