// The crypto source's code figures: a byte as eight nested halvings, a bit grid revealed a few
// squares at a time, and the Morse legend line with the captions that lay the clue out beside
// the compass signs.
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/log.h"
#include "core/mem.h"
#include "core/rng.h"
#include "gfx/blit.h"
#include "gfx/blitters.h"
#include "gfx/raster.h"
#include "gfx/ttf.h"
#include "gui/gui_font.h"
#include "sources/scenes/crypto/crypto.h"

// The pattern has to start at the third character of a row, because the lookup returns the row
// plus 2. The last row is the space, whose "-" stands for a gap and not for a dash.
const char* const crypto_morse_table[] = {
    "A 01",     "B 1000",   "C 1010",   "D 100",    "E 0",      "F 0010",   "G 110",    "H 0000",
    "I 00",     "J 0111",   "K 101",    "L 0100",   "M 11",     "N 10",     "O 111",    "P 0110",
    "Q 1101",   "R 010",    "S 000",    "T 1",      "U 001",    "V 0001",   "W 011",    "X 1001",
    "Y 1011",   "Z 1100",   "0 11111",  "1 01111",  "2 00111",  "3 00011",  "4 00001",  "5 00000",
    "6 10000",  "7 11000",  "8 11100",  "9 11110",  ". 010101", ", 110011", "/ 10010",  "- 10001",
    "~ 01010",  "? 001100", "@ 00101",  "  -",      nullptr};

// A walk over the 5 x 5 sheet: each of the first 28 labels names the step to the next cell.
crypto_sign crypto_sign_table[crypto_sign_count] = {
    {0, 0, "E", {}},  {1, 0, "E", {}},  {2, 0, "SE", {}}, {3, 1, "NE", {}}, {4, 0, "S", {}},
    {4, 1, "SW", {}}, {3, 2, "W", {}},  {2, 2, "NW", {}}, {1, 1, "W", {}},  {0, 1, "S", {}},
    {0, 2, "S", {}},  {0, 3, "E", {}},  {1, 3, "NE", {}}, {2, 2, "SE", {}}, {3, 3, "E", {}},
    {4, 3, "S", {}},  {4, 4, "W", {}},  {3, 4, "W", {}},  {2, 4, "NW", {}}, {1, 3, "SW", {}},
    {0, 4, "N", {}},  {0, 3, "NE", {}}, {1, 2, "N", {}},  {1, 1, "NE", {}}, {2, 0, "SE", {}},
    {3, 1, "S", {}},  {3, 2, "SE", {}}, {4, 3, "N", {}},  {4, 2, "|", {}},  {2, 3, "", {}}};

char crypto_clue_text[] =
    "THE KEY WALKS OVER TWENTY EIGHT NODES. EACH STEP, ONE BIT. READ THE WHEELS/COUNT THE RINGS? 1626 WORDS @ 25 "
    "GROUPS ~";
// 116 characters and the terminator. 29 groups are also the most the caption builder takes, one
// less than the number of signs.
static_assert(sizeof crypto_clue_text == 117, "the clue is 29 groups of four");

namespace {
image star{};
// A fixed seed gives the same shuffle and the same places on every build at a given screen size.
constexpr uint32_t kClueSeed = 0xC10E;
const uint8_t kWhite[3] = {255, 255, 255};
const uint8_t kMid[3] = {128, 128, 128};

// Adds a character's Morse pattern to x; false (and nothing added) when it has no row.
bool advance_char(char c, int32_t* x, int32_t dot_w, int32_t dash_w, uint32_t* frame, int32_t y, bool draw) {
  const char* code = crypto_morse_code(c);
  if (!code) {
    log_msg("ERROR");
    return false;
  }
  const image* dot = crypto_picture(0);
  const image* dash = crypto_picture(1);
  // Drawing and measuring share this loop, so a measured width matches what is drawn. Each
  // character ends with a gap of one dash: "A" takes a dot and two dashes, the space seven dots
  // and a dash.
  for (const char* p = code; *p; ++p) {
    if (*p == '0') {
      if (draw) gfx_blit(frame, *x, y, -1, -1, dot, 0, 0, 1, 0, 192);
      *x += dot_w;
    } else if (*p == '1') {
      if (draw) gfx_blit(frame, *x, y, -1, -1, dash, 0, 0, 1, 0, 192);
      *x += dash_w;
    } else if (*p == '-') {
      *x += 7 * dot_w;
    }
  }
  *x += dash_w;
  return true;
}

// A picture that did not load counts as width 0, so the layout still works without it.
int32_t width_of(const image* img) { return img && img->pixels ? img->width : 0; }
}  // namespace

