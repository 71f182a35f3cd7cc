// GIF codec: exact bytes of the encoder and writer, the decoder on hand-packed code streams,
// the header and block rules of the reader, and refusal of damaged or oversized files.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/log.h"
#include "gfx/gif.h"
#include "tests/test_support.h"

namespace {

using bytes = std::vector<uint8_t>;

// Packs codes least significant bit first, each at its own width, into sub-blocks.
struct code_packer {
  bytes data;
  uint32_t acc = 0;
  int n = 0;
  void put(int code, int width) {
    acc |= static_cast<uint32_t>(code) << n;
    n += width;
    while (n >= 8) {
      data.push_back(acc & 0xFF);
      acc >>= 8;
      n -= 8;
    }
  }
  // Code-size byte, data in sub-blocks of at most 255, terminator.
  bytes image_data(int code_size, bool terminate = true) {
    if (n > 0) data.push_back(acc & 0xFF);
    n = 0;
    bytes out{static_cast<uint8_t>(code_size)};
    for (size_t at = 0; at < data.size(); at += 255) {
      const size_t k = std::min<size_t>(255, data.size() - at);
      out.push_back(static_cast<uint8_t>(k));
      out.insert(out.end(), data.begin() + at, data.begin() + at + k);
    }
    if (terminate) out.push_back(0);
    return out;
  }
};

// Reads codes back, widening the way every GIF decoder does: once the next entry to define
// reaches 2^width (below 12 bits).
struct code_reader {
  const bytes& raw;  // concatenated sub-block payloads
  size_t bit = 0;
  int read(int width) {
    int v = 0;
    for (int i = 0; i < width; ++i, ++bit) {
      const size_t byte = bit / 8;
      if (byte < raw.size() && (raw[byte] >> (bit % 8)) & 1) v |= 1 << i;
    }
    return v;
  }
};

// Splits image data (after the code-size byte) into sub-block lengths and payload.
void split_blocks(const bytes& b, size_t at, std::vector<int>* lens, bytes* payload) {
  while (at < b.size()) {
    const int len = b[at++];
    lens->push_back(len);
    if (len == 0) return;
    payload->insert(payload->end(), b.begin() + at, b.begin() + at + len);
    at += len;
  }
}

// Codes of an image's data under the standard width rule.
std::vector<int> parse_codes(const bytes& data, int* code_size) {
  *code_size = data[0];
  std::vector<int> lens;
  bytes payload;
  split_blocks(data, 1, &lens, &payload);
  code_reader rd{payload};
  const int clear = 1 << *code_size;
  int width = *code_size + 1;
  int next = -1;  // -1: no entry defined by the next code (just after a clear)
  std::vector<int> codes;
  while (rd.bit + width <= payload.size() * 8) {
    const int c = rd.read(width);
    codes.push_back(c);
    if (c == clear + 1) break;
    if (c == clear) {
      width = *code_size + 1;
      next = -1;
      continue;
    }
    if (next < 0) {
      next = clear + 2;
    } else if (next < 4096) {
      ++next;
      if (next == (1 << width) && width < 12) ++width;
    }
  }
  return codes;
}

struct image_owner {
  gif_image* img;
  explicit image_owner(int w, int h, int table_bits = 0, bool interlaced = false) {
    img = gif_image_new();
    gif_image_alloc_rows(img, w, h);
    img->table_bits = table_bits;
    img->has_table = table_bits > 0;
    img->interlaced = interlaced;
    if (table_bits > 0) gif_palette_alloc(img->palette, 1 << table_bits);
  }
  ~image_owner() { gif_image_free(img); }
};

bytes encode(const gif_image* img, int fallback) {
  bytes out;
  gif_stream s;
  s.out = &out;
  EXPECT_EQ(gif_lzw_encode_image(&s, img, fallback), 0);
  return out;
}

// A minimal file: header, a screen without table, the given body, trailer.
bytes file_with(const bytes& body, bool trailer = true) {
  bytes f = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0, 0, 0};
  f.insert(f.end(), body.begin(), body.end());
  if (trailer) f.push_back(';');
  return f;
}

// Image descriptor without local table.
bytes descriptor(int w, int h, int flags = 0) {
  return {',', 0, 0, 0, 0, static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8),
          static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(flags)};
}

