/*
 * Writes one OSC packet into a buffer the caller owns: either a single message or a bundle with
 * messages and further bundles inside. The calls go osc_packet_init, then any bundle, then an
 * address and its arguments, and at last osc_finish_packet, which gives the length to send. The
 * size of an element is unknown while it is being written, so its size word is reserved first and
 * filled in when the next element starts or the packet is finished. When an address comes with
 * type tags, a cursor walks over them and each argument is checked against its tag. Errors come
 * back as codes, with a text in osc_error_text.
 */
#include <cstddef>
#include <cstring>

#include "control/osc_packet.h"

// One text for all packets. No step here clears it on success, so it only means something right
// after a call has reported an error.
const char* osc_error_text = nullptr;

namespace {
int32_t fail(int32_t code, const char* text) {
  osc_error_text = text;
  return code;
}

int32_t no_room() { return fail(1, "buffer overflow"); }

// Signed, so that it compares with the padded lengths without conversion.
ptrdiff_t free_room(const osc_packet_buf* p) { return p->buffer + p->size - p->write_pos; }

// Characters, a zero byte, zero bytes up to a multiple of 4.
ptrdiff_t padded_length(size_t len) { return static_cast<ptrdiff_t>((len + 4) & ~size_t{3}); }

// OSC numbers are big-endian; shifting gives that order on any host.
void put_be32(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v >> 24);
  at[1] = static_cast<uint8_t>(v >> 16);
  at[2] = static_cast<uint8_t>(v >> 8);
  at[3] = static_cast<uint8_t>(v);
}

// The caller has checked the room. The padded length must come from padded_length, which is at
// least one more than the text: "abc" takes 4 bytes, "/abc" takes 8. A smaller one would make the
// memset count wrap.
void put_padded(osc_packet_buf* p, const char* text, ptrdiff_t padded) {
  const size_t len = std::strlen(text);
  std::memcpy(p->write_pos, text, len);
  std::memset(p->write_pos + len, 0, static_cast<size_t>(padded) - len);
  p->write_pos += padded;
}

// The size leaves out the word's own 4 bytes: with the word at offset 16 and writing now at 40, it
// is 20.
void fill_size_word(osc_packet_buf* p, uint8_t* word) {
  put_be32(word, static_cast<uint32_t>(p->write_pos - word - 4));
}

// Without type tags any argument passes. With them the cursor points into the tag string in the
// packet itself, whose zero byte marks that no argument is left.
int32_t check_type(osc_packet_buf* p, char c) {
  if (!p->type_pos) return 0;
  if (*p->type_pos != static_cast<uint8_t>(c)) {
    if (*p->type_pos == 0)
      return fail(9, "According to the type tag I didn't expect any more arguments.");
    return fail(9, "According to the type tag I expected an argument of a different type.");
  }
  ++p->type_pos;
  return 0;
}

int32_t check_message_end(osc_packet_buf* p) {
  if (!p->type_pos) return 0;
  if (*p->type_pos != 0) return fail(9, "According to the type tag I expected more arguments.");
  // The message's tags are complete. Stepping past their zero byte instead would leave the
  // pointer on padding or argument bytes (or past the buffer) when the caller's step then fails.
  p->type_pos = nullptr;
  return 0;
}

// Steps shared by both address operations once the state and the type tags are checked.
int32_t begin_message(osc_packet_buf* p, const char* address) {
  const ptrdiff_t padded = padded_length(std::strlen(address));
  if (p->state == OSC_PKT_EMPTY) {
    if (free_room(p) < padded) return no_room();
    p->state = OSC_PKT_SINGLE;
  } else {
    // The 4 extra bytes are the size word that each element of a bundle carries; a message alone
    // in its packet has none.
    if (free_room(p) < padded + 4) return no_room();
    // The previous message ends here. Its size has to be filled in before msg_size_word is pointed
    // at the new one.
    if (p->state == OSC_PKT_ELEMENT) fill_size_word(p, p->msg_size_word);
    p->msg_size_word = p->write_pos;
    // Filler until fill_size_word puts the real size here.
    std::memset(p->write_pos, 0xBB, 4);
    p->write_pos += 4;
    p->state = OSC_PKT_ELEMENT;
  }
  put_padded(p, address, padded);
  p->type_pos = nullptr;
  p->first_untyped_arg = 1;
  return 0;
}
}  // namespace

// Keeps the pointer without taking ownership, so the buffer must outlive the packet. A negative
// size counts as 0, and the first write then reports no room.
void osc_packet_init(osc_packet_buf* p, uint8_t* buffer, int32_t size) {
  std::memset(p, 0, sizeof *p);
  p->buffer = buffer;
  p->size = size < 0 ? 0 : size;
  p->write_pos = buffer;
  p->state = OSC_PKT_EMPTY;
}

