/*
 * Reads a GIF byte stream into a tree of heap objects and writes such a tree back out. Reading
 * takes the signature, the screen and then block after block until a byte that starts neither an
 * image nor an extension; an image that is refused gets stepped over so the next block is found.
 * Writing gathers the bytes in memory, and only a whole result goes to disk. The file owns its
 * screen and blocks, and these own what hangs below them. The stream carries the position and the
 * pixels still allowed, which start from a process-wide budget.
 */
#include "gfx/gif.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/file.h"
#include "core/log.h"
#include "platform/plat_file.h"

// ---- object model ----

namespace {
// calloc leaves entries null and count 0; gif_palette_alloc frees the old entries, so it relies on
// that.
gif_palette* palette_new() { return static_cast<gif_palette*>(std::calloc(1, sizeof(gif_palette))); }

void palette_free(gif_palette* pal) {
  if (!pal) return;
  std::free(pal->entries);
  std::free(pal);
}

// Arrays grow by one slot per append; the storage doubles when the count reaches a power of
// two, so files with thousands of blocks don't copy the table each time.
template <class T>
int32_t append_slot(T*** arr, int32_t* count, T* item) {
  // The item changes hands only on 0. After -1 the table still holds its old items and the caller
  // has to free the new one.
  const int32_t n = *count;
  if (n >= (1 << 30)) return -1;
  // No capacity is stored, it follows from the count: appends at 0, 1, 2, 4 and 8 items make room
  // for 1, 2, 4, 8 and 16. Changing the count anywhere else would break this.
  if (n == 0 || (n & (n - 1)) == 0) {
    const size_t cap = n == 0 ? 1 : static_cast<size_t>(n) * 2;
    void* grown = std::realloc(*arr, cap * sizeof(T*));
    if (!grown) return -1;
    *arr = static_cast<T**>(grown);
  }
  (*arr)[n] = item;
  *count = n + 1;
  return 0;
}

// All rows lie in one pixel block that starts at rows[0], so that pointer must stay as allocated
// and is freed before the table holding it.
void image_release_rows(gif_image* image) {
  if (image->rows) {
    std::free(image->rows[0]);
    std::free(image->rows);
    image->rows = nullptr;
  }
}
}  // namespace

// Gives a file with both screen and palette or none at all, so the reader uses
// file->screen->palette without a check.
gif_file* gif_file_new() {
  auto* f = static_cast<gif_file*>(std::calloc(1, sizeof(gif_file)));
  if (!f) return nullptr;
  // Seven bytes: the six characters and the closing zero.
  std::memcpy(f->signature, "GIF87a", 7);
  f->screen = static_cast<gif_screen*>(std::calloc(1, sizeof(gif_screen)));
  if (f->screen) {
    f->screen->palette = palette_new();
    if (!f->screen->palette) {
      std::free(f->screen);
      f->screen = nullptr;
    }
  }
  if (!f->screen) {
    std::free(f);
    return nullptr;
  }
  return f;
}

// Appended blocks go with the file, so a block may sit in one file only and must not be freed by
// itself after a successful append.
void gif_file_free(gif_file* file) {
  if (!file) return;
  if (file->screen) {
    palette_free(file->screen->palette);
    std::free(file->screen);
  }
  for (int32_t i = 0; i < file->block_count; ++i) gif_block_free(file->blocks[i]);
  std::free(file->blocks);
  std::free(file);
}

gif_image* gif_image_new() {
  auto* img = static_cast<gif_image*>(std::calloc(1, sizeof(gif_image)));
  if (!img) return nullptr;
  img->palette = palette_new();
  if (!img->palette) {
    std::free(img);
    return nullptr;
  }
  return img;
}

void gif_image_free(gif_image* image) {
  if (!image) return;
  palette_free(image->palette);
  image_release_rows(image);
  std::free(image);
}

