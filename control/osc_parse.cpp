/*
 * Turns the bytes of one datagram into argument records. osc_parse_packet enters parse_packet at
 * depth 0, which calls itself for bundle elements; for a message it stores the address, steps over
 * the padding and picks the tagged or the guessing reader by the commas that follow. Both readers
 * add to the same record through append, so what was read before a failure stays in it. String
 * arguments are printed but leave no record.
 */
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "control/osc_packet.h"

osc_print_fn osc_parser_print_sink = nullptr;

// The sink receives a pointer into a local buffer, good only during the call. Longer output is cut
// to 511 characters.
void osc_parser_print(const char* fmt, ...) {
  if (!osc_parser_print_sink) return;
  char text[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  osc_parser_print_sink(text);
}

namespace {
int32_t read_be32(const uint8_t* p) {
  // Each byte is widened to unsigned before its shift: as a promoted int, a first byte of 0x80 or
  // more would be shifted into the sign.
  return static_cast<int32_t>(uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 |
                              uint32_t{p[3]});
}

float as_float(int32_t bits) {
  float f;
  // Copying the bytes reinterprets the bits without breaking the aliasing rules, as a pointer cast
  // would.
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

bool printable(uint8_t c) { return c >= 0x20 && c <= 0x7e; }

// The kind is stamped on a copy here, and arg_count moves together with args.
void append(osc_parse_result* r, int32_t kind, const osc_arg& a) {
  osc_arg v = a;
  v.kind = kind;
  r->args.push_back(v);
  ++r->arg_count;
}

// Value-initialising the record clears only the union's first member: every byte is set here.
osc_arg no_value() {
  osc_arg a{};
  a.value.wide = 0;
  return a;
}

osc_arg int_arg(int32_t i) {
  osc_arg a = no_value();
  a.value.i = i;
  return a;
}

osc_arg float_arg(float f) {
  osc_arg a = no_value();
  a.value.f = f;
  return a;
}

osc_arg bool_arg(bool b) {
  osc_arg a = no_value();
  a.value.b = b ? 1 : 0;
  return a;
}

// The string as text for a print: its characters up to the zero byte (nice strings only).
std::string text_of(const uint8_t* s, const uint8_t* end) {
  const uint8_t* z = s;
  while (z < end && *z) ++z;
  return std::string(reinterpret_cast<const char*>(s), static_cast<size_t>(z - s));
}

void parse_packet(const uint8_t* packet, int32_t n, osc_parse_result* result, int depth) {
  if (n < 0 || n % 4 != 0) {
    osc_parser_print("OSC_Parser->ParsePacket: packet size (%d) not a multiple of 4 bytes: dropping", n);
    return;
  }
  // The 8 bytes compared include the zero that ends the name, so a message called "#bundles" is
  // not taken for a bundle.
  if (n >= 8 && std::memcmp(packet, "#bundle", 8) == 0) {
    if (n < 16) {
      osc_parser_print("OSC_Parser->ParsePacket: Bundle message too small (%d bytes) for time tag", n);
      return;
    }
    // Each level is a call deeper; a packet of nested bundles could otherwise exhaust the stack.
    if (depth >= osc_parse_max_depth) {
      osc_parser_print("OSC_Parser->ParsePacket: Bundles nested deeper than %d: dropping", osc_parse_max_depth);
      return;
    }
    // Elements begin after the 8 name bytes and the 8 bytes of time tag, which are not read. Both
    // i and n stay multiples of 4, so i < n leaves a whole size word to read.
    int32_t i = 16;
    while (i < n) {
      const int32_t s = read_be32(packet + i);
      if (s % 4 != 0) {
        osc_parser_print("OSC_Parser->ParsePacket: Bad size count %d in bundle (not a multiple of 4)", s);
        return;
      }
      // The sum is made in 64 bits because a size near INT32_MAX would overflow 32. With n = 32
      // and i = 16, a size of 12 just fits (16 + 4 + 12 = 32) and 16 ends the bundle.
      if (s < 0 || int64_t{i} + 4 + s > n) {
        osc_parser_print("OSC_Parser->ParsePacket: Bad size count %d in bundle (only %d bytes left in entire bundle)",
                         s, n - i - 4);
        return;
      }
      // The element is parsed as a packet of its own, exactly s bytes long. A failure inside it
      // ends that element only; the loop goes on with the next.
      parse_packet(packet + i + 4, s, result, depth + 1);
      i += 4 + s;
    }
    return;
  }
  // A message.
  const uint8_t* end = packet + n;
  const uint8_t* z = packet;
  while (z < end && *z) ++z;
  // Stored before the string is checked, so a message dropped for a bad name has still replaced
  // the address.
  result->address.assign(reinterpret_cast<const char*>(packet), static_cast<size_t>(z - packet));
  const uint8_t* data = osc_data_after_string(packet, end);
  if (!data) {
    osc_parser_print("OSC_Parser->ParsePacket: Bad message name string, dropping entire message");
    return;
  }
  const int32_t m = static_cast<int32_t>(end - data);
  // An address alone is a complete message without arguments.
  if (m == 0) return;
  // A doubled comma marks an untagged message whose first string itself begins with a comma, so it
  // must not be read as type tags.
  if (data[0] == ',' && m > 1 && data[1] == ',') {
    osc_parse_guessed_args(data, m, true, result);
    return;
  }
  if (data[0] == ',') {
    osc_parse_tagged_args(data, m, result);
    return;
  }
  osc_parse_guessed_args(data, m, false, result);
}
}  // namespace

// The length counts the closing zero, then grows to a multiple of 4. "abc" gives 4 and no further
// padding; "/abc" gives 5, has bytes 5 to 7 checked for zero, and returns string + 8. The result
// may equal end, meaning nothing follows.
const uint8_t* osc_data_after_string(const uint8_t* string, const uint8_t* end) {
  if ((end - string) % 4 != 0 || end < string) {
    osc_parser_print("OSC_Parser->DataAfterAlignedString: Error, bad boundary");
    return nullptr;
  }
  const uint8_t* z = string;
  while (z < end && *z) ++z;
  if (z >= end) {
    osc_parser_print("OSC_Parser->DataAfterAlignedString: Error, unreasonably long string");
    return nullptr;
  }
  ptrdiff_t len = z - string + 1;
  while (len % 4 != 0) {
    if (string + len >= end) {
      osc_parser_print("OSC_Parser->DataAfterAlignedString: Error, unreasonably long string");
      return nullptr;
    }
    if (string[len] != 0) {
      osc_parser_print("OSC_Parser->DataAfterAlignedString: Error, incorrectly padded string.");
      return nullptr;
    }
    ++len;
  }
  return string + len;
}

// Same walk as osc_data_after_string, but it also demands printable characters and fails without a
// print except on a bad boundary, since the guessing reader uses it as a test.
bool osc_is_nice_string(const uint8_t* string, const uint8_t* end) {
  if ((end - string) % 4 != 0 || end < string) {
    osc_parser_print("OSC_Parser->IsNiceString: Internal error: IsNiceString: bad boundary");
    return false;
  }
  const uint8_t* p = string;
  while (p < end && *p) {
    if (!printable(*p)) return false;
    ++p;
  }
  if (p >= end) return false;
  ptrdiff_t len = p - string + 1;
  while (len % 4 != 0) {
    if (string + len >= end || string[len] != 0) return false;
    ++len;
  }
  return true;
}

void osc_parse_packet(const uint8_t* packet, int32_t size, osc_parse_result* result) {
  if (!result || (!packet && size != 0)) return;
  // Stands in for a null packet of size 0, so that the comparisons and pointer arithmetic below
  // work on a real address.
  static const uint8_t none[1] = {0};
  parse_packet(packet ? packet : none, size, result, 0);
}

void osc_parse_tagged_args(const uint8_t* data, int32_t size, osc_parse_result* result) {
  const uint8_t* end = data + size;
  // Without a readable tag string there are no types to follow, so the whole block, comma
  // included, is guessed instead.
  if (!osc_is_nice_string(data, end)) {
    osc_parse_guessed_args(data, size, false, result);
    return;
  }
  const uint8_t* pos = osc_data_after_string(data, end);
  if (!pos) return;  // a nice string always has its end; kept for safety
  // Every tag's bytes are checked against the message's end before they are read.
  auto room = [&](ptrdiff_t k) {
    // pos is captured by reference, so the space is measured from the argument now due.
    if (end - pos >= k) return true;
    osc_parser_print("OSC_Parser::TypeTaggedArgs: Type tags announce more data than the message holds");
    return false;
  };
  for (const uint8_t* t = data + 1; *t; ++t) {
    switch (*t) {
      case 'i':
      case 'c':
      case 'm':
      case 'r':
        if (!room(4)) return;
        append(result, OSC_ARG_INT32, int_arg(read_be32(pos)));
        pos += 4;
        break;
      case 'f':
        if (!room(4)) return;
        append(result, OSC_ARG_FLOAT32, float_arg(as_float(read_be32(pos))));
        pos += 4;
        break;
      case 'h':
      case 't':
        if (!room(8)) return;
        osc_parser_print("OSC_Parser::TypeTaggedArgs: [A 64-bit int] ");
        append(result, OSC_ARG_INT64, no_value());
        pos += 8;
        break;
      case 'd':
        if (!room(8)) return;
        osc_parser_print("OSC_Parser::TypeTaggedArgs: [A 64-bit float] ");
        append(result, OSC_ARG_FLOAT64, no_value());
        pos += 8;
        break;
      case 'T':
        append(result, OSC_ARG_BOOL, bool_arg(true));
        break;
      case 'F':
        append(result, OSC_ARG_BOOL, bool_arg(false));
        break;
      case 'N':
        append(result, OSC_ARG_NIL, no_value());
        break;
      case 'I':
        append(result, OSC_ARG_INFINITUM, no_value());
        break;
      case 's':
      case 'S':
        if (!osc_is_nice_string(pos, end)) {
          osc_parser_print("OSC_Parser::TypeTaggedArgs: Type tag said this arg is a string but it's not!");
          return;
        }
        // Nothing is appended for a string, so positions in args can differ from positions in the
        // tags: ",sf" leaves one record, the float.
        osc_parser_print("OSC_Parser::TypeTaggedArgs: [A string] \"%s\" ", text_of(pos, end).c_str());
        pos = osc_data_after_string(pos, end);
        break;
      default:
        osc_parser_print("OSC_Parser::TypeTaggedArgs: [Unrecognized type tag %c]", static_cast<char>(*t));
        // The size of an unknown argument is unknown too, so later ones could not be located.
        return;
    }
  }
}

void osc_parse_guessed_args(const uint8_t* data, int32_t size, bool skip_comma,
                            osc_parse_result* result) {
  if (size <= 0) return;
  const uint8_t* end = data + size;
  // A last piece of fewer than 4 bytes is not read as a word.
  const uint8_t* words_end = data + (size / 4) * 4;
  const uint8_t* w = data;
  while (w < words_end) {
    const int32_t x = read_be32(w);
    const float f = as_float(x);
    // The order of tests decides. 1.0f has the bits 1065353216, too large for the integer range,
    // and passes as a float. "/abc" read as a float is about 2e-10, below the 1e-6 floor for
    // positive values, and so reaches the string test. A NaN fails the float comparisons and falls
    // through as well.
    if (x >= -1000 && x <= 1000000) {
      append(result, OSC_ARG_INT32, int_arg(x));
      osc_parser_print("OSC_Parser::HeuristicallyTypeGuessedArgs: Added intetger value");
      w += 4;
    } else if (f >= -1000.0f && f <= 1000000.0f && (f <= 0.0f || f >= 1e-6f)) {
      append(result, OSC_ARG_FLOAT32, float_arg(f));
      osc_parser_print("OSC_Parser::HeuristicallyTypeGuessedArgs: Added float value");
      w += 4;
    } else if (osc_is_nice_string(w, end)) {
      const std::string s = text_of(w, end);
      const bool escaped = skip_comma && w == data && !s.empty();
      // Only the print skips the escaping comma; the step to the next word still covers the full
      // string.
      osc_parser_print("OSC_Parser->HeuristicallyTypeGuessedArgs: [A string] \"%s\" ",
                       s.c_str() + (escaped ? 1 : 0));
      const uint8_t* next = osc_data_after_string(w, end);
      if (!next) return;
      w = next;
    } else {
      osc_parser_print("OSC_Parser->HeuristicallyTypeGuessedArgs: 0x%x ", static_cast<uint32_t>(x));
      w += 4;
    }
  }
}
