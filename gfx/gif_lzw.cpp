/*
 * Turns rows of colour indices into GIF image data and back, over a gif_stream that reads from
 * memory or appends to a vector. Encoding starts in gif_lzw_encode_image, which picks the code
 * size, feeds the rows to gif_lzw_encode and then writes the last string, the end code and the
 * flush. Decoding needs gif_lzw_decode_begin first, then gif_lzw_decode row by row;
 * gif_lzw_skip_rest moves on to the end of the data. Strings run across row ends, so one
 * gif_lzw_state must serve all rows of an image, in file order.
 */
#include "gfx/gif_lzw.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/log.h"
#include "gfx/gif.h"

int32_t gif_read_byte(gif_stream* s) {
  if (s->pos >= s->size) return 0;
  return s->data[s->pos++];
}

int32_t gif_read_bytes(gif_stream* s, uint8_t* dst, int32_t n) {
  int64_t avail = s->size - s->pos;
  if (avail < 0) avail = 0;
  const int32_t got = n < avail ? n : static_cast<int32_t>(avail);
  if (got > 0) std::memcpy(dst, s->data + s->pos, static_cast<size_t>(got));
  s->pos += got;
  return got;
}

int32_t gif_read_u16(gif_stream* s) {
  // A lone last byte is used up as well, so later reads also find the end of the data.
  if (s->size - s->pos < 2) {
    s->pos = s->size;
    return 0;
  }
  const int32_t v = s->data[s->pos] | (s->data[s->pos + 1] << 8);
  s->pos += 2;
  return v;
}

void gif_write_byte(gif_stream* s, int32_t b) { s->out->push_back(static_cast<uint8_t>(b)); }

void gif_write_bytes(gif_stream* s, const uint8_t* src, int32_t n) {
  if (n > 0) s->out->insert(s->out->end(), src, src + n);
}

// ---- encoder ----

namespace {
// A full sub-block goes out only when one more byte arrives, so the stream never holds an
// empty sub-block before its terminator.
inline void put_byte(gif_stream* s, gif_lzw_state* st, uint32_t b) {
  if (st->finished) return;
  if (st->block_len == 255) {
    gif_write_byte(s, 255);
    gif_write_bytes(s, st->block, 255);
    st->block_len = 0;
  }
  st->block[st->block_len++] = static_cast<uint8_t>(b);
}

void clear_hash(gif_lzw_state* st) { std::memset(st->hash, 0xFF, sizeof st->hash); }

struct state_free {
  void operator()(gif_lzw_state* p) const { std::free(p); }
};
}  // namespace

void gif_lzw_write_code(gif_stream* s, gif_lzw_state* st, int32_t code) {
  if (code == GIF_LZW_FLUSH) {
    while (st->bit_count > 0) {
      put_byte(s, st, st->bit_buffer & 0xFF);
      st->bit_buffer >>= 8;
      st->bit_count -= 8;
    }
    // The loop rounds up to whole bytes and can leave a negative count: 3 waiting bits go out as
    // one byte padded with zeros and leave -5.
    st->bit_count = 0;
    st->bit_buffer = 0;
    if (!st->finished) {
      if (st->block_len > 0) {
        gif_write_byte(s, st->block_len);
        gif_write_bytes(s, st->block, st->block_len);
        st->block_len = 0;
      }
      gif_write_byte(s, 0);
      st->finished = 1;
    }
  } else {
    // At most 7 bits wait here from earlier codes, so with a 12-bit code the buffer holds 19 bits
    // at the most.
    st->bit_buffer |= static_cast<uint32_t>(code) << st->bit_count;
    st->bit_count += st->code_width;
    while (st->bit_count >= 8) {
      put_byte(s, st, st->bit_buffer & 0xFF);
      st->bit_buffer >>= 8;
      st->bit_count -= 8;
    }
  }
  // The code that goes out while next_code equals the limit still uses the old width.
  if (st->next_code >= st->code_limit && code <= 4095 && st->code_width < 12) {
    // With a minimum size of 2 the first free code is 6 and the limit 8. Two codes after the clear
    // bring next_code to 8, the third still goes out in 3 bits, and the fourth takes 4.
    // gif_lzw_read_code widens at the same point, so the two must change together.
    st->code_width += 1;
    st->code_limit = 1 << st->code_width;
  }
}