gif_block* gif_block_new() { return static_cast<gif_block*>(std::calloc(1, sizeof(gif_block))); }

// The image and extension frees both take null, so a block holding just one of them, or one whose
// read stopped half way, needs no case of its own.
void gif_block_free(gif_block* block) {
  if (!block) return;
  gif_image_free(block->image);
  gif_extension_free(block->extension);
  std::free(block);
}

gif_extension* gif_extension_new() {
  return static_cast<gif_extension*>(std::calloc(1, sizeof(gif_extension)));
}

void gif_extension_free(gif_extension* ext) {
  if (!ext) return;
  for (int32_t i = 0; i < ext->count; ++i) {
    if (!ext->data[i]) continue;
    std::free(ext->data[i]->bytes);
    std::free(ext->data[i]);
  }
  std::free(ext->data);
  std::free(ext);
}

gif_subblock* gif_subblock_new(int32_t length) {
  if (length < 0) return nullptr;
  auto* sb = static_cast<gif_subblock*>(std::calloc(1, sizeof(gif_subblock)));
  if (!sb) return nullptr;
  sb->length = length;
  // A zero length still gets one byte, so a null here can only mean that memory ran out.
  sb->bytes = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(length > 0 ? length : 1), 1));
  if (!sb->bytes) {
    std::free(sb);
    return nullptr;
  }
  return sb;
}

int32_t gif_file_append(gif_file* file, gif_block* block) {
  return append_slot(&file->blocks, &file->block_count, block);
}

int32_t gif_extension_append(gif_extension* ext, gif_subblock* sub) {
  return append_slot(&ext->data, &ext->count, sub);
}

int32_t gif_palette_alloc(gif_palette* pal, int32_t count) {
  if (count < 0 || count > 256) return -1;
  gif_colour* e = nullptr;
  if (count > 0) {
    e = static_cast<gif_colour*>(std::calloc(static_cast<size_t>(count), sizeof(gif_colour)));
    if (!e) return -1;
    for (int32_t i = 0; i < count; ++i) e[i].flag = 255;
  }
  // The old entries go only once the new ones are in hand: on -1 the palette keeps what it had. A
  // count of 0 leaves entries null.
  std::free(pal->entries);
  pal->entries = e;
  pal->count = count;
  return 0;
}

int32_t gif_image_alloc_rows(gif_image* image, int32_t width, int32_t height) {
  // 65535 is the most a 16-bit field of the format holds. Its square is about 4.29 billion, past
  // 32-bit int, hence the 64-bit product below.
  if (width < 0 || height < 0 || width > 65535 || height > 65535) return -1;
  const size_t bytes = static_cast<size_t>(int64_t{width} * height);
  auto** rows = static_cast<uint8_t**>(
      std::malloc(static_cast<size_t>(height > 0 ? height : 1) * sizeof(uint8_t*)));
  if (!rows) return -1;
  // calloc keeps big images lazily zeroed: rows nobody decodes into cost no page touches.
  auto* pix = static_cast<uint8_t*>(std::calloc(bytes > 0 ? bytes : 1, 1));
  if (!pix) {
    std::free(rows);
    return -1;
  }
  for (int32_t y = 0; y < height; ++y) rows[y] = pix + static_cast<size_t>(y) * width;
  // With height 0 the loop stores nothing, yet image_release_rows needs the block's address in
  // rows[0].
  if (height == 0) rows[0] = pix;
  // Released last, so a failed allocation leaves the image untouched; on success row pointers
  // taken earlier are dead.
  image_release_rows(image);
  image->rows = rows;
  image->width = width;
  image->height = height;
  return 0;
}

// ---- reader ----

namespace {
// Atomic, so one thread may set the budget while another starts a read.
std::atomic<int64_t> pixel_budget{kGifMaxFilePixels};
}