bytes cat(std::initializer_list<bytes> parts) {
  bytes r;
  for (const auto& p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}

struct file_owner {
  gif_file* f;
  explicit file_owner(const bytes& b) : f(gif_load_mem(b.data(), static_cast<int64_t>(b.size()))) {}
  explicit file_owner(gif_file* p) : f(p) {}
  ~file_owner() {
    if (f) gif_file_free(f);
  }
};

std::vector<uint8_t> row(const gif_image* img, int y) {
  return {img->rows[y], img->rows[y] + img->width};
}

// ---- encoder bytes ----

TEST(GifLzwEncode, SmallImagesGiveTheExactBytes) {
  struct tcase {
    int w, h, table_bits;
    bytes want;
  };
  const tcase cases[] = {
      {1, 1, 2, {2, 2, 0x44, 0x01, 0}},                 // clear, 0, end at 3 bits
      {10, 1, 1, {2, 3, 0x84, 0x8F, 0x05, 0}},          // code size 1 is written as 2
      {10, 1, 2, {2, 3, 0x84, 0x8F, 0x05, 0}},          // 4, 0, 6, 7 at 3 bits; 8, 5 at 4
      {0, 1, 2, {2, 1, 0x2C, 0}},                       // no pixels: clear, end
      {0, 0, 2, {2, 1, 0x2C, 0}},
  };
  for (const auto& c : cases) {
    image_owner im(c.w, c.h, c.table_bits);
    EXPECT_EQ(encode(im.img, 8), c.want) << c.w << "x" << c.h << " bits " << c.table_bits;
  }
}

TEST(GifLzwEncode, EightBitCodesStartAt258AndResetAfter4094) {
  image_owner small(3, 1, 8);
  for (int x = 0; x < 3; ++x) small.img->rows[0][x] = 1;
  int size = 0;
  EXPECT_EQ(parse_codes(encode(small.img, 8), &size), (std::vector<int>{256, 1, 258, 257}));
  EXPECT_EQ(size, 8);

  // Random pixels: every code after the first defines one entry, hits or not.
  image_owner big(8000, 1, 8);
  uint32_t x = 12345;
  for (int i = 0; i < 8000; ++i) {
    x = x * 1103515245u + 12345u;
    big.img->rows[0][i] = static_cast<uint8_t>(x >> 16);
  }
  const bytes data = encode(big.img, 8);
  const std::vector<int> codes = parse_codes(data, &size);
  ASSERT_GT(codes.size(), 3840u);
  EXPECT_EQ(codes[0], 256);
  // 3838 codes define 258..4094 (the first defines nothing), then the clear.
  int first_clear = -1;
  for (size_t i = 1; i < codes.size(); ++i)
    if (codes[i] == 256) {
      first_clear = static_cast<int>(i);
      break;
    }
  EXPECT_EQ(first_clear, 3839);
  EXPECT_EQ(codes.back(), 257);
  for (int c : codes) EXPECT_LE(c, 4094);
  // And the stream decodes back.
  gif_file* f = gif_file_new();
  gif_block* b = gif_block_new();
  b->introducer = 44;
  b->image = big.img;
  gif_file_append(f, b);
  bytes out;
  ASSERT_EQ(gif_save_mem(f, &out), 0);
  b->image = nullptr;
  gif_file_free(f);
  file_owner rd(out);
  ASSERT_TRUE(rd.f);
  ASSERT_EQ(rd.f->block_count, 1);
  EXPECT_EQ(row(rd.f->blocks[0]->image, 0), row(big.img, 0));
}

TEST(GifLzwEncode, InterlacedRowsGoOutInPassOrder) {
  image_owner im(3, 10, 8, true);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 3; ++x) im.img->rows[y][x] = static_cast<uint8_t>(y * 20 + x);
  int size = 0;
  const std::vector<int> codes = parse_codes(encode(im.img, 8), &size);
  std::vector<int> want{256};
  for (int y : {0, 8, 4, 2, 6, 1, 3, 5, 7, 9})
    for (int x = 0; x < 3; ++x) want.push_back(y * 20 + x);
  want.push_back(257);
  EXPECT_EQ(codes, want);
}