void gif_lzw_encode_begin(gif_stream* s, gif_lzw_state* st, int32_t bits) {
  st->min_code_size = bits < 2 ? 2 : (bits > 8 ? 8 : bits);
  st->clear_code = 1 << st->min_code_size;
  st->end_code = st->clear_code + 1;
  st->next_code = st->clear_code + 2;
  st->code_width = st->min_code_size + 1;
  st->code_limit = 1 << st->code_width;
  st->prefix_code = GIF_LZW_NO_PREFIX;
  st->bit_count = 0;
  st->bit_buffer = 0;
  st->finished = 0;
  st->block_len = 0;
  // The code-size byte stands before the sub-blocks, so it bypasses put_byte. The clear code must
  // come after the fields above are set, since the writer uses the width and bit buffer.
  gif_write_byte(s, st->min_code_size);
  clear_hash(st);
  gif_lzw_write_code(s, st, st->clear_code);
}

void gif_lzw_encode(gif_stream* s, gif_lzw_state* st, const uint8_t* bytes, int32_t count) {
  int32_t i = 0;
  uint32_t prefix = static_cast<uint32_t>(st->prefix_code);
  if (st->prefix_code == GIF_LZW_NO_PREFIX) {
    if (count <= 0) return;
    prefix = bytes[0];
    i = 1;
  }
  uint32_t* hash = st->hash;
  for (; i < count; ++i) {
    const uint32_t c = bytes[i];
    // The prefix is below 4096, so the key fits in 20 bits and leaves 12 for the code in a 32-bit
    // entry.
    const uint32_t key = (prefix << 8) + c;
    uint32_t slot = ((key >> 12) ^ key) & 8191;
    bool hit = false;
    // Linear probing ends at a match or an empty slot. An empty one is always there: fewer than
    // 4096 codes are entered in 8192 slots before the table is cleared.
    for (;;) {
      const uint32_t v = hash[slot];
      if (v == 0xFFFFFFFFu) break;
      if ((v >> 12) == key) {
        prefix = v & 4095;
        hit = true;
        break;
      }
      slot = (slot + 1) & 8191;
    }
    if (hit) continue;
    gif_lzw_write_code(s, st, static_cast<int32_t>(prefix));
    prefix = c;
    if (st->next_code < 4095) {
      // The slot is the empty one where the search stopped. Codes stored here reach 4094 at most,
      // so no entry can equal the all-ones mark of an empty slot.
      hash[slot] = (key << 12) | static_cast<uint32_t>(st->next_code);
      st->next_code += 1;
    } else {
      // The clear code still goes out at the old width; only then do the width and the dictionary
      // start afresh, as they do in the decoder after reading it.
      gif_lzw_write_code(s, st, st->clear_code);
      st->next_code = st->end_code + 1;
      st->code_width = st->min_code_size + 1;
      st->code_limit = 1 << st->code_width;
      clear_hash(st);
    }
  }
  // The unfinished string is kept, not written, so the next row can extend it.
  st->prefix_code = static_cast<int32_t>(prefix);
}