void gif_set_pixel_budget(int64_t pixels) {
  // Held within 0 .. kGifMaxFilePixels. A budget of 0 refuses every image that has pixels; a read
  // that has taken its copy already isn't affected.
  pixel_budget.store(pixels < 0 ? 0 : (pixels > kGifMaxFilePixels ? kGifMaxFilePixels : pixels));
}

int64_t gif_pixel_budget() { return pixel_budget.load(); }

int32_t gif_read_palette(gif_stream* s, gif_palette* pal) {
  // The caller passes the number of entries to read in pal->count. It is zeroed until they exist,
  // so a failed allocation leaves no count without entries behind it.
  const int32_t count = pal->count;
  pal->count = 0;
  if (gif_palette_alloc(pal, count) != 0) {
    s->pos += int64_t{count} * 3;  // keep the stream in step
    if (s->pos > s->size) s->pos = s->size;
    return -1;
  }
  // Room for 256 entries of three bytes; gif_palette_alloc has refused a larger count by now.
  uint8_t raw[768] = {};
  gif_read_bytes(s, raw, count * 3);
  for (int32_t i = 0; i < count; ++i) {
    pal->entries[i].red = raw[i * 3];
    pal->entries[i].green = raw[i * 3 + 1];
    pal->entries[i].blue = raw[i * 3 + 2];
  }
  return 0;
}

void gif_read_screen(gif_stream* s, gif_screen* screen) {
  screen->width = gif_read_u16(s);
  screen->height = gif_read_u16(s);
  // A packed byte of 247 (binary 11110111) means a table, a colour resolution of 7 + 1 = 8, not
  // sorted, and 7 + 1 = 8 table bits, so 256 entries.
  const int32_t packed = gif_read_byte(s);
  screen->has_table = (packed >> 7) & 1;
  screen->colour_resolution = ((packed >> 4) & 7) + 1;
  screen->sorted = (packed >> 3) & 1;
  screen->table_bits = (packed & 7) + 1;
  screen->background = gif_read_byte(s);
  screen->aspect = gif_read_byte(s);
  if (screen->has_table) {
    // The table follows the background and aspect bytes in the stream, so it can only be read
    // after them.
    screen->palette->count = 1 << screen->table_bits;
    gif_read_palette(s, screen->palette);
  }
}

// Null has two meanings: the zero length that ends a chain, or a sub-block that found no memory
// and was stepped over. A caller that must know which compares positions, as gif_read_extension
// does.
gif_subblock* gif_read_data(gif_stream* s) {
  const int32_t len = gif_read_byte(s);
  if (len == 0) return nullptr;
  gif_subblock* sb = gif_subblock_new(len);
  if (!sb) {
    s->pos = s->pos + len > s->size ? s->size : s->pos + len;
    return nullptr;
  }
  gif_read_bytes(s, sb->bytes, len);
  return sb;
}

void gif_read_extension(gif_stream* s, gif_extension* ext) {
  ext->label = gif_read_byte(s);
  for (;;) {
    // The zero length moves the position by one byte at most, a stepped-over sub-block of 5 bytes
    // by six; the test below tells them apart by this.
    const int64_t before = s->pos;
    gif_subblock* sb = gif_read_data(s);
    if (!sb) {
      // Out of memory inside a sub-block: skip the rest so the next block is in step.
      if (s->pos > before + 1) {
        while (s->pos < s->size) {
          const int32_t len = gif_read_byte(s);
          if (len == 0) break;
          s->pos = s->pos + len > s->size ? s->size : s->pos + len;
        }
      }
      return;
    }
    if (gif_extension_append(ext, sb) != 0) {
      // The append failed, so the sub-block is still ours to free. The loop goes on to the chain's
      // end, and the extension merely lacks this piece.
      std::free(sb->bytes);
      std::free(sb);
    }
  }
}