// The table holds capitals only, so a lower-case letter gives null.
const char* crypto_morse_code(char c) {
  for (int i = 0; crypto_morse_table[i]; ++i)
    if (crypto_morse_table[i][0] == c) return crypto_morse_table[i] + 2;
  return nullptr;
}

const image* crypto_star_picture() { return &star; }

// The rectangle x, y, w, h is the part not yet used. Each bit halves it, in turn across and down,
// draws one half and keeps the other. Eight bits halve each side four times, so a side under 16
// shrinks to nothing before the last bit; a 16 x 16 figure ends in single pixels.
void crypto_draw_byte_partition(uint32_t* frame, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t value,
                                uint8_t orient, uint8_t lsb_first) {
  uint32_t mask = lsb_first ? 1u : 128u;
  for (int i = 0; i < 8; ++i) {
    const bool set = (value & mask) != 0;
    int32_t dx = x, dy = y;  // the drawn half
    if (orient & 1) {
      w >>= 1;
      if (!set) dx = x + w;
    } else {
      h >>= 1;
      if (!set) dy = y + h;
    }
    if (set) {
      // Later bits are darker, from 255 for the first down to 199 for the eighth.
      const uint8_t g = static_cast<uint8_t>(255 - 8 * i);
      const uint8_t grey[3] = {g, g, g};
      gfx_fill_rect(frame, dx, dy, dx + w - 1, dy + h - 1, grey);
      gui_text_colour = 0x000000;
    } else {
      gfx_rect(frame, dx, dy, dx + w - 1, dy + h - 1, kMid);
      gui_text_colour = 0xFFFFFF;
    }
    gui_frame_printf(frame, dx + w / 2 - 2, dy + h / 2 - 2, 1, "%s", set ? "1" : "0");
    // A set bit goes on in the far half, a clear one stays in the near half.
    if (set) {
      if (orient & 1) x += w;
      else y += h;
    }
    ++orient;
    mask = lsb_first ? mask << 1 : mask >> 1;
  }
  // The text colour is shared with other drawing, so it is left at white and not at the colour of
  // the last bit.
  gui_text_colour = 0xFFFFFF;
}

void crypto_reveal_bits(uint32_t* frame, crypto_state* s) {
  // Nothing to reveal without bytes: the frame is left alone.
  if (!frame || !s->grid_bytes || !s->grid_shown || s->grid_byte_count <= 0) return;
  // The shown marks take a whole byte for each bit, so grid_shown needs eight times the room of
  // grid_bytes.
  const int32_t n = 8 * s->grid_byte_count;
  // Once every bit is out, this call only whitens the frame and clears the marks; revealing starts
  // again with the next call.
  if (s->grid_shown_count >= n) {
    std::memset(s->grid_shown, 0, static_cast<size_t>(n));
    s->grid_shown_count = 0;
    std::memset(frame, 255, static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height) * 4);
    return;
  }
  // Only the new squares are drawn, so the earlier ones have to be still in the frame.
  for (int shown = 0; shown < 30 && s->grid_shown_count < n; ++shown) {
    int32_t k;
    // The search ends only if a mark is still free, so the count has to agree with the marks that
    // are set.
    do k = eng_rand() % n;
    while (s->grid_shown[k]);
    s->grid_shown[k] = 1;
    ++s->grid_shown_count;
    // Rows hold 42 squares of 6 pixels, and bits count from the lowest of each byte. Bit 100 is
    // bit 4 of byte 12 and lands in column 16, row 2, at pixel (96, 12).
    const int32_t c = k % 42, r = k / 42;
    if (s->grid_bytes[k / 8] >> (k % 8) & 1) gfx_fill_rect(frame, 6 * c, 6 * r, 6 * c + 5, 6 * r + 5, kWhite);
    else gfx_rect(frame, 6 * c, 6 * r, 6 * c + 5, 6 * r + 5, kWhite);
  }
}

