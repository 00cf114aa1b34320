/*
 * Reads and installs a signed update package: the signature and public key arrive as Base64
 * minisign files, are split into lines and decoded, and the package bytes are checked against the
 * Ed25519 signature and then against the global signature over the trusted comment. Only after
 * that does install_package gunzip the package, walk the tar headers to the single entry named
 * tessarind, write it to a temporary file in the target's folder and rename it over the target.
 * Every step reports failure as a message string and stops there, so a bad signature never reaches
 * extraction and a bad archive never touches the disk.
 */
#include "facilities/update_package.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <glib/gstdio.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace tessarind::facilities {

namespace {

// Trailing newline, CR and space are removed because signature and key files usually end with a
// newline, which the libsodium decoder rejects under the strict original variant.
std::optional<Bytes> base64_decode(std::string_view text) {
  std::string trimmed(text);
  while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r' || trimmed.back() == ' '))
    trimmed.pop_back();
  // Capacity is a bound on the decoded size: 8 Base64 characters give 8*3/4+3 = 9 bytes of room
  // for at most 6 decoded bytes; the vector is shrunk to the real length below.
  Bytes out(trimmed.size() * 3 / 4 + 3);
  std::size_t len = 0;
  if (sodium_base642bin(out.data(), out.size(), trimmed.data(), trimmed.size(), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  out.resize(len);
  return out;
}

// Splits on LF and drops a CR just before it, so CRLF files read the same; empty lines in the
// middle are kept, which keeps the minisign line indices (1, 2, 3) fixed.
std::vector<std::string> lines_of(const Bytes& data) {
  std::vector<std::string> lines;
  std::string cur;
  for (unsigned char c : data) {
    if (c == '\n') {
      if (!cur.empty() && cur.back() == '\r') cur.pop_back();
      lines.push_back(cur);
      cur.clear();
    } else
      cur += static_cast<char>(c);
  }
  // A last line without a newline is kept only if it is non-empty.
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

constexpr std::size_t kKeyIdBytes = 8;
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// The whole input is always passed with INPUT_AT_END, so each round only drains more output into
// the 64 KiB buffer until the decompressor reports FINISHED.
std::optional<Bytes> gunzip(const Bytes& data) {
  GZlibDecompressor* dec = g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP);
  Bytes out;
  std::size_t in_pos = 0;
  unsigned char buf[64 * 1024];
  bool ok = true;
  while (true) {
    gsize read = 0, written = 0;
    GError* error = nullptr;
    const GConverterResult r = g_converter_convert(G_CONVERTER(dec), data.data() + in_pos, data.size() - in_pos, buf,
                                                   sizeof buf, G_CONVERTER_INPUT_AT_END, &read, &written, &error);
    if (r == G_CONVERTER_ERROR) {
      g_error_free(error);
      ok = false;
      break;
    }
    in_pos += read;
    out.insert(out.end(), buf, buf + written);
    if (r == G_CONVERTER_FINISHED) break;
    // Decompression stops once output passes 512 MiB (512 << 20 bytes), so a small package cannot
    // expand without bound.
    if (out.size() > (512u << 20)) {
      ok = false;
      break;
    }  // nothing we ship is that large
  }
  g_object_unref(dec);
  if (!ok) return std::nullopt;
  return out;
}

// Parses a tar numeric field: leading spaces and NULs are skipped, then digits up to the first
// non-octal byte; "0000644 " yields 420. A field with no digit at all is an error.
std::optional<std::size_t> octal(const unsigned char* p, std::size_t n) {
  std::size_t v = 0;
  std::size_t i = 0;
  while (i < n && (p[i] == ' ' || p[i] == 0)) ++i;
  bool any = false;
  for (; i < n && p[i] >= '0' && p[i] <= '7'; ++i) {
    v = v * 8 + (p[i] - '0');
    any = true;
  }
  if (!any) return std::nullopt;
  return v;
}

// Reads a NUL-padded tar text field; a field filling all n bytes has no terminator and is taken
// whole.
std::string c_field(const unsigned char* p, std::size_t n) {
  std::size_t len = 0;
  while (len < n && p[len]) ++len;
  return std::string(reinterpret_cast<const char*>(p), len);
}

}  // namespace

std::optional<std::string> verify_signature(const Bytes& data, std::string_view signature,
                                            std::string_view public_key) {
  if (sodium_init() < 0) return "the signature library failed to initialise";
  const auto key_file = base64_decode(public_key);
  if (!key_file) return "the updater public key is not valid Base64";
  const auto key_lines = lines_of(*key_file);
  if (key_lines.size() < 2) return "the updater public key is malformed";
  const auto key = base64_decode(key_lines[1]);
  if (!key || key->size() != 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES || (*key)[0] != 'E' || (*key)[1] != 'd')
    return "the updater public key is malformed";

  const auto sig_file = base64_decode(signature);
  if (!sig_file) return "the update signature is not valid Base64";
  const auto sig_lines = lines_of(*sig_file);
  if (sig_lines.size() < 4 || !sig_lines[2].starts_with(kTrustedPrefix)) return "the update signature is malformed";
  const auto sig = base64_decode(sig_lines[1]);
  const auto global_sig = base64_decode(sig_lines[3]);
  if (!sig || sig->size() != 2 + kKeyIdBytes + crypto_sign_BYTES || !global_sig ||
      global_sig->size() != crypto_sign_BYTES)
    return "the update signature is malformed";
  // "ED" means the signature covers a BLAKE2b hash of the data, "Ed" the raw data; any other pair
  // is refused.
  const bool prehashed = (*sig)[0] == 'E' && (*sig)[1] == 'D';
  if (!prehashed && !((*sig)[0] == 'E' && (*sig)[1] == 'd')) return "the update signature uses an unknown algorithm";
  // The key id in the signature must equal the key's id, which tells a wrong key apart from a
  // damaged package.
  if (std::memcmp(sig->data() + 2, key->data() + 2, kKeyIdBytes) != 0) return "the update was signed with another key";

  const unsigned char* pk = key->data() + 2 + kKeyIdBytes;
  const unsigned char* sig_bytes = sig->data() + 2 + kKeyIdBytes;
  int verified;
  if (prehashed) {
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash(digest, sizeof digest, data.data(), data.size(), nullptr, 0);
    verified = crypto_sign_verify_detached(sig_bytes, digest, sizeof digest, pk);
  } else {
    verified = crypto_sign_verify_detached(sig_bytes, data.data(), data.size(), pk);
  }
  if (verified != 0) return "the update signature does not match the package";

  // The trusted comment is signed together with the signature itself.
  Bytes global(sig_bytes, sig_bytes + crypto_sign_BYTES);
  const std::string trusted = sig_lines[2].substr(kTrustedPrefix.size());
  global.insert(global.end(), trusted.begin(), trusted.end());
  if (crypto_sign_verify_detached(global_sig->data(), global.data(), global.size(), pk) != 0)
    return "the update signature's trusted comment does not match";
  return std::nullopt;
}

Extracted extract_executable(const Bytes& package) {
  const auto tar = gunzip(package);
  if (!tar) return {std::nullopt, "the update package is not a gzip archive"};
  std::size_t pos = 0;
  // Walks 512-byte headers; each entry's data follows its header and is padded to a 512-byte
  // boundary.
  while (pos + 512 <= tar->size()) {
    const unsigned char* h = tar->data() + pos;
    if (std::all_of(h, h + 512, [](unsigned char c) { return c == 0; })) break;  // end of archive
    std::string name = c_field(h, 100);
    // Only ustar headers carry the 155-byte prefix at offset 345, which is joined before the name
    // so long paths compare whole.
    if (std::memcmp(h + 257, "ustar", 5) == 0) {
      const std::string prefix = c_field(h + 345, 155);
      if (!prefix.empty()) name = prefix + "/" + name;
    }
    const auto size = octal(h + 124, 12);
    if (!size) return {std::nullopt, "the update package is a damaged archive"};
    const char type = static_cast<char>(h[156]);
    const std::size_t data_at = pos + 512;
    if (data_at + *size > tar->size()) return {std::nullopt, "the update package is a truncated archive"};
    // Only a regular file (type '0' or NUL) named exactly tessarind, with or without "./", is
    // taken; the first match wins and its bytes are copied out.
    if ((type == '0' || type == '\0') && (name == "tessarind" || name == "./tessarind"))
      return {Bytes(tar->begin() + static_cast<long>(data_at), tar->begin() + static_cast<long>(data_at + *size)), {}};
    // Skips the data rounded up to whole blocks: a size of 1000 advances 1024 bytes past the
    // header.
    pos = data_at + (*size + 511) / 512 * 512;
  }
  return {std::nullopt, "the update package holds no tessarind executable"};
}

std::optional<std::string> install_executable(const Bytes& executable, const std::string& target) {
  char* dir = g_path_get_dirname(target.c_str());
  // The temporary file sits in the target's own folder so the final rename stays on one filesystem
  // and replaces the target in one step.
  std::string tmp = std::string(dir) + "/.tessarind-update-XXXXXX";
  g_free(dir);
  const int fd = g_mkstemp_full(tmp.data(), O_WRONLY | O_CLOEXEC, 0700);
  if (fd < 0) return "cannot create a file beside " + target + ": " + std::strerror(errno);
  std::size_t off = 0;
  while (off < executable.size()) {
    const ssize_t n = ::write(fd, executable.data() + off, executable.size() - off);
    // A write interrupted by a signal is retried; any other failure, or a zero-byte write, deletes
    // the temporary file.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string why = std::strerror(errno);
      ::close(fd);
      g_unlink(tmp.c_str());
      return "cannot write the update: " + why;
    }
    off += static_cast<std::size_t>(n);
  }
  // The file is made executable and flushed to disk before the rename, so the target never names a
  // partly written or unexecutable file.
  const bool synced = ::fchmod(fd, 0755) == 0 && ::fsync(fd) == 0;
  ::close(fd);
  if (!synced || ::rename(tmp.c_str(), target.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    g_unlink(tmp.c_str());
    return "cannot replace " + target + ": " + why;
  }
  return std::nullopt;
}

std::optional<std::string> install_package(const Bytes& package, std::string_view signature,
                                           std::string_view public_key, const std::string& target) {
  // Verification runs on the compressed package exactly as downloaded, before any byte of it is
  // decompressed.
  if (auto bad = verify_signature(package, signature, public_key)) return bad;
  auto extracted = extract_executable(package);
  if (!extracted.executable) return extracted.error;
  return install_executable(*extracted.executable, target);
}

}  // namespace tessarind::facilities