namespace {
// The state comes from calloc, which unique_ptr's own delete would not match.
struct state_free {
  void operator()(gif_lzw_state* p) const { std::free(p); }
};

// Steps over an image's data (code-size byte and sub-blocks) without decoding it.
void skip_image_data(gif_stream* s) {
  gif_read_byte(s);
  for (;;) {
    const int32_t len = gif_read_byte(s);
    if (len == 0) return;
    s->pos = s->pos + len > s->size ? s->size : s->pos + len;
  }
}
}  // namespace

// Answers 1 for a refused image and 0 otherwise. Either way the image's data has been passed, so
// the caller can go on with the next block.
int32_t gif_read_image(gif_stream* s, gif_image* image) {
  image->left = gif_read_u16(s);
  image->top = gif_read_u16(s);
  const int32_t width = gif_read_u16(s);
  const int32_t height = gif_read_u16(s);
  image->width = width;
  image->height = height;
  // A packed byte of 194 (binary 11000010) means a local table, interlaced, not sorted, and 2 + 1
  // = 3 table bits, so 8 entries.
  const int32_t packed = gif_read_byte(s);
  image->has_table = (packed >> 7) & 1;
  image->interlaced = (packed >> 6) & 1;
  image->sorted = (packed >> 5) & 1;
  image->reserved = (packed >> 3) & 3;
  image->table_bits = 0;
  if (image->has_table) {
    image->table_bits = (packed & 7) + 1;
    image->palette->count = 1 << image->table_bits;
    gif_read_palette(s, image->palette);
  }
  const int64_t pixels = int64_t{width} * int64_t{height};
  // Tested before any pixel memory is asked for, since a few header bytes can announce billions of
  // pixels.
  if (width > kGifMaxSide || height > kGifMaxSide || pixels > s->pixels_left) {
    log_msg("gif image too large %d %d", width, height);
    skip_image_data(s);
    return 1;
  }
  if (gif_image_alloc_rows(image, width, height) != 0) {
    log_msg("gif alloc error %d %d", width, height);
    skip_image_data(s);
    return 1;
  }
  // Charged once the rows exist, so an image refused above takes nothing from later ones: with 100
  // pixels left a 20 x 10 image is refused, and a 10 x 10 one after it still fits.
  s->pixels_left -= pixels;
  std::unique_ptr<gif_lzw_state, state_free> st(
      static_cast<gif_lzw_state*>(std::calloc(1, sizeof(gif_lzw_state))));
  if (!st) {
    log_msg("gif alloc error %d %d", width, height);
    image_release_rows(image);
    skip_image_data(s);
    return 1;
  }
  if (gif_lzw_decode_begin(s, st.get()) == 0 && pixels > 0) {
    // One decoder state runs on from row to row, so rows must be visited in the order the file
    // stores them, which for an interlaced image isn't top to bottom.
    gif_for_each_row(height, image->interlaced, [&](int32_t y) {
      gif_lzw_decode(s, st.get(), image->rows[y], width);
    });
  }
  // Also for an empty image or a refused code size: the next block starts after the data.
  gif_lzw_skip_rest(s, st.get());
  return 0;
}

// A nonzero answer means only that the block is to be dropped. An introducer other than 44 and 33
// gives 0 with neither image nor extension set, and read_stream ends the file on it.
int32_t gif_block_read(gif_stream* s, gif_block* block) {
  block->introducer = gif_read_byte(s);
  if (block->introducer == 44) {
    block->image = gif_image_new();
    if (!block->image) {
      log_msg("gif alloc error %d %d", 0, 0);
      return 1;
    }
    return gif_read_image(s, block->image);
  }
  if (block->introducer == 33) {
    block->extension = gif_extension_new();
    if (!block->extension) {
      // Takes the label that gif_read_extension would have read, so the loop starts on a length
      // byte.
      gif_read_byte(s);
      while (gif_subblock* sb = gif_read_data(s)) {
        std::free(sb->bytes);
        std::free(sb);
      }
      return 1;
    }
    gif_read_extension(s, block->extension);
  }
  return 0;
}

