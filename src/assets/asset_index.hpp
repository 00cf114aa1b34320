#pragma once
// The asset index compiled into the executable: a static perfect-hash map from
// path to Brotli-compressed bytes. The generator in tools/ and the lookup here
// share the hash, so both halves must change together.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tessarind::assets {

struct Hashes {
  std::uint32_t g, f1, f2;
};

// 64-bit FNV-1a over the key, seeded, then split into three 32-bit parts with
// splitmix-style finalisers so the bucket and the two displacement factors are
// independent of each other.
constexpr std::uint64_t mix64(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

constexpr Hashes hash_key(std::string_view key, std::uint64_t seed) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ mix64(seed);
  for (unsigned char c : key) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  const std::uint64_t a = mix64(h);
  const std::uint64_t b = mix64(h ^ 0x9e3779b97f4a7c15ULL);
  return {static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)};
}

// Slot of a key: index = (d2 + f1 * d1 + f2) mod n, with (d1, d2) the displacement
// pair of the key's bucket.
constexpr std::size_t slot_of(const Hashes& h, std::uint32_t d1, std::uint32_t d2, std::size_t n) {
  const std::uint64_t v = static_cast<std::uint64_t>(d2) + static_cast<std::uint64_t>(h.f1) * d1 + h.f2;
  return static_cast<std::size_t>(v % n);
}

struct Displacement {
  std::uint32_t d1, d2;
};

struct Entry {
  std::string_view path;                  // "/assets/index-abc.js"
  std::span<const unsigned char> brotli;  // stored bytes
  std::size_t original_size;
};

struct AssetIndex {
  std::uint64_t seed;
  std::span<const Displacement> displacements;
  std::span<const Entry> entries;                   // in slot order
  std::span<const std::string_view> script_hashes;  // "'sha256-...'"
  std::span<const std::string_view> html_hashes;

  const Entry* find(std::string_view path) const {
    if (entries.empty() || displacements.empty()) return nullptr;
    const Hashes h = hash_key(path, seed);
    const Displacement& d = displacements[h.g % displacements.size()];
    const Entry& e = entries[slot_of(h, d.d1, d.d2, entries.size())];
    return e.path == path ? &e : nullptr;
  }
};

// Provided by the generated source linked into each executable.
const AssetIndex& embedded_index();

}  // namespace tessarind::assets