TEST(GifLzwEncode, SubBlocksAreFullUntilTheLast) {
  struct tcase {
    int codes_after_clear;
    std::vector<int> lens;
  };
  // 9-bit codes: 533 codes make 600 bytes; 2040 make exactly 9 x 255.
  const tcase cases[] = {{532, {255, 255, 90, 0}},
                         {2039, {255, 255, 255, 255, 255, 255, 255, 255, 255, 0}}};
  for (const auto& c : cases) {
    bytes out;
    gif_stream s;
    s.out = &out;
    auto* st = static_cast<gif_lzw_state*>(calloc(1, sizeof(gif_lzw_state)));
    gif_lzw_encode_begin(&s, st, 8);
    for (int i = 0; i < c.codes_after_clear; ++i) gif_lzw_write_code(&s, st, i & 255);
    gif_lzw_write_code(&s, st, GIF_LZW_FLUSH);
    gif_lzw_write_code(&s, st, GIF_LZW_FLUSH);  // the terminator goes out once
    gif_lzw_write_code(&s, st, 7);              // nothing after the flush
    free(st);
    std::vector<int> lens;
    bytes payload;
    split_blocks(out, 1, &lens, &payload);
    EXPECT_EQ(lens, c.lens);
    size_t total = 1;
    for (int l : lens) total += 1 + l;
    EXPECT_EQ(out.size(), total);
  }
}

// ---- writer bytes ----

TEST(GifWrite, NewObjectWithImageAndExtension) {
  gif_file* f = gif_file_new();
  gif_block* eb = gif_block_new();
  eb->introducer = 33;
  eb->extension = gif_extension_new();
  eb->extension->label = 0xFE;
  for (int len : {11, 3}) {
    gif_subblock* sb = gif_subblock_new(len);
    for (int i = 0; i < len; ++i) sb->bytes[i] = static_cast<uint8_t>('a' + i);
    gif_extension_append(eb->extension, sb);
  }
  gif_file_append(f, eb);
  gif_block* ib = gif_block_new();
  ib->introducer = 44;
  ib->image = gif_image_new();
  gif_image_alloc_rows(ib->image, 1, 1);
  ib->image->has_table = 1;
  ib->image->table_bits = 1;
  gif_palette_alloc(ib->image->palette, 2);
  ib->image->palette->entries[1] = {255, 10, 20, 30};
  gif_file_append(f, ib);
  bytes out;
  ASSERT_EQ(gif_save_mem(f, &out), 0);
  gif_file_free(f);
  const bytes want = {'G', 'I', 'F', '8', '7', 'a', 0, 0, 0, 0, 0, 0, 0,
                      // extension: 11 and 3 bytes
                      33, 0xFE, 11, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 3,
                      'a', 'b', 'c', 0,
                      // 1x1 image with a 2-entry local table
                      44, 0, 0, 0, 0, 1, 0, 1, 0, 0x80, 0, 0, 0, 10, 20, 30, 2, 2, 0x44, 0x01,
                      0, 59};
  EXPECT_EQ(out, want);
}

TEST(GifWrite, TablesMatchTheirDescriptorAndOversizeIsRefused) {
  gif_file* f = gif_file_new();
  f->screen->width = 2;
  f->screen->height = 1;
  f->screen->has_table = 1;
  f->screen->colour_resolution = 8;
  gif_palette_alloc(f->screen->palette, 200);  // table bits 0: sized from the count
  bytes out;
  ASSERT_EQ(gif_save_mem(f, &out), 0);
  ASSERT_EQ(out.size(), 13u + 256 * 3 + 1);
  EXPECT_EQ(out[10], 0xF7);
  // The unset colour resolution of a fresh screen never turns into a table flag.
  f->screen->has_table = 0;
  f->screen->colour_resolution = 0;
  ASSERT_EQ(gif_save_mem(f, &out), 0);
  EXPECT_EQ(out[10] & 0x80, 0);

  gif_block* ib = gif_block_new();
  ib->image = gif_image_new();
  gif_image_alloc_rows(ib->image, 1, 1);
  ib->image->width = 70000;  // would be cut to 16 bits
  gif_file_append(f, ib);
  EXPECT_NE(gif_save_mem(f, &out), 0);
  gif_file_free(f);
}

// ---- decoder on hand-packed streams ----