int32_t gif_lzw_encode_image(gif_stream* s, const gif_image* image, int32_t fallback_bits) {
  std::unique_ptr<gif_lzw_state, state_free> st(
      static_cast<gif_lzw_state*>(std::calloc(1, sizeof(gif_lzw_state))));
  if (!st) return -1;
  const bool has_pixels = image->rows && image->width > 0 && image->height > 0;
  // Codes must cover every index present, whatever table the image names: a literal at or
  // above the clear code would corrupt the stream.
  int32_t bits = image->has_table && image->table_bits > 0 ? image->table_bits : fallback_bits;
  if (has_pixels) {
    // The largest index can raise the size: with 2 bits and a top index of 9, the loop below stops
    // at 4 bits, since 16 is the first power above 9.
    uint8_t top = 0;
    for (int32_t y = 0; y < image->height; ++y) {
      const uint8_t* row = image->rows[y];
      for (int32_t x = 0; x < image->width; ++x) top = row[x] > top ? row[x] : top;
    }
    while (bits < 8 && (1 << bits) <= top) ++bits;
  }
  gif_lzw_encode_begin(s, st.get(), bits);
  if (has_pixels)
    gif_for_each_row(image->height, image->interlaced, [&](int32_t y) {
      gif_lzw_encode(s, st.get(), image->rows[y], image->width);
    });
  // An image without pixels is just clear, end.
  if (st->prefix_code != GIF_LZW_NO_PREFIX) gif_lzw_write_code(s, st.get(), st->prefix_code);
  gif_lzw_write_code(s, st.get(), st->end_code);
  gif_lzw_write_code(s, st.get(), GIF_LZW_FLUSH);
  return 0;
}

// ---- decoder ----

int32_t gif_lzw_decode_begin(gif_stream* s, gif_lzw_state* st) {
  const int32_t size = gif_read_byte(s);
  st->prev_code = GIF_LZW_NO_CODE;
  st->pending = 0;
  st->bit_count = 0;
  st->bit_buffer = 0;
  st->finished = 0;
  st->block_pos = 0;
  st->block_len = 0;
  st->block[0] = 0;
  // Code size 11 already starts with 12-bit codes, the widest there are. The sub-block fields are
  // reset before this return so that gif_lzw_skip_rest can still run.
  if (size > GIF_LZW_MAX_CODE_SIZE) {
    log_msg("gif code size error %d", size);
    st->min_code_size = size;
    return -1;
  }
  st->min_code_size = size;
  st->clear_code = 1 << size;
  st->end_code = st->clear_code + 1;
  st->next_code = st->clear_code + 2;
  st->code_width = size + 1;
  st->code_limit = 1 << st->code_width;
  for (int32_t& p : st->prefix) p = GIF_LZW_NO_CODE;
  return 0;
}

namespace {
inline uint32_t fetch_byte(gif_stream* s, gif_lzw_state* st) {
  if (st->finished) return 0;
  if (st->block_pos >= st->block_len) {
    const int32_t len = gif_read_byte(s);
    st->block_len = len;
    st->block_pos = 0;
    // The end of the data also reads as 0, so a file cut short finishes here like one with a
    // proper terminator.
    if (len == 0) {
      st->finished = 1;
      return 0;
    }
    const int32_t got = gif_read_bytes(s, st->block, len);
    // Zeros replace what an earlier sub-block left in the part that did not arrive.
    if (got < len) std::memset(st->block + got, 0, static_cast<size_t>(len - got));
    st->block_pos = 1;
    return st->block[0];
  }
  return st->block[st->block_pos++];
}

// First byte of a code's string: follow the prefix links down to a literal. -1 when a link
// is undefined or the chain does not end.
inline int32_t first_byte(const gif_lzw_state* st, int32_t c) {
  for (int32_t steps = 0; c > st->clear_code; ++steps) {
    // The table has 4096 entries, so a longer walk must be going round in a loop.
    if (steps >= 4096) return -1;
    c = st->prefix[c];
    // GIF_LZW_NO_CODE lies above 4095 and must be caught before it is used as an index.
    if (c > 4095) return -1;
  }
  return c;
}
}  // namespace

int32_t gif_lzw_read_code(gif_stream* s, gif_lzw_state* st) {
  while (st->bit_count < st->code_width) {
    st->bit_buffer |= fetch_byte(s, st) << st->bit_count;
    st->bit_count += 8;
  }
  const int32_t code = static_cast<int32_t>(st->bit_buffer & ((1u << st->code_width) - 1));
  st->bit_buffer >>= st->code_width;
  st->bit_count -= st->code_width;
  // This counts codes read, not entries made, so the entry a code completes is next_code - 2. With
  // a minimum size of 2, the first code after a clear gives 7 and adds nothing; the second gives 8
  // and defines entry 6.
  st->next_code += 1;
  if (st->next_code > st->code_limit && st->code_width < 12) {
    st->code_width += 1;
    st->code_limit <<= 1;
  }
  return code;
}

