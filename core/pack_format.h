// The data pack's own constants, shared by the pack builder and the reader so the two can
// never drift apart. Every value here is ours; changing one makes older packs unreadable.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Head and trailer banner: 64 characters, a line feed at each end.
inline constexpr char pack_banner[] =
    "\nSormandelix data pack: pictures, lists and shapes for the show\n";
inline constexpr int pack_banner_size = 64;
static_assert(sizeof(pack_banner) == pack_banner_size + 1);

inline constexpr int pack_trailer_size = 77;   // checksum, count, distance, version, banner
inline constexpr int pack_record_size = 261;   // name 256, size 4, flag 1
inline constexpr int pack_name_size = 256;
inline constexpr int pack_skip_size = 4;       // the four bytes between entries and directory
inline constexpr uint8_t pack_version = 3;

inline constexpr uint32_t pack_count_mask = 0x5A3C96E1u;
inline constexpr uint32_t pack_distance_mask = 0xC4D2A71Bu;
inline constexpr uint32_t pack_size_mask = 0x3B9F1C65u;
inline constexpr uint8_t pack_flag_mask = 0xA7u;
inline constexpr uint32_t pack_content_mask = 0x6E21D4F9u;

// Flag values the builder writes; readers never test them (only the checksum does).
inline constexpr uint8_t pack_flag_plain = 0;
inline constexpr uint8_t pack_flag_compressed = 1;

// Limits the reader enforces on what a pack file claims.
inline constexpr int32_t pack_max_content = 512 * 1024 * 1024;
// zlib cannot expand a stream by more than about 1032:1, so a larger claim is a damaged entry.
inline constexpr int64_t pack_max_inflate_ratio = 1032;

// Key for the entries' zlib streams: 161 characters of our own.
inline constexpr char pack_key[] =
    "Lanterns swing over the quay while the tide folds the harbour lights into ribbons; a tape "
    "hiss counts the beats, and the projector hums a slow violet dawn at six";
inline constexpr int pack_key_size = 161;
static_assert(sizeof(pack_key) == pack_key_size + 1);

// The name key stream: byte j of a stored name is XORed with byte j of this table.
inline constexpr std::array<uint8_t, 256> pack_make_name_key() {
  std::array<uint8_t, 256> key{};
  uint32_t x = 0x2F6B1D93u;
  for (int j = 0; j < 256; ++j) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    key[static_cast<size_t>(j)] = static_cast<uint8_t>(x >> 11);
  }
  return key;
}
inline constexpr std::array<uint8_t, 256> pack_name_key = pack_make_name_key();

// The stored size of entry `index` is XORed with this.
inline constexpr uint32_t pack_size_mask_at(uint32_t index) {
  return pack_size_mask ^ (index * 0x01000193u + (index << 21));
}

// One step of the directory checksum, per entry in directory order.
inline constexpr uint32_t pack_checksum_step(uint32_t running, uint32_t index, uint32_t size,
                                             uint8_t flag) {
  running += size % (65521u + index * 131u);
  running ^= (running << 9) ^ (static_cast<uint32_t>(flag) * 0x9E3779B1u);
  return running;
}

// Scrambles and unscrambles alike (XOR with pack_key); `offset` is the index of buf[0] in the
// stream, so a stream can be handled in pieces.
inline void pack_apply_key(uint8_t* buf, size_t len, size_t offset = 0) {
  for (size_t k = 0; k < len; ++k) buf[k] ^= static_cast<uint8_t>(pack_key[(offset + k) % pack_key_size]);
}

inline void pack_apply_name_key(uint8_t* name) {
  for (size_t j = 0; j < 256; ++j) name[j] ^= pack_name_key[j];
}

inline uint32_t pack_get_u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline void pack_put_u32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
