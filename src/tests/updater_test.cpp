#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "facilities/update_package.hpp"
#include "facilities/updater.hpp"

using namespace tessarind::facilities;
namespace fs = std::filesystem;

namespace {

std::string b64(const std::vector<unsigned char>& bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}
std::string b64(const std::string& s) { return b64(std::vector<unsigned char>(s.begin(), s.end())); }

// A key pair in the minisign layout, made for the test; nothing is kept.
struct TestKey {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  unsigned char id[8];
  TestKey() {
    crypto_sign_keypair(pk, sk);
    randombytes_buf(id, sizeof id);
  }
  std::string public_file_b64() const {
    std::vector<unsigned char> line{'E', 'd'};
    line.insert(line.end(), id, id + 8);
    line.insert(line.end(), pk, pk + sizeof pk);
    return b64("untrusted comment: minisign public key\n" + b64(line) + "\n");
  }
  std::string sign_b64(const Bytes& data, bool prehashed = true, const std::string& trusted = "timestamp:1") const {
    unsigned char sig[crypto_sign_BYTES];
    if (prehashed) {
      unsigned char digest[crypto_generichash_BYTES_MAX];
      crypto_generichash(digest, sizeof digest, data.data(), data.size(), nullptr, 0);
      crypto_sign_detached(sig, nullptr, digest, sizeof digest, sk);
    } else {
      crypto_sign_detached(sig, nullptr, data.data(), data.size(), sk);
    }
    std::vector<unsigned char> line{'E', static_cast<unsigned char>(prehashed ? 'D' : 'd')};
    line.insert(line.end(), id, id + 8);
    line.insert(line.end(), sig, sig + sizeof sig);
    std::vector<unsigned char> global_msg(sig, sig + sizeof sig);
    global_msg.insert(global_msg.end(), trusted.begin(), trusted.end());
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr, global_msg.data(), global_msg.size(), sk);
    return b64("untrusted comment: signature\n" + b64(line) + "\ntrusted comment: " + trusted + "\n" +
               b64(std::vector<unsigned char>(global, global + sizeof global)) + "\n");
  }
};

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::string decode_b64(const std::string& s) {
  std::string out(s.size(), '\0');
  size_t len = 0;
  sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), s.data(), s.size(), nullptr, &len,
                    nullptr, sodium_base64_VARIANT_ORIGINAL);
  out.resize(len);
  return out;
}

fs::path temp_dir() {
  char tmpl[] = "/tmp/tessarind-updater-test-XXXXXX";
  return fs::path(mkdtemp(tmpl));
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Updater : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(sodium_init(), 0); }
};

}  // namespace

TEST_F(Updater, VersionsCompareBySemanticVersionOrder) {
  struct Case {
    const char *a, *b;
    int order;
  } cases[] = {
      {"0.0.44", "0.0.44", 0},
      {"0.0.45", "0.0.44", 1},
      {"0.1.0", "0.0.99", 1},
      {"1.0.0", "0.99.99", 1},
      {"0.0.10", "0.0.9", 1},
      {"v0.0.45", "0.0.44", 1},
      {"1.0.0-alpha", "1.0.0", -1},
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},
      {"1.0.0-rc.1", "1.0.0", -1},
      {"1.0.0+build.5", "1.0.0", 0},
  };
  for (const auto& c : cases) {
    const auto a = parse_version(c.a), b = parse_version(c.b);
    ASSERT_TRUE(a && b) << c.a << " " << c.b;
    EXPECT_EQ(compare_versions(*a, *b), c.order) << c.a << " vs " << c.b;
    EXPECT_EQ(compare_versions(*b, *a), -c.order) << c.b << " vs " << c.a;
  }
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-01", "a.b.c"})
    EXPECT_FALSE(parse_version(bad)) << bad;
}

