/*
 * Builds the bytes of small uncompressed SWF movies in memory from plain structs. swf_bytes turns
 * the background, shapes, buttons and frame placements into tags, in that order, then puts the
 * header with the total length in front. Bit-packed parts such as rectangles, matrices and shape
 * records are padded to a byte boundary, and the rest is appended as whole bytes. Pixels become
 * twips, 20 to the pixel, just before they are written.
 */
#include "tests/platform/swf_movies.h"

#include <algorithm>
#include <initializer_list>

namespace swftest {
namespace {

// Packs fields most significant bit first; u(1, 4) followed by u(0, 4) gives the byte 0x10. The
// writer is finished once done() has padded the last byte with zero bits.
class bits {
 public:
  void u(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) {
      cur_ = static_cast<uint8_t>(cur_ << 1 | (v >> i & 1));
      if (++used_ == 8) flush_byte();
    }
  }
  // Keeps the low n bits of the two's complement, so -800 in 11 bits is written as 1248. Shifting
  // 1u by 32 would be undefined, hence the separate case.
  void s(int32_t v, int n) { u(static_cast<uint32_t>(v) & ((n == 32) ? ~0u : ((1u << n) - 1)), n); }
  std::string done() {
    if (used_) {
      cur_ = static_cast<uint8_t>(cur_ << (8 - used_));
      flush_byte();
    }
    return out_;
  }

 private:
  void flush_byte() {
    out_ += static_cast<char>(cur_);
    cur_ = 0;
    used_ = 0;
  }
  std::string out_;
  uint8_t cur_ = 0;
  int used_ = 0;
};

// Bits a signed field needs for every value.
int sbits(std::initializer_list<int32_t> vals) {
  // The width only grows, so the widest value decides: 800 fails at 10 bits (limit 511) and passes
  // at 11 (limit 1023).
  int n = 1;
  for (const int32_t v : vals)
    while (!(v >= -(1 << (n - 1)) && v < (1 << (n - 1)))) ++n;
  return n;
}

std::string u16(uint32_t v) { return {static_cast<char>(v & 255), static_cast<char>(v >> 8 & 255)}; }
std::string u32(uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); }
std::string rgb(uint32_t c) {
  return {static_cast<char>(c >> 16 & 255), static_cast<char>(c >> 8 & 255), static_cast<char>(c & 255)};
}

std::string rect(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  bits b;
  const int n = sbits({x0, x1, y0, y1});
  b.u(static_cast<uint32_t>(n), 5);
  for (const int32_t v : {x0, x1, y0, y1}) b.s(v, n);
  return b.done();
}

std::string tag(int code, const std::string& body) {
  // A length field of 63 announces a 32-bit length, so the short form stops at 62. Code 9 with a
  // 3-byte body gives 9 * 64 + 3 = 0x243, stored as 43 02.
  if (body.size() < 63) return u16(static_cast<uint32_t>(code << 6) | static_cast<uint32_t>(body.size())) + body;
  return u16(static_cast<uint32_t>(code << 6 | 63)) + u32(static_cast<uint32_t>(body.size())) + body;
}

std::string matrix(int32_t tx, int32_t ty) {
  bits b;
  b.u(0, 1);  // no scale
  b.u(0, 1);  // no rotation
  const int n = (tx || ty) ? sbits({tx, ty}) : 0;
  b.u(static_cast<uint32_t>(n), 5);
  if (n) {
    b.s(tx, n);
    b.s(ty, n);
  }
  return b.done();
}

