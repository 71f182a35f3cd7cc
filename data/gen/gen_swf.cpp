#include "data/gen/gen_swf.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <utility>

namespace {
constexpr int32_t twips = 20;

enum swf_tag : uint16_t {
  tag_end = 0,
  tag_show_frame = 1,
  tag_define_shape = 2,
  tag_do_action = 12,
  tag_set_background_color = 9,
  tag_place_object2 = 26,
  tag_remove_object2 = 28,
  tag_define_button2 = 34,
  tag_file_attributes = 69,
};

// Bits written most significant first; records of bits end on a byte boundary.
class bit_writer {
 public:
  std::vector<uint8_t> out;

  void ub(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) {
      if (fill_ == 0) out.push_back(0);
      if ((v >> i) & 1u) out.back() |= static_cast<uint8_t>(0x80u >> fill_);
      fill_ = (fill_ + 1) & 7;
    }
  }
  void sb(int32_t v, int n) { ub(static_cast<uint32_t>(v) & (n >= 32 ? ~0u : ((1u << n) - 1u)), n); }
  void align() { fill_ = 0; }
  void u8(uint32_t v) {
    align();
    out.push_back(static_cast<uint8_t>(v));
  }
  void u16(uint32_t v) {
    u8(v & 0xFF);
    u8((v >> 8) & 0xFF);
  }
  void u32(uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  void rgb(uint32_t c) {
    u8(c >> 16);
    u8(c >> 8);
    u8(c);
  }

 private:
  int fill_ = 0;  // bits used in the last byte, 0 when it is full
};

// Bits of a signed field that holds v (at least 1).
int sbits(int32_t v) {
  int n = 1;
  while (n < 32 && (v < -(1 << (n - 1)) || v > (1 << (n - 1)) - 1)) ++n;
  return n;
}

int ubits(uint32_t v) {
  int n = 0;
  while (n < 32 && (v >> n) != 0) ++n;
  return n;
}

void rect(bit_writer& w, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  const int n = std::max({sbits(x0), sbits(x1), sbits(y0), sbits(y1)});
  w.align();
  w.ub(static_cast<uint32_t>(n), 5);
  w.sb(x0, n);
  w.sb(x1, n);
  w.sb(y0, n);
  w.sb(y1, n);
  w.align();
}

// A matrix of translation only (in twips).
void matrix(bit_writer& w, int32_t tx, int32_t ty) {
  w.align();
  w.ub(0, 1);  // no scale
  w.ub(0, 1);  // no rotation
  const int n = tx == 0 && ty == 0 ? 0 : std::max(sbits(tx), sbits(ty));
  w.ub(static_cast<uint32_t>(n), 5);
  if (n) {
    w.sb(tx, n);
    w.sb(ty, n);
  }
  w.align();
}

void tag(bit_writer& file, uint16_t code, const std::vector<uint8_t>& body) {
  const size_t len = body.size();
  if (len < 0x3F) {
    file.u16(static_cast<uint32_t>(code) << 6 | static_cast<uint32_t>(len));
  } else {
    file.u16(static_cast<uint32_t>(code) << 6 | 0x3F);
    file.u32(static_cast<uint32_t>(len));
  }
  file.align();
  file.out.insert(file.out.end(), body.begin(), body.end());
}

// A straight edge; one longer than its 17-bit fields hold goes in pieces.
void edge(bit_writer& w, int32_t dx, int32_t dy) {
  const int32_t longest = std::max(std::abs(dx), std::abs(dy));
  const int32_t pieces = 1 + longest / 60000;
  for (int32_t k = 0; k < pieces; ++k) {
    const int32_t ex = static_cast<int32_t>(int64_t{dx} * (k + 1) / pieces - int64_t{dx} * k / pieces);
    const int32_t ey = static_cast<int32_t>(int64_t{dy} * (k + 1) / pieces - int64_t{dy} * k / pieces);
    if (ex == 0 && ey == 0) continue;
    const int n = std::max({sbits(ex), sbits(ey), 2});
    w.ub(1, 1);  // edge
    w.ub(1, 1);  // straight
    w.ub(static_cast<uint32_t>(n - 2), 4);
    if (ex != 0 && ey != 0) {
      w.ub(1, 1);  // general line
      w.sb(ex, n);
      w.sb(ey, n);
    } else {
      w.ub(0, 1);
      w.ub(ex == 0 ? 1 : 0, 1);  // vertical
      w.sb(ex == 0 ? ey : ex, n);
    }
  }
}

std::vector<uint8_t> define_shape(const swf_shape& shape) {
  // The style counts are single bytes here: parts past the 254th are left out.
  const std::vector<swf_part> parts(shape.parts.begin(),
                                    shape.parts.begin() + std::min<size_t>(shape.parts.size(), 254));
  bit_writer w;
  w.u16(shape.id);
  // Bounds: every point, widened by half of the widest outline.
  int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0, half_line = 0;
  bool first = true;
  for (const swf_part& p : parts) {
    half_line = std::max(half_line, p.line_width * twips / 2);
    for (const swf_point& q : p.points) {
      if (first) {
        x0 = x1 = q.x;
        y0 = y1 = q.y;
        first = false;
      }
      x0 = std::min(x0, q.x);
      x1 = std::max(x1, q.x);
      y0 = std::min(y0, q.y);
      y1 = std::max(y1, q.y);
    }
  }
  rect(w, x0 * twips - half_line, x1 * twips + half_line, y0 * twips - half_line,
       y1 * twips + half_line);
  // One fill style per part; one line style per outlined part.
  std::vector<uint32_t> line_of(parts.size(), 0);
  uint32_t lines = 0;
  for (size_t i = 0; i < parts.size(); ++i)
    if (parts[i].line_width > 0) line_of[i] = ++lines;
  w.u8(static_cast<uint32_t>(parts.size()));
  for (const swf_part& p : parts) {
    w.u8(0x00);  // solid
    w.rgb(p.fill);
  }
  w.u8(lines);
  for (const swf_part& p : parts)
    if (p.line_width > 0) {
      w.u16(static_cast<uint32_t>(p.line_width * twips));
      w.rgb(p.line);
    }
  const int fill_bits = ubits(static_cast<uint32_t>(parts.size()));
  const int line_bits = ubits(lines);
  w.ub(static_cast<uint32_t>(fill_bits), 4);
  w.ub(static_cast<uint32_t>(line_bits), 4);
  for (size_t i = 0; i < parts.size(); ++i) {
    const swf_part& p = parts[i];
    if (p.points.empty()) continue;
    // Style change: move to the first corner, fill 1 on the edges' right side (corners
    // go clockwise on the screen), fill 0 none, this part's line style.
    const int32_t mx = p.points[0].x * twips, my = p.points[0].y * twips;
    const int move_bits = std::max(sbits(mx), sbits(my));
    w.ub(0, 1);  // not an edge
    w.ub(0, 1);  // no new styles
    w.ub(line_bits ? 1 : 0, 1);  // line style (none needs no change)
    w.ub(1, 1);  // fill style 1
    w.ub(1, 1);  // fill style 0
    w.ub(1, 1);  // move to
    w.ub(static_cast<uint32_t>(move_bits), 5);
    w.sb(mx, move_bits);
    w.sb(my, move_bits);
    w.ub(0, fill_bits);
    w.ub(static_cast<uint32_t>(i + 1), fill_bits);
    if (line_bits) w.ub(line_of[i], line_bits);
    for (size_t k = 0; k < p.points.size(); ++k) {
      const swf_point& a = p.points[k];
      const swf_point& b = p.points[(k + 1) % p.points.size()];
      edge(w, (b.x - a.x) * twips, (b.y - a.y) * twips);
    }
  }
  w.ub(0, 6);  // end of shape
  w.align();
  return std::move(w.out);
}

std::vector<uint8_t> define_button(const swf_button& b) {
  bit_writer w;
  w.u16(b.id);
  w.u8(0);   // not a menu button
  w.u16(0);  // no actions
  // One record per state, each at depth 1: only one state shows at a time.
  const std::pair<uint16_t, uint32_t> states[] = {{b.up, 1}, {b.over, 2}, {b.down, 4}, {b.hit, 8}};
  for (const auto& [character, flag] : states) {
    if (!character) continue;
    w.u8(flag);
    w.u16(character);
    w.u16(1);
    matrix(w, 0, 0);
    w.u8(0);  // colour transform without terms
  }
  w.u8(0);  // end of records
  return std::move(w.out);
}

std::vector<uint8_t> place_object(const swf_place& p, bool occupied) {
  bit_writer w;
  uint32_t flags = 0x04;                    // matrix
  if (p.character) flags |= 0x02;           // character
  if (!p.character || occupied) flags |= 0x01;  // move (or replace what is there)
  w.u8(flags);
  w.u16(p.depth);
  if (p.character) w.u16(p.character);
  matrix(w, p.x * twips, p.y * twips);
  return std::move(w.out);
}
}  // namespace