TEST(GifRead, DecoderEdgeCases) {
  struct tcase {
    const char* name;
    int w, h;
    std::vector<std::pair<int, int>> codes;  // code, width
    std::vector<bytes> rows;
    bool junk = true;  // sub-blocks left after the last row, skipped
  };
  const tcase cases[] = {
      {"end code with one pixel left", 3, 1, {{4, 3}, {1, 3}, {2, 3}, {5, 3}}, {{1, 2, 0}}},
      {"code defined by itself", 3, 1, {{4, 3}, {1, 3}, {6, 3}, {5, 3}}, {{1, 1, 1}}},
      {"string runs into the next row",
       3, 2, {{4, 3}, {2, 3}, {1, 3}, {6, 3}, {6, 4}, {5, 4}}, {{2, 1, 2}, {1, 2, 1}}},
      {"end code early leaves zeros", 3, 1, {{4, 3}, {3, 3}, {5, 3}}, {{3, 0, 0}}},
      {"undefined code ends the row", 3, 1, {{4, 3}, {1, 3}, {7, 3}}, {{1, 0, 0}}},
      {"data ends after half the rows", 2, 4, {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {1, 4}},
       {{1, 2}, {3, 1}, {0, 0}, {0, 0}}, false},
  };
  for (const auto& c : cases) {
    code_packer p;
    for (auto [code, width] : c.codes) p.put(code, width);
    // Junk sub-blocks after the codes, then an extension that must still be read.
    bytes data = p.image_data(2, !c.junk);
    if (c.junk) data.insert(data.end(), {2, 0xAA, 0xBB, 0});
    const bytes f = file_with(cat({descriptor(c.w, c.h), data, {33, 0xFE, 1, 'z', 0}}));
    file_owner rd(f);
    ASSERT_TRUE(rd.f) << c.name;
    ASSERT_EQ(rd.f->block_count, 2) << c.name;
    const gif_image* img = rd.f->blocks[0]->image;
    ASSERT_TRUE(img);
    for (int y = 0; y < c.h; ++y) EXPECT_EQ(row(img, y), c.rows[y]) << c.name << " row " << y;
    EXPECT_EQ(rd.f->blocks[1]->extension->label, 0xFE) << c.name;
    EXPECT_EQ(img->palette->count, 0);
    EXPECT_EQ(img->table_bits, 0);
  }
}

// Encoders may keep going at 12 bits after the table is full without a clear code; the
// decoder then defines nothing more and every code still decodes.
TEST(GifRead, FullTableWithoutClearCodeKeepsDecoding) {
  const int n = 6000;
  bytes px(n);
  uint32_t x = 99;
  code_packer p;
  p.put(256, 9);
  int width = 9;
  for (int k = 1; k <= n; ++k) {
    x = x * 1103515245u + 12345u;
    px[k - 1] = static_cast<uint8_t>(x >> 16);
    p.put(px[k - 1], width);
    const int next_entry = 256 + k + 1;  // after code k (k >= 2) defines 256 + k
    if (k >= 2 && next_entry == (1 << width) && width < 12) ++width;
  }
  p.put(257, width);
  // One row 6000 (0x1770) wide.
  const bytes g = file_with(cat({{',', 0, 0, 0, 0, 0x70, 0x17, 1, 0, 0}, p.image_data(8)}));
  file_owner rd(g);
  ASSERT_TRUE(rd.f);
  ASSERT_EQ(rd.f->block_count, 1);
  EXPECT_TRUE(row(rd.f->blocks[0]->image, 0) == px);
}

TEST(GifRead, InterlacedHeightFiveComesBackTopToBottom) {
  code_packer p;
  p.put(256, 9);
  for (int y : {0, 4, 2, 1, 3}) {
    p.put(10 + y, 9);
    p.put(20 + y, 9);
  }
  p.put(257, 9);
  const bytes f = file_with(cat({descriptor(2, 5, 0x40), p.image_data(8)}));
  file_owner rd(f);
  ASSERT_TRUE(rd.f);
  ASSERT_EQ(rd.f->block_count, 1);
  const gif_image* img = rd.f->blocks[0]->image;
  EXPECT_EQ(img->interlaced, 1);
  for (int y = 0; y < 5; ++y)
    EXPECT_EQ(row(img, y), (bytes{static_cast<uint8_t>(10 + y), static_cast<uint8_t>(20 + y)}));
}