// DefineShape: one solid fill, a closed rectangle path from 0, 0.
std::string define_rect(const rect_shape& r) {
  const int32_t w = r.w * 20, h = r.h * 20;
  std::string body = u16(static_cast<uint32_t>(r.id)) + rect(0, w, 0, h);
  body += std::string(1, '\1') + std::string(1, '\0') + rgb(r.rgb) + std::string(1, '\0');
  bits b;
  b.u(1, 4);  // fill index bits
  b.u(0, 4);  // line index bits
  // Style change: move to 0, 0, fill style 1 on the right of the edges.
  b.u(0, 1);
  b.u(0, 1);
  b.u(0, 1);
  b.u(1, 1);
  b.u(0, 1);
  b.u(1, 1);
  b.u(1, 5);
  b.s(0, 1);
  b.s(0, 1);
  b.u(1, 1);
  // Right, down, left, up: with y pointing down this keeps the inside on the right of the edges,
  // where fill style 1 applies.
  const int32_t edges[4][2] = {{w, 0}, {0, h}, {-w, 0}, {0, -h}};
  for (const auto& e : edges) {
    // The width is stored less 2 in four bits, so it must lie in 2..17; an edge of 800 twips needs
    // 11 and stores 9.
    const int n = std::max(2, sbits({e[0], e[1]}));
    b.u(1, 1);  // edge
    b.u(1, 1);  // straight
    b.u(static_cast<uint32_t>(n - 2), 4);
    b.u(0, 1);  // vertical or horizontal
    if (e[0]) {
      b.u(0, 1);
      b.s(e[0], n);
    } else {
      b.u(1, 1);
      b.s(e[1], n);
    }
  }
  b.u(0, 6);  // end of shape
  return tag(2, body + b.done());
}

// DefineButton2 without actions.
std::string define_button(const button& k) {
  const std::string no_colour(1, '\0');  // colour transform with no terms
  std::string recs;
  recs += static_cast<char>(0x01 | 0x08);  // up, hit test
  recs += u16(static_cast<uint32_t>(k.up)) + u16(1) + matrix(0, 0) + no_colour;
  recs += static_cast<char>(0x02 | 0x04);  // over, down
  recs += u16(static_cast<uint32_t>(k.over)) + u16(1) + matrix(0, 0) + no_colour;
  recs += '\0';
  return tag(34, u16(static_cast<uint32_t>(k.id)) + std::string(1, '\0') + u16(0) + recs);
}

std::string place(const placement& p) {
  const bool fresh = p.id != 0;
  std::string body(1, static_cast<char>(fresh ? 0x06 : 0x05));  // matrix, and character or move
  body += u16(static_cast<uint32_t>(p.depth));
  if (fresh) body += u16(static_cast<uint32_t>(p.id));
  body += matrix(p.x * 20, p.y * 20);
  return tag(26, body);
}

}  // namespace

std::string swf_bytes(const movie& m) {
  std::string body;
  if (m.bgcolor >= 0) body += tag(9, rgb(static_cast<uint32_t>(m.bgcolor)));
  // Shapes go before buttons and both before the frames, because a character must be defined
  // before a tag refers to it.
  for (const rect_shape& r : m.shapes) body += define_rect(r);
  for (const button& k : m.buttons) body += define_button(k);
  for (const auto& frame : m.frames) {
    for (const placement& p : frame) body += place(p);
    body += tag(1, "");
  }
  body += tag(0, "");
  // The rate is 8.8 fixed point, so 25.0 becomes 6400, stored as 00 19.
  const std::string head = rect(0, m.width * 20, 0, m.height * 20) +
                           u16(static_cast<uint32_t>(m.rate * 256.0 + 0.5)) +
                           u16(static_cast<uint32_t>(m.frames.size()));
  // The length covers the whole file, including the 8 bytes of signature, version and the length
  // itself.
  return "FWS" + std::string(1, '\x08') + u32(static_cast<uint32_t>(8 + head.size() + body.size())) + head + body;
}

movie moving_rect() {
  movie m;
  m.bgcolor = 0xFF0000;
  m.shapes = {{1, 40, 20, 0x00FF00}};
  m.frames.push_back({{1, 1, 20, 30}});
  // Positions are absolute, not steps: the last frame, f = 49, puts the rectangle at x = 216.
  for (int f = 1; f < 50; ++f) m.frames.push_back({{1, 0, 20 + 4 * f, 30}});
  return m;
}

movie still_rect(uint32_t bg, uint32_t fill) {
  movie m;
  m.bgcolor = static_cast<int32_t>(bg);
  m.shapes = {{1, 40, 40, fill}};
  m.frames.push_back({{1, 1, 100, 60}});
  return m;
}

movie button_movie() {
  movie m;
  m.bgcolor = 0x808080;
  m.shapes = {{1, 60, 40, 0x0000FF}, {2, 60, 40, 0xFFFF00}};
  m.buttons = {{3, 1, 2}};
  m.frames.push_back({{1, 3, 100, 70}});
  return m;
}

}  // namespace swftest