std::vector<uint8_t> swf_write(const swf_movie& m) {
  bit_writer f;
  for (const char c : {'F', 'W', 'S'}) f.u8(static_cast<uint8_t>(c));
  f.u8(m.version);
  f.u32(0);  // the file's length, set at the end
  rect(f, 0, m.width * twips, 0, m.height * twips);
  f.u16(m.frame_rate);
  f.u16(static_cast<uint32_t>(m.frames.size()));
  if (m.version >= 8) tag(f, tag_file_attributes, {0, 0, 0, 0});
  {
    bit_writer bg;
    bg.rgb(m.background);
    tag(f, tag_set_background_color, bg.out);
  }
  for (const swf_shape& s : m.shapes) tag(f, tag_define_shape, define_shape(s));
  for (const swf_button& b : m.buttons) tag(f, tag_define_button2, define_button(b));
  std::vector<uint16_t> occupied;
  const auto is_occupied = [&](uint16_t d) {
    return std::find(occupied.begin(), occupied.end(), d) != occupied.end();
  };
  for (size_t k = 0; k < m.frames.size(); ++k) {
    const swf_frame& fr = m.frames[k];
    for (const uint16_t d : fr.remove) {
      bit_writer r;
      r.u16(d);
      tag(f, tag_remove_object2, r.out);
      occupied.erase(std::remove(occupied.begin(), occupied.end(), d), occupied.end());
    }
    for (const swf_place& p : fr.place) {
      tag(f, tag_place_object2, place_object(p, is_occupied(p.depth)));
      if (!is_occupied(p.depth)) occupied.push_back(p.depth);
    }
    for (const swf_script& sc : m.scripts) {
      if (sc.frame != k) continue;
      std::vector<uint8_t> a = sc.actions;
      a.push_back(0);  // ActionEndFlag
      tag(f, tag_do_action, a);
    }
    tag(f, tag_show_frame, {});
  }
  tag(f, tag_end, {});
  const uint32_t len = static_cast<uint32_t>(f.out.size());
  for (int i = 0; i < 4; ++i) f.out[4 + i] = static_cast<uint8_t>(len >> (8 * i));
  return std::move(f.out);
}