TEST(GifRead, HeaderAndBlockRules) {
  {  // header, screen without table, trailer: 14 bytes, written back the same
    const bytes f = {'G', 'I', 'F', '8', '9', 'a', 5, 0, 3, 0, 0x72, 7, 9, ';'};
    file_owner rd(f);
    ASSERT_TRUE(rd.f);
    EXPECT_STREQ(rd.f->signature, "GIF89a");
    EXPECT_EQ(rd.f->block_count, 0);
    const gif_screen* sc = rd.f->screen;
    EXPECT_EQ(sc->has_table, 0);
    EXPECT_EQ(sc->colour_resolution, 8);
    EXPECT_EQ(sc->table_bits, 3);
    EXPECT_EQ(sc->palette->count, 0);
    bytes out;
    ASSERT_EQ(gif_save_mem(rd.f, &out), 0);
    EXPECT_EQ(out, f);
  }
  {  // a screen descriptor cut short: still read, its missing bytes as 0
    const bytes f = {'G', 'I', 'F', '8', '9', 'a', 5, 0, 3, 0, 0x72, 7, 9};
    file_owner rd(f);
    ASSERT_TRUE(rd.f);
    EXPECT_EQ(rd.f->screen->width, 5);
    EXPECT_EQ(rd.f->block_count, 0);
  }
  // Without the whole signature and screen descriptor there is no screen: refused.
  for (const char* sig : {"gif89a", "GIX89a", "", "GI", "GIF", "GIF89a", "GIF89a\x05\x01\x03\x01\x72\x07"  /* 12 bytes */}) {
    const std::string s(sig);
    file_owner rd(bytes(s.begin(), s.end()));
    EXPECT_FALSE(rd.f) << sig;
  }
  {  // global table of 8 entries; comment, two images; a stray byte ends the read
    bytes f = {'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0x82, 0, 0};
    for (int i = 0; i < 24; ++i) f.push_back(static_cast<uint8_t>(i));
    const bytes img = cat({descriptor(1, 1), {2, 2, 0x44, 0x01, 0}});
    const bytes body = cat({{33, 0xFE, 2, 'h', 'i', 0}, img, img, {0}, img});
    f.insert(f.end(), body.begin(), body.end());
    file_owner rd(f);
    ASSERT_TRUE(rd.f);
    ASSERT_EQ(rd.f->screen->palette->count, 8);
    EXPECT_EQ(rd.f->screen->palette->entries[7].flag, 255);
    EXPECT_EQ(rd.f->screen->palette->entries[7].blue, 23);
    EXPECT_EQ(rd.f->block_count, 3);

    gif_file* first = gif_file_new();
    gif_stream s;
    s.data = f.data();
    s.size = static_cast<int64_t>(f.size());
    EXPECT_EQ(gif_read_stream_first(&s, first), 0);
    ASSERT_EQ(first->block_count, 2);
    EXPECT_EQ(first->blocks[0]->introducer, 33);
    EXPECT_EQ(first->blocks[1]->introducer, 44);
    gif_file_free(first);
  }
  {  // no trailer: every block is kept; a cut sub-block keeps zeros
    const bytes f = file_with(cat({descriptor(1, 1), {2, 2, 0x44, 0x01, 0}, {33, 1, 5, 'a'}}), false);
    file_owner rd(f);
    ASSERT_TRUE(rd.f);
    ASSERT_EQ(rd.f->block_count, 2);
    const gif_extension* e = rd.f->blocks[1]->extension;
    ASSERT_EQ(e->count, 1);
    EXPECT_EQ(e->data[0]->length, 5);
    EXPECT_EQ(e->data[0]->bytes[0], 'a');
    EXPECT_EQ(e->data[0]->bytes[4], 0);
  }
}

// ---- damaged and oversized input ----

TEST(GifRead, RefusesBadCodeSizesAndSizesOverTheLimits) {
  const bytes after = {33, 0xFE, 1, 'k', 0};
  {  // code size 12: no decoding, data skipped, next block in step
    const int mark = log_count();
    const bytes f = file_with(cat({descriptor(2, 2), {12, 3, 1, 2, 3, 0}, after}));
    file_owner rd(f);
    ASSERT_TRUE(rd.f);
    ASSERT_EQ(rd.f->block_count, 2);
    EXPECT_EQ(row(rd.f->blocks[0]->image, 1), (bytes{0, 0}));
    EXPECT_EQ(rd.f->blocks[1]->extension->label, 0xFE);
    EXPECT_TRUE(testsup::log_has_since(mark, "gif code size error 12"));
  }
  {  // empty images still have their data skipped
    const bytes f = file_with(cat({descriptor(0, 3), {2, 2, 0x44, 0x01, 0}, descriptor(4, 0),
                                   {2, 2, 0x44, 0x01, 0}, after}));
    file_owner rd(f);
    ASSERT_TRUE(rd.f);
    ASSERT_EQ(rd.f->block_count, 3);
    EXPECT_EQ(rd.f->blocks[2]->extension->label, 0xFE);
  }
  {  // an image over 16384 is dropped, the read goes on
    const int mark = log_count();
    const bytes f = file_with(cat({descriptor(20000, 1), {8, 2, 1, 1, 0}, after}));
    file_owner rd(f);
    ASSERT_TRUE(rd.f);
    ASSERT_EQ(rd.f->block_count, 1);
    EXPECT_EQ(rd.f->blocks[0]->introducer, 33);
    EXPECT_TRUE(testsup::log_has_since(mark, "gif image too large 20000 1"));
  }
  {  // the pixel budget of a file: two 16384x8192 images fill it, a third is refused
    const int mark = log_count();
    const bytes img = cat({descriptor(16384, 8192), {8, 0}});
    bytes f = file_with(cat({img, img, img, after}));
    f[6] = 0;
    f[7] = 0x40;  // screen 16384 wide
    file_owner rd(f);
    ASSERT_TRUE(rd.f);
    ASSERT_EQ(rd.f->block_count, 3);
    EXPECT_EQ(rd.f->blocks[2]->introducer, 33);
    EXPECT_TRUE(testsup::log_has_since(mark, "gif image too large 16384 8192"));
  }
  {  // a logical screen over the limit refuses the file
    const int mark = log_count();
    bytes f = file_with({});
    f[6] = 0x01;
    f[7] = 0x41;  // 16641
    file_owner rd(f);
    EXPECT_FALSE(rd.f);
    EXPECT_TRUE(testsup::log_has_since(mark, "gif screen too large 16641 4"));
  }
  // A screen may hold 16384 pixels for each byte of the file: 16384 x n in a file of n bytes
  // is read, one row more is refused; so is 16384 x 16384 in 21 bytes, before any frame.
  const bytes one = file_with(cat({descriptor(1, 1), {2, 2, 0x44, 0x01, 0}}));
  const int n = static_cast<int>(one.size());
  for (const int h : {n, n + 1, 16384}) {
    bytes f = one;
    f[6] = 0x00;
    f[7] = 0x40;  // 16384 wide
    f[8] = static_cast<uint8_t>(h);
    f[9] = static_cast<uint8_t>(h >> 8);
    const int mark = log_count();
    file_owner rd(f);
    EXPECT_EQ(rd.f != nullptr, h == n) << h;
    EXPECT_EQ(testsup::log_has_since(mark, "gif screen too large 16384 " + std::to_string(h)), h != n) << h;
  }
}

TEST(GifSave, ReportsFailureAndWritesEmptyForNoObject) {
  testsup::ScratchDir dir;
  EXPECT_EQ(gif_save("empty.gif", nullptr), 0);
  EXPECT_EQ(testsup::read_file("empty.gif"), "");
  gif_file* f = gif_file_new();
  const int mark = log_count();
  EXPECT_EQ(gif_save("no/such/folder/x.gif", f), 1);
  EXPECT_TRUE(testsup::log_has_since(mark, "error saving no/such/folder/x.gif"));
  EXPECT_EQ(gif_save("ok.gif", f), 0);
  EXPECT_EQ(testsup::read_file("ok.gif"), std::string("GIF87a\0\0\0\0\0\0\0;", 14));
  file_owner back(gif_load("ok.gif"));
  EXPECT_TRUE(back.f);
  EXPECT_FALSE(file_owner(gif_load("missing.gif")).f);
  gif_file_free(f);
}

}  // namespace
