// Open Sound Control packets: a parser that reads a message or a bundle into a result record
// (arguments by their type tags, or guessed word by word when untagged) and a builder that
// writes messages and nested bundles into a caller's buffer. Big-endian throughout; every
// field starts on a multiple of 4 bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// ---- Parser ----

enum osc_arg_kind : int32_t {
  OSC_ARG_NIL = 1,
  OSC_ARG_BOOL = 2,
  OSC_ARG_INT32 = 3,
  OSC_ARG_FLOAT32 = 4,
  OSC_ARG_FLOAT64 = 5,  // the 8 bytes are not decoded: value 0
  OSC_ARG_INT64 = 6,    // likewise
  OSC_ARG_INFINITUM = 7,
};

struct osc_arg {
  int32_t kind;
  union {
    uint8_t b;
    int32_t i;
    float f;
    int64_t wide;  // the 64-bit kinds: 0
  } value;
};

// The parser never clears the record: a bundle's messages, and a second packet, add to it.
struct osc_parse_result {
  std::string address;  // of the last message read
  int32_t arg_count = 0;
  std::vector<osc_arg> args;
};

// Bundles nested deeper than this are dropped (each level is one more recursive call).
constexpr int osc_parse_max_depth = 32;

// Parses one whole packet (one datagram). Failures go to osc_parser_print and drop the
// message, the bundle element or the rest of the packet.
void osc_parse_packet(const uint8_t* packet, int32_t size, osc_parse_result* result);
// Arguments by the type tag string at `data` (its ','), `size` bytes to the message's end.
void osc_parse_tagged_args(const uint8_t* data, int32_t size, osc_parse_result* result);
// Untagged argument words: integers, floats and strings guessed by their values.
void osc_parse_guessed_args(const uint8_t* data, int32_t size, bool skip_comma,
                            osc_parse_result* result);
// The first byte after the string's zero padding, or null when the string is not well formed.
const uint8_t* osc_data_after_string(const uint8_t* string, const uint8_t* end);
// Printable characters, then zero bytes up to the 4-byte boundary, all before end.
bool osc_is_nice_string(const uint8_t* string, const uint8_t* end);

// The diagnostic print of the parser (printf style); discards unless a sink is set.
using osc_print_fn = void (*)(const char* text);
extern osc_print_fn osc_parser_print_sink;
void osc_parser_print(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// ---- Builder ----

constexpr int MAX_BUNDLE_NESTING = 32;  // usable depths 1..31

enum osc_packet_state : int32_t {
  OSC_PKT_EMPTY = 0,
  OSC_PKT_SINGLE = 1,
  OSC_PKT_BUNDLE = 2,
  OSC_PKT_ELEMENT = 3,
  OSC_PKT_FINISHED = 4,
};

// One packet under construction in the caller's buffer. osc_packet_init sets it up.
struct osc_packet_buf {
  uint8_t* buffer;
  int32_t size;
  uint8_t* write_pos;
  int32_t state;
  uint8_t* msg_size_word;
  uint8_t* bundle_size_words[MAX_BUNDLE_NESTING];
  int32_t bundle_depth;
  uint8_t* type_pos;  // next tag of the current message's type tag string; null: untyped
  uint8_t first_untyped_arg;
};

// The text of the last failure; never cleared.
extern const char* osc_error_text;

void osc_packet_init(osc_packet_buf* p, uint8_t* buffer, int32_t size);
// Each returns 0 or an error code: 1 no room, 2 nesting, 3/4 no bundle here, 7/8 no address
// here, 9 the arguments disagree with the type tags.
int32_t osc_open_bundle(osc_packet_buf* p, uint32_t time_seconds, uint32_t time_fraction);
int32_t osc_write_address(osc_packet_buf* p, const char* address);
int32_t osc_write_address_types(osc_packet_buf* p, const char* address, const char* types);
int32_t osc_write_floats(osc_packet_buf* p, int32_t count, const float* values);
int32_t osc_write_string(osc_packet_buf* p, const char* text);
// Fills the size words still open (the current message's, then every nested bundle's) and
// finishes the packet; its length in bytes, or the error of an unfinished type tag string
// as a negative code.
int32_t osc_finish_packet(osc_packet_buf* p);