TEST_F(Updater, FeedParsing) {
  const auto ok = parse_feed(R"({"version": "0.0.45", "notes": "Fixes", "pub_date": "2026-12-01T10:00:00Z",
    "platforms": {"linux-x86_64": {"url": "http://127.0.0.1:4100/p.tar.gz", "signature": "c2ln"}}})");
  ASSERT_TRUE(ok.feed) << ok.error;
  EXPECT_EQ(ok.feed->version, "0.0.45");
  EXPECT_EQ(ok.feed->notes, "Fixes");
  EXPECT_EQ(ok.feed->pub_date, "2026-12-01T10:00:00Z");
  EXPECT_EQ(ok.feed->platforms.at("linux-x86_64").url, "http://127.0.0.1:4100/p.tar.gz");

  struct Bad {
    const char* text;
    const char* error_mentions;
  } bad[] = {
      {"<html>", "not a JSON object"},
      {R"({"platforms": {}})", "no version"},
      {R"({"version": "soon", "platforms": {}})", "invalid"},
      {R"({"version": "0.0.45"})", "no platforms"},
      {R"({"version": "0.0.45", "platforms": {"linux-x86_64": {"signature": "c2ln"}}})", "has no url"},
      {R"({"version": "0.0.45", "platforms": {"linux-x86_64": {"url": "http://x/p"}}})", "has no signature"},
      {R"({"version": "0.0.45", "platforms": {"windows-x86_64": {"url": "http://x/p", "signature": ""}}})",
       "has no signature"},
  };
  for (const auto& b : bad) {
    const auto r = parse_feed(b.text);
    EXPECT_FALSE(r.feed) << b.text;
    EXPECT_NE(r.error.find(b.error_mentions), std::string::npos) << r.error;
  }
}

TEST_F(Updater, UpdateOnlyWhenNewerAndPackagedForTheTarget) {
  Feed feed;
  feed.platforms["linux-x86_64"] = {"http://x/p.tar.gz", "sig"};
  feed.version = "0.0.44";
  EXPECT_FALSE(decide_update(feed, "0.0.44", "linux-x86_64").available);
  EXPECT_TRUE(decide_update(feed, "0.0.44", "linux-x86_64").error.empty());
  feed.version = "0.0.43";
  EXPECT_FALSE(decide_update(feed, "0.0.44", "linux-x86_64").available);
  feed.version = "0.0.45";
  const auto yes = decide_update(feed, "0.0.44", "linux-x86_64");
  EXPECT_TRUE(yes.available);
  EXPECT_EQ(yes.package.url, "http://x/p.tar.gz");
  const auto other = decide_update(feed, "0.0.44", "linux-aarch64");
  EXPECT_FALSE(other.available);
  EXPECT_NE(other.error.find("no package for linux-aarch64"), std::string::npos);
}

TEST_F(Updater, SignatureVerification) {
  const TestKey key, other;
  const Bytes package = bytes_of("the package bytes");
  Bytes tampered = package;
  tampered.back() ^= 1;
  const std::string good = key.sign_b64(package);
  // a signature whose trusted comment was edited after signing
  std::string edited = decode_b64(good);
  edited.replace(edited.find("timestamp:1"), 11, "timestamp:2");

  struct Case {
    const char* what;
    Bytes data;
    std::string signature, key;
    bool valid;
  } cases[] = {
      {"good, prehashed", package, good, key.public_file_b64(), true},
      {"good, legacy", package, key.sign_b64(package, false), key.public_file_b64(), true},
      {"tampered package", tampered, good, key.public_file_b64(), false},
      {"wrong key", package, good, other.public_file_b64(), false},
      {"edited trusted comment", package, b64(edited), key.public_file_b64(), false},
      {"not base64", package, "!!!", key.public_file_b64(), false},
      {"empty", package, "", key.public_file_b64(), false},
      {"one line only", package, b64(std::string("untrusted comment: x\n")), key.public_file_b64(), false},
      {"short signature line", package, b64(std::string("untrusted comment: x\nRWQ=\ntrusted comment: t\nRWQ=\n")),
       key.public_file_b64(), false},
      {"malformed key", package, good, b64(std::string("untrusted comment: k\nabc\n")), false},
  };
  for (const auto& c : cases) {
    const auto failure = verify_signature(c.data, c.signature, c.key);
    EXPECT_EQ(!failure.has_value(), c.valid) << c.what << ": " << failure.value_or("");
  }
}