namespace {
// Answers -1 only for a bad signature or screen. From the first block on it answers 0 with
// whatever was gathered, even when memory for a further block runs out.
int32_t read_stream(gif_stream* s, gif_file* file, bool first_only) {
  for (int i = 0; i < 6; ++i) file->signature[i] = static_cast<char>(gif_read_byte(s));
  file->signature[6] = 0;
  // Only the first three bytes are tested, so any version after them is taken.
  if (std::memcmp(file->signature, "GIF", 3) != 0) return -1;
  gif_read_screen(s, file->screen);
  // Every frame is a screen: a screen larger than the file's bytes could fill at LZW's best
  // (a few thousand pixels a byte) is no picture, and its frames would cost gigabytes.
  const int64_t screen = int64_t{file->screen->width} * file->screen->height;
  if (file->screen->width > kGifMaxSide || file->screen->height > kGifMaxSide ||
      screen > kGifMaxPixelsPerByte * s->size) {
    log_msg("gif screen too large %d %d", file->screen->width, file->screen->height);
    return -1;
  }
  // Copied once per file: all its images draw on the same amount, and a new budget counts from the
  // next file on.
  s->pixels_left = pixel_budget.load();
  for (;;) {
    gif_block* block = gif_block_new();
    if (!block) return 0;
    const int32_t refused = gif_block_read(s, block);
    const int32_t intro = block->introducer;
    // The trailer, 59, ends the loop here, as does any unknown byte, which carries no length to
    // step over it by.
    if (intro != 44 && intro != 33) {
      gif_block_free(block);
      return 0;
    }
    // The stream already stands past a refused block, so reading goes on. The continue also passes
    // the first_only test, so that mode stops at the first image actually kept.
    if (refused || gif_file_append(file, block) != 0) {
      gif_block_free(block);
      continue;
    }
    if (first_only && intro == 44) return 0;
  }
}
}  // namespace

int32_t gif_read_stream(gif_stream* s, gif_file* file) { return read_stream(s, file, false); }

// Extensions ahead of that image are kept too.
int32_t gif_read_stream_first(gif_stream* s, gif_file* file) {
  return read_stream(s, file, true);
}

// The 13 bytes are 6 of signature and 7 of screen: two each for width and height, then packed,
// background and aspect. The caller frees the result with gif_file_free.
gif_file* gif_load_mem(const uint8_t* data, int64_t size) {
  // The signature and the logical screen descriptor at least: without them there is no
  // screen to read, only zeros past the end.
  if (!data || size < 13) {
    log_msg("gif: no logical screen descriptor (%lld bytes)", static_cast<long long>(data ? size : 0));
    return nullptr;
  }
  gif_file* file = gif_file_new();
  if (!file) return nullptr;
  gif_stream s;
  s.data = data;
  s.size = data ? size : 0;
  if (gif_read_stream(&s, file) != 0) {
    gif_file_free(file);
    return nullptr;
  }
  return file;
}

gif_file* gif_load(const char* path) {
  if (!path) return nullptr;
  std::string bytes;
  if (!file_read_disk(path, 0, file_max_picture, &bytes)) return nullptr;
  return gif_load_mem(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int64_t>(bytes.size()));
}

// ---- writer ----