namespace {
// An action record: its code and, for codes of 0x80 and up, the length of its body and the body
// (the strings, each ended by a NUL, each after `kind` when it is not negative).
std::vector<uint8_t> action_of_strings(uint8_t code, std::initializer_list<const char*> strings, int kind = -1) {
  std::vector<uint8_t> body;
  for (const char* s : strings) {
    if (kind >= 0) body.push_back(static_cast<uint8_t>(kind));
    for (; *s; ++s) body.push_back(static_cast<uint8_t>(*s));
    body.push_back(0);
  }
  bit_writer w;
  w.u8(code);
  w.u16(static_cast<uint32_t>(body.size()));
  for (const uint8_t b : body) w.u8(b);
  return std::move(w.out);
}
}  // namespace

std::vector<uint8_t> swf_write_padded(const swf_movie& m, size_t pad) {
  const std::vector<uint8_t> b = swf_write(m);
  const size_t nbits = b[8] >> 3, tags = 8 + (5 + 4 * nbits + 7) / 8 + 4;  // header, stage, rate, count
  std::vector<uint8_t> out(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(tags));
  const auto put = [&out](uint32_t v, int n) {
    for (int k = 0; k < n; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
  };
  put(87u << 6 | 0x3F, 2);  // DefineBinaryData, long form
  put(static_cast<uint32_t>(pad + 6), 4);
  put(900, 2);
  put(0, 4);
  for (size_t k = 0; k < pad; ++k) out.push_back(static_cast<uint8_t>(k * 131 + k / 4093));
  out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(tags), b.end());
  for (int k = 0; k < 4; ++k) out[4 + k] = static_cast<uint8_t>(static_cast<uint32_t>(out.size()) >> (8 * k));
  return out;
}

std::vector<uint8_t> swf_get_url_action(const char* url, const char* target) {
  return action_of_strings(0x83, {url, target});
}

std::vector<uint8_t> swf_load_variables_action(const char* url, const char* target) {
  // ActionPush of the two strings (kind 0; the address first: ActionGetURL2 pops the target
  // first), then ActionGetURL2 with its load-variables flag (the top bit).
  std::vector<uint8_t> out = action_of_strings(0x96, {url, target}, 0);
  out.insert(out.end(), {0x9A, 0x01, 0x00, 0x80});
  return out;
}

std::vector<uint8_t> swf_stop_action() { return {0x07}; }

std::vector<uint8_t> swf_endless_loop_action() {
  // ActionJump with an offset of -5: back to its own start.
  return {0x99, 0x02, 0x00, 0xFB, 0xFF};
}

swf_shape swf_rect_shape(uint16_t id, int32_t w, int32_t h, uint32_t fill) {
  return swf_polygon_shape(id, {{0, 0}, {w, 0}, {w, h}, {0, h}}, fill);
}

swf_shape swf_polygon_shape(uint16_t id, std::vector<swf_point> points, uint32_t fill) {
  swf_shape s;
  s.id = id;
  s.parts.push_back(swf_part{std::move(points), fill, 0, 0});
  return s;
}