// The same check against the minisign tool itself, so the format matches what releases are signed with.
TEST_F(Updater, AcceptsSignaturesMadeByMinisign) {
  if (std::system("command -v minisign >/dev/null 2>&1") != 0) GTEST_SKIP() << "minisign is not installed";
  const fs::path dir = temp_dir();
  const std::string d = dir.string();
  std::ofstream(dir / "package.tar.gz") << "release bytes";
  ASSERT_EQ(std::system(("cd " + d +
                         " && minisign -G -W -p k.pub -s k.sec >/dev/null && "
                         "minisign -S -s k.sec -m package.tar.gz -t 'tessarind 0.0.45' >/dev/null")
                            .c_str()),
            0);
  const std::string key = b64(slurp(dir / "k.pub")), sig = b64(slurp(dir / "package.tar.gz.minisig"));
  EXPECT_EQ(verify_signature(bytes_of("release bytes"), sig, key), std::nullopt);
  EXPECT_NE(verify_signature(bytes_of("release bytez"), sig, key), std::nullopt);
  fs::remove_all(dir);
}

TEST_F(Updater, InstallReplacesTheExecutableOnlyWithAVerifiedPackage) {
  const fs::path dir = temp_dir();
  const std::string d = dir.string();
  fs::create_directories(dir / "pkg");
  std::ofstream(dir / "pkg" / "tessarind") << "#!/bin/sh\necho new version\n";
  std::ofstream(dir / "pkg" / "README") << "notes";
  ASSERT_EQ(std::system(("cd " + d + "/pkg && tar -czf ../package.tar.gz README tessarind").c_str()), 0);
  const std::string packed = slurp(dir / "package.tar.gz");
  const Bytes package(packed.begin(), packed.end());
  const TestKey key, other;
  const fs::path target = dir / "installed" / "tessarind";
  fs::create_directories(target.parent_path());
  std::ofstream(target) << "old version";

  // Refused: tampered package, wrong key. Nothing changes.
  Bytes tampered = package;
  tampered[tampered.size() / 2] ^= 0x40;
  EXPECT_TRUE(install_package(tampered, key.sign_b64(package), key.public_file_b64(), target.string()));
  EXPECT_TRUE(install_package(package, other.sign_b64(package), key.public_file_b64(), target.string()));
  EXPECT_EQ(slurp(target), "old version");

  EXPECT_EQ(install_package(package, key.sign_b64(package), key.public_file_b64(), target.string()), std::nullopt);
  EXPECT_EQ(slurp(target), "#!/bin/sh\necho new version\n");
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  // no temporary file left beside it
  EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
  fs::remove_all(dir);
}

TEST_F(Updater, PackagesWithoutTheExecutableAreRejected) {
  const fs::path dir = temp_dir();
  const std::string d = dir.string();
  fs::create_directories(dir / "pkg" / "bin");
  std::ofstream(dir / "pkg" / "bin" / "tessarind") << "nested, not at the top";
  ASSERT_EQ(std::system(("cd " + d + "/pkg && tar -czf ../nested.tar.gz bin").c_str()), 0);
  const std::string nested = slurp(dir / "nested.tar.gz");
  EXPECT_FALSE(extract_executable(Bytes(nested.begin(), nested.end())).executable);
  EXPECT_FALSE(extract_executable(bytes_of("plainly not gzip")).executable);
  const std::string truncated = nested.substr(0, nested.size() / 2);
  EXPECT_FALSE(extract_executable(Bytes(truncated.begin(), truncated.end())).executable);
  fs::remove_all(dir);
}