namespace {
// The descriptors store bits - 1 in three bits, so 1 .. 8 is all they can express.
int32_t clamp_bits(int32_t v) { return v < 1 ? 1 : (v > 8 ? 8 : v); }

// The table size a descriptor announces: its own bits, or, when those are unset, the smallest
// power of two holding the palette.
int32_t table_bits_for(int32_t table_bits, const gif_palette* pal) {
  if (table_bits > 0) return clamp_bits(table_bits);
  // A palette of 5 colours gives 3 bits, as 4 entries are too few and 8 suffice; an empty one
  // gives 1, the least a descriptor can say.
  int32_t bits = 1;
  const int32_t count = pal ? pal->count : 0;
  while (bits < 8 && (1 << bits) < count) ++bits;
  return bits;
}

// Exactly 2^bits entries, as the descriptor says: missing ones black, extra ones dropped.
void write_table(gif_stream* s, const gif_palette* pal, int32_t bits) {
  // Callers pass bits from table_bits_for, so at most 256 entries, which fit raw.
  const int32_t n = 1 << bits;
  uint8_t raw[768] = {};
  const int32_t have = pal && pal->entries ? (pal->count < n ? pal->count : n) : 0;
  for (int32_t i = 0; i < have; ++i) {
    raw[i * 3] = pal->entries[i].red;
    raw[i * 3 + 1] = pal->entries[i].green;
    raw[i * 3 + 2] = pal->entries[i].blue;
  }
  gif_write_bytes(s, raw, n * 3);
}

// Low byte first, as GIF stores its numbers: 300 goes out as 44, 1.
void write_u16(gif_stream* s, int32_t v) {
  gif_write_byte(s, v & 0xFF);
  gif_write_byte(s, (v >> 8) & 0xFF);
}

bool fits_u16(int32_t v) { return v >= 0 && v <= 65535; }
}  // namespace

// Writes just the entries held, without filling up to a power of two as write_table does for the
// descriptors.
void gif_write_palette(gif_stream* s, const gif_palette* pal) {
  for (int32_t i = 0; i < pal->count; ++i) {
    gif_write_byte(s, pal->entries[i].red);
    gif_write_byte(s, pal->entries[i].green);
    gif_write_byte(s, pal->entries[i].blue);
  }
}

void gif_write_screen(gif_stream* s, const gif_screen* screen) {
  write_u16(s, screen->width);
  write_u16(s, screen->height);
  const int32_t bits = table_bits_for(screen->table_bits, screen->palette);
  int32_t packed = screen->has_table ? 128 : 0;
  // A resolution of 8 is stored as 7, shifted to 112; an unset 0 is raised to 1 and stored as 0.
  packed |= (clamp_bits(screen->colour_resolution) - 1) << 4;
  if (screen->sorted) packed |= 8;
  // Bits 0-2 are stored even without a table, as read.
  if (screen->has_table || screen->table_bits > 0) packed |= bits - 1;
  gif_write_byte(s, packed);
  gif_write_byte(s, screen->background);
  gif_write_byte(s, screen->aspect);
  // The same bits as in the packed byte: a table of another length would put every later block out
  // of step.
  if (screen->has_table) write_table(s, screen->palette, bits);
}

void gif_write_extension(gif_stream* s, const gif_extension* ext) {
  gif_write_byte(s, ext->label);
  for (int32_t i = 0; i < ext->count; ++i) {
    const gif_subblock* sb = ext->data[i];
    if (!sb || sb->length <= 0 || !sb->bytes) continue;  // a zero length would end the block
    // Longer data goes out as several sub-blocks of at most 255 bytes.
    for (int32_t at = 0; at < sb->length; at += 255) {
      // 600 bytes go out as pieces of 255, 255 and 90.
      const int32_t n = sb->length - at < 255 ? sb->length - at : 255;
      gif_write_byte(s, n);
      gif_write_bytes(s, sb->bytes + at, n);
    }
  }
  // Ends the chain, and is needed even when no sub-block was written.
  gif_write_byte(s, 0);
}