int32_t crypto_draw_morse_line(uint32_t* frame, int32_t x, int32_t y, const char* text, int32_t k,
                               int32_t measure) {
  const bool draw = !measure && frame;
  if (k == 0) {
    if (draw) gfx_blit_grey8(frame, x, y - 2, -1, -1, &star, 0, 0);
    x += 32;
  }
  const crypto_sign* sign = k >= 0 && k < crypto_sign_count ? &crypto_sign_table[k] : nullptr;
  // Sheet cells are 64 pixels wide, and a margin of 4 is cut off on each side: column 3, row 1 is
  // read from (196, 68).
  if (draw && sign)
    gfx_blit_add(frame, x, y - 20, 56, 56, crypto_picture(2), 64 * sign->column + 4, 64 * sign->row + 4);
  x += 96;
  const int32_t dot_w = width_of(crypto_picture(0)), dash_w = width_of(crypto_picture(1));
  const size_t len = text ? std::strlen(text) : 0;
  for (int32_t c = 4 * k; c < 4 * k + 4; ++c) {
    if (c < 0 || size_t(c) >= len) break;
    advance_char(text[c], &x, dot_w, dash_w, frame, y, draw);
  }
  if (draw && sign) gfx_blit_add_mask8(frame, x, y - 2, -1, -1, &sign->label_picture, 0, 0, 255, nullptr);
  return x + 64;
}

void crypto_build_captions(crypto_state* s) {
  int32_t n = static_cast<int32_t>(std::strlen(crypto_clue_text) / 4);
  if (n > crypto_sign_count - 1) n = crypto_sign_count - 1;  // one caption per sign, 32 slots
  s->caption_count = n;
  eng_srand(kClueSeed);
  for (int32_t i = 0; i < n; ++i) {
    // "THE " becomes " HET". The shared text itself changes, so the widths below are measured on
    // the swapped letters, and a further build swaps them back.
    std::swap(crypto_clue_text[4 * i], crypto_clue_text[4 * i + 3]);
    s->caption_order[i] = i;
    crypto_sign& sign = crypto_sign_table[i];
    // The empty label has nothing to render; its picture stays empty.
    if (sign.label[0])
      gfx_ttf_text(reinterpret_cast<const uint8_t*>(sign.label), false, -1, "fonts/arial.ttf", 20, 1.0f, 1.3f,
                   &sign.label_picture, 0, 0, false);
  }
  // Swapping entries keeps the order a permutation, so each caption still appears exactly once.
  for (int j = 0; j < 40 && n > 0; ++j) {
    const int32_t a = eng_rand() % n;
    const int32_t b = eng_rand() % n;
    std::swap(s->caption_order[a], s->caption_order[b]);
  }
  const int32_t dot_w = width_of(crypto_picture(0)), dash_w = width_of(crypto_picture(1));
  for (int32_t i = 0; i < n; ++i) {
    // These widths repeat the steps of crypto_draw_morse_line and have to change with it: 96 for
    // the sign, 32 more for the star on the first line, and 64 after the label.
    int32_t width = i == 0 ? 128 : 96;
    for (int c = 0; c < 4; ++c) advance_char(crypto_clue_text[4 * i + c], &width, dot_w, dash_w, nullptr, 0, false);
    s->caption_widths[i] = width + 64;
    s->caption_x[i] = screen_width > 0 ? eng_rand() % screen_width : 0;
    // Spreads the captions evenly down the frame. With a height of 1080 and 29 captions the first
    // lies at 9 and the second at 45.
    s->caption_y[i] = (screen_height * i - 50) / n + 10;
  }
  gfx_ttf_text(reinterpret_cast<const uint8_t*>("*"), false, -1, "fonts/arial.ttf", 50, 1.0f, 1.3f, &star, 0, 0,
               false);
}

// Frees the pictures only; the clue text stays as the last build left it.
void crypto_release_captions() {
  img_free(&star);
  for (crypto_sign& sign : crypto_sign_table) img_free(&sign.label_picture);
}