void gif_lzw_decode(gif_stream* s, gif_lzw_state* st, uint8_t* out, int32_t count) {
  int32_t i = 0;
  uint8_t* stack = st->stack;
  // Strings are stacked last byte first. What did not fit in the previous row comes off the stack
  // before a new code is read.
  int32_t pending = st->pending;
  while (pending > 0 && i < count) out[i++] = stack[--pending];
  while (i < count) {
    // Past the end of the data only zero bits remain: every further code is the literal 0,
    // which the fresh rows already hold.
    if (st->finished && st->bit_buffer == 0 && pending == 0) break;
    const int32_t code = gif_lzw_read_code(s, st);
    if (code == st->end_code) {
      if (i == count - 1) ++i;
      break;  // anywhere else the row ends early
    }
    if (code == st->clear_code) {
      for (int32_t& p : st->prefix) p = GIF_LZW_NO_CODE;
      st->code_width = st->min_code_size + 1;
      st->code_limit = 1 << st->code_width;
      st->next_code = st->clear_code + 2;
      st->prev_code = GIF_LZW_NO_CODE;
      continue;
    }
    int32_t first;
    if (code < st->clear_code) {
      first = code;
      out[i++] = static_cast<uint8_t>(code);
    } else {
      int32_t c = code;
      if (st->prefix[code] == GIF_LZW_NO_CODE) {
        // Only the entry this very code defines may be undefined: previous string plus its
        // own first byte.
        if (code != st->next_code - 2 || st->prev_code == GIF_LZW_NO_CODE) break;
        // The encoder may use a string right after entering it. Indices 1 1 1 are coded as 1, 6:
        // when 6 arrives it is still undefined, so it becomes the previous string 1 plus that
        // string's first byte, giving 1 1. The byte is pushed first because it must come out last.
        const int32_t f = first_byte(st, st->prev_code);
        if (f < 0) break;
        stack[pending++] = static_cast<uint8_t>(f);
        st->suffix[code] = static_cast<uint8_t>(f);
        c = st->prev_code;
      }
      int32_t steps = 0;
      bool bad = false;
      while (c > st->clear_code) {
        // The stack is empty when a code is read, so the extra byte, up to 4093 suffixes and the
        // final literal stay within its 4096 bytes.
        if (++steps >= 4094) {
          bad = true;
          break;
        }
        stack[pending++] = st->suffix[c];
        c = st->prefix[c];
        if (c > 4095) {
          bad = true;
          break;
        }
      }
      if (bad) {
        // A half-unwound string is dropped, or the next row would begin with its bytes.
        pending = 0;
        break;
      }
      stack[pending++] = static_cast<uint8_t>(c);
      first = c;
      while (pending > 0 && i < count) out[i++] = stack[--pending];
    }
    // A full table takes no new entries until the next clear code (a deferred clear).
    const int32_t index = st->next_code - 2;
    // The first code after a clear has no predecessor and makes no entry. Later ones store the
    // previous string extended by the first byte of the current one.
    if (st->prev_code != GIF_LZW_NO_CODE && index <= 4095) {
      st->prefix[index] = st->prev_code;
      st->suffix[index] = static_cast<uint8_t>(first);
    }
    st->prev_code = code;
  }
  st->pending = pending;
}

void gif_lzw_skip_rest(gif_stream* s, gif_lzw_state* st) {
  while (!st->finished) {
    // The bytes of the current sub-block have already been taken from the stream, so the next one
    // is a length. Bit buffer and tables are not touched.
    const int32_t len = gif_read_byte(s);
    if (len == 0) {
      st->finished = 1;
      break;
    }
    gif_read_bytes(s, st->block, len);
  }
}