int32_t gif_write_image(gif_stream* s, const gif_image* image, int32_t fallback_bits) {
  if (!fits_u16(image->left) || !fits_u16(image->top) || !fits_u16(image->width) ||
      !fits_u16(image->height))
    return -1;
  write_u16(s, image->left);
  write_u16(s, image->top);
  // An image without rows is announced as 0 x 0, whatever its fields say, so the header promises
  // no pixels that aren't there.
  const bool pixels = image->rows != nullptr;
  write_u16(s, pixels ? image->width : 0);
  write_u16(s, pixels ? image->height : 0);
  const int32_t bits = table_bits_for(image->table_bits, image->palette);
  int32_t packed = 0;
  if (image->has_table) packed |= 128 | (bits - 1);
  if (image->interlaced) packed |= 64;
  if (image->sorted) packed |= 32;
  // The reverse of the reader's shift: 2 becomes 16, and the mask keeps larger values out of the
  // flag bits.
  packed |= (image->reserved * 8) & 24;
  gif_write_byte(s, packed);
  if (image->has_table) write_table(s, image->palette, bits);
  return gif_lzw_encode_image(s, image, fallback_bits);
}

int32_t gif_write_block(gif_stream* s, const gif_block* block, int32_t fallback_bits) {
  // The introducer follows the content, so a block can never announce what it doesn't hold.
  if (block->image) {
    gif_write_byte(s, 44);
    if (gif_write_image(s, block->image, fallback_bits) != 0) return -1;
  }
  if (block->extension) {
    gif_write_byte(s, 33);
    gif_write_extension(s, block->extension);
  }
  return 0;
}

// On -1 the output may stop inside a block and is no usable GIF; gif_save then gives up before it
// opens a file.
int32_t gif_write_stream(gif_stream* s, const gif_file* file) {
  const gif_screen* screen = file->screen;
  if (!screen || !fits_u16(screen->width) || !fits_u16(screen->height)) return -1;
  // Always six bytes: a shorter signature (a zero among them) would shift the whole file.
  const char* sig = strnlen(file->signature, 6) == 6 ? file->signature : "GIF87a";
  gif_write_bytes(s, reinterpret_cast<const uint8_t*>(sig), 6);
  gif_write_screen(s, screen);
  // Images without a local table index the global one; with neither, 8-bit codes.
  const int32_t fallback = screen->has_table ? table_bits_for(screen->table_bits, screen->palette) : 8;
  for (int32_t i = 0; i < file->block_count; ++i)
    if (file->blocks[i] && gif_write_block(s, file->blocks[i], fallback) != 0) return -1;
  gif_write_byte(s, 59);
  return 0;
}

int32_t gif_save_mem(const gif_file* file, std::vector<uint8_t>* out) {
  out->clear();
  // A null file is an empty result, not an error.
  if (!file) return 0;
  gif_stream s;
  s.out = out;
  return gif_write_stream(&s, file);
}

namespace {
// Keeps two saves of one process from sharing a temporary name when their clock parts are equal.
std::atomic<uint32_t> temp_counter{0};

int32_t save_failed(const char* path) {
  log_fmt("error saving %s", path);
  return 1;
}
}  // namespace

int32_t gif_save(const char* path, const gif_file* file) {
  if (!path || !*path) return save_failed("");
  std::vector<uint8_t> bytes;
  if (gif_save_mem(file, &bytes) != 0) return save_failed(path);
  // Written beside the target and renamed over it, so a failed save leaves no short file.
  const std::string temp = std::string(path) + ".tmp" +
                           std::to_string(plat_perf_counter() % 1000000007u) + "_" +
                           std::to_string(temp_counter.fetch_add(1));
  const int fd = plat_open_write_trunc(temp.c_str());
  if (fd < 0) return save_failed(path);
  const int64_t n = static_cast<int64_t>(bytes.size());
  // A short write counts as a failure.
  bool ok = n == 0 || plat_write(fd, bytes.data(), n) == n;
  // Closed whether or not the write worked, and before the rename, because an error in writing may
  // show only at the close.
  if (plat_close(fd) != 0) ok = false;
  if (ok) ok = std::rename(temp.c_str(), path) == 0;
  if (!ok) {
    // Whichever step failed, the temporary file goes and the target keeps its earlier content.
    plat_unlink(temp.c_str());
    return save_failed(path);
  }
  return 0;
}