// Bundles have no closing step: one opened later lies inside the one before it. The outermost has
// depth 1 and no size word, as the packet's length covers it.
int32_t osc_open_bundle(osc_packet_buf* p, uint32_t time_seconds, uint32_t time_fraction) {
  if (p->state == OSC_PKT_SINGLE) return fail(3, "Can't open a bundle in a one-message packet");
  if (p->state == OSC_PKT_FINISHED) return fail(4, "This packet is finished; can't open a new bundle");
  if (++p->bundle_depth >= MAX_BUNDLE_NESTING) return fail(2, "bundles nested too deeply");
  if (const int32_t e = check_message_end(p)) return e;
  if (p->state == OSC_PKT_ELEMENT) fill_size_word(p, p->msg_size_word);
  if (p->state == OSC_PKT_EMPTY) {
    if (free_room(p) < 16) return no_room();
  } else {
    // 4 bytes of size word and the 16-byte header: "#bundle" with its zero byte, then the two
    // halves of the time tag.
    if (free_room(p) < 20) return no_room();
    std::memset(p->write_pos, 0xAA, 4);
    p->bundle_size_words[p->bundle_depth] = p->write_pos;
    p->write_pos += 4;
  }
  std::memcpy(p->write_pos, "#bundle", 8);
  put_be32(p->write_pos + 8, time_seconds);
  put_be32(p->write_pos + 12, time_fraction);
  p->write_pos += 16;
  p->state = OSC_PKT_BUNDLE;
  p->first_untyped_arg = 0;
  p->type_pos = nullptr;
  return 0;
}

int32_t osc_write_address(osc_packet_buf* p, const char* address) {
  if (p->state == OSC_PKT_SINGLE)
    return fail(7, "This packet is not a bundle, so you can't write another address");
  if (p->state == OSC_PKT_FINISHED)
    return fail(8, "This packet is finished; can't write another address");
  if (const int32_t e = check_message_end(p)) return e;
  return begin_message(p, address);
}

int32_t osc_write_address_types(osc_packet_buf* p, const char* address, const char* types) {
  if (const int32_t e = check_message_end(p)) return e;
  if (p->state == OSC_PKT_SINGLE)
    return fail(7, "This packet is not a bundle, so you can't write another address");
  if (p->state == OSC_PKT_FINISHED)
    return fail(8, "This packet is finished; can't write another address");
  if (const int32_t e = begin_message(p, address)) return e;
  const ptrdiff_t padded = padded_length(std::strlen(types));
  if (free_room(p) < padded) return no_room();
  // Set before put_padded moves the write position. The 1 skips the leading comma, so for ",sf"
  // the first argument is checked against 's'.
  p->type_pos = p->write_pos + 1;
  put_padded(p, types, padded);
  p->first_untyped_arg = 0;
  return 0;
}

int32_t osc_write_floats(osc_packet_buf* p, int32_t count, const float* values) {
  // A count of nothing writes nothing: a first string after it is still the first argument.
  if (count <= 0) return 0;
  // count against free / 4: 4 x count would wrap for a huge count.
  if (count > free_room(p) / 4) return no_room();
  for (int32_t k = 0; k < count; ++k) {
    // Checked value by value, so when a tag does not fit, the floats before it are already in the
    // packet.
    if (const int32_t e = check_type(p, 'f')) return e;
    uint32_t bits;
    // Copies the bit pattern, with no numeric conversion: 1.0f goes out as 3F 80 00 00.
    std::memcpy(&bits, &values[k], sizeof bits);
    put_be32(p->write_pos, bits);
    p->write_pos += 4;
  }
  p->first_untyped_arg = 0;
  return 0;
}

int32_t osc_write_string(osc_packet_buf* p, const char* text) {
  if (const int32_t e = check_type(p, 's')) return e;
  const size_t len = std::strlen(text);
  const ptrdiff_t padded = padded_length(len);
  if (p->first_untyped_arg && text[0] == ',') {
    // An escaping ',' so that the text cannot be read as a type tag string.
    if (free_room(p) < padded + 4) return no_room();
    // The comma can push the text into another group of 4, which the check above allows for: 3
    // characters need 4 bytes plain but 8 escaped, while 2 need 4 either way.
    const ptrdiff_t escaped = padded_length(len + 1);
    *p->write_pos = ',';
    std::memcpy(p->write_pos + 1, text, len);
    std::memset(p->write_pos + 1 + len, 0, static_cast<size_t>(escaped) - len - 1);
    p->write_pos += escaped;
  } else {
    if (free_room(p) < padded) return no_room();
    put_padded(p, text, padded);
  }
  p->first_untyped_arg = 0;
  return 0;
}

// Returns the packet's length, or the error code made negative so that the two cannot be confused.
// Calling it again on a finished packet gives the same length.
int32_t osc_finish_packet(osc_packet_buf* p) {
  if (p->state == OSC_PKT_FINISHED) return static_cast<int32_t>(p->write_pos - p->buffer);
  if (const int32_t e = check_message_end(p)) return -e;
  if (p->state == OSC_PKT_ELEMENT) fill_size_word(p, p->msg_size_word);
  // Depths 2.. hold a size word; a nested bundle holds everything written after it.
  const int32_t deepest = p->bundle_depth < MAX_BUNDLE_NESTING ? p->bundle_depth : MAX_BUNDLE_NESTING - 1;
  // osc_open_bundle raises the depth before its later checks, so a depth whose opening failed may
  // have no size word; the null test skips it.
  for (int32_t d = deepest; d >= 2; --d)
    if (p->bundle_size_words[d]) fill_size_word(p, p->bundle_size_words[d]);
  p->state = OSC_PKT_FINISHED;
  p->type_pos = nullptr;
  return static_cast<int32_t>(p->write_pos - p->buffer);
}
