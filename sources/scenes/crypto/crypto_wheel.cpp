// The wheel chain: a text written as toothed wheels, each placed towards the tooth whose ring
// letter is the wheel's letter, turned further past earlier wheels, in the frame (white) and
// optionally in the frame document (black).
#include <cmath>
#include <cstring>

#include "core/mem.h"
#include "core/rng.h"
#include "gfx/lines.h"
#include "gfx/rings.h"
#include "gui/gui_font.h"
#include "sources/scenes/crypto/crypto.h"

namespace {
const uint8_t kWhite[3] = {255, 255, 255};
constexpr double kTurn = 6.283185306;
// Longer texts are cut here: the pass after the last letter still stores a node, so 63 letters
// fill nodes 0..63.
constexpr int32_t kMaxLetters = 63;  // one node more than letters, 64 nodes

// True when a wheel of radius r at (x, y) comes closer than 2r + 5 to a node in 0..last. With last
// = -1 the loop does not run and nothing collides.
bool collides(const crypto_state* s, int32_t x, int32_t y, int32_t r, int32_t last) {
  for (int32_t i = 0; i <= last; ++i) {
    const float dx = static_cast<float>(x - s->wheel_nodes[i].x), dy = static_cast<float>(y - s->wheel_nodes[i].y);
    if (std::sqrt(dx * dx + dy * dy) < static_cast<float>(2 * r + 5)) return true;
  }
  return false;
}
}  // namespace

int crypto_wheel_collides(const crypto_state* s, int32_t x, int32_t y, int32_t r) {
  if (s->wheel_node_count <= 1) return 0;
  // The newest node is left out, as in the drawing loop, because it is the wheel the tested
  // position is attached to.
  return collides(s, x, y, r, s->wheel_node_count - 2) ? 1 : 0;
}

// Draws the wheels from position pos to the end of the text. With pos above 0 it continues a
// chain: nodes 0..pos-1 and ring_index must still hold what the earlier wheels left, since only
// position 0 resets the ring.
void crypto_draw_wheel_chain(crypto_state* s, uint32_t* frame, float cx, float cy, float radius, int32_t teeth,
                             const char* text, int8_t pos, int32_t tag, float phase, int32_t start,
                             const char* controls, int32_t svg) {
  if (!s || !text || teeth <= 0 || pos < 0) return;
  const size_t text_len = std::strlen(text) > size_t{kMaxLetters} ? size_t{kMaxLetters} : std::strlen(text);
  const size_t control_len = controls ? std::strlen(controls) : 0;
  // Half a tooth, the angle between a tip and the next notch. With 26 teeth one turn is 52 steps.
  const float step = static_cast<float>(kTurn / (2.0 * teeth));
  // Each wheel's successor is the next pass of this loop (the chain as one walk).
  for (int32_t p = pos; p < 64; ++p) {
    const char letter = size_t(p) < text_len ? text[p] : 0;
    const char control = size_t(p) < control_len ? controls[p] : 0;
    if (p == 0) s->ring_index = 0;
    if (control == '+' && s->ring_index < 2) ++s->ring_index;
    s->wheel_nodes[p] = {static_cast<int32_t>(cx), static_cast<int32_t>(cy), tag};
    s->wheel_node_count = p + 1;
    if (letter)
      gui_frame_printf(frame, static_cast<int32_t>(cx - 2), static_cast<int32_t>(cy - 3 + 20), 0, "%c", letter);
    float m = 0, px = -1, py = 0;
    int k = 0;
    // Even k is a tip at the full radius, odd k a notch 10 pixels further in. Running one step
    // past the full turn returns to the first tip and closes the outline.
    for (float a = 0; double{a} < double{step} + kTurn; a += step, ++k) {
      const float r = (k & 1) ? radius - 10 : radius;
      const float t = phase + a;
      const float x = cx + r * std::sin(t), y = cy + r * std::cos(t);
      if (k >= 1 && px != -1) {
        if (frame)
          gfx_line_aa(frame, static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(px),
                      static_cast<int32_t>(py), kWhite, 255, 0);
        if (svg) crypto_svg_line(s, crypto_doc_frame, "black", x, y, px, py);
      }
      px = x;
      py = y;
      const int j = k / 2;
      if (!(k & 1) && j < 27) {
        const int8_t code = s->ring_letters[s->ring_index][j];
        // Ring codes count from 1 for 'A', so 'C' (67) matches code 3. A letter missing from the
        // ring leaves m at 0, the first tooth.
        if (letter && code == letter - 64) m = a;
        // Other wheels keep the ring of the wheel before them, so its letters are not printed
        // again.
        if (p == 0 || control == '+')
          gui_frame_printf(frame, static_cast<int32_t>(cx + (radius - 10) * std::sin(t)),
                           static_cast<int32_t>(cy + (radius - 10) * std::cos(t)), 0, "%c", code + 64);
      }
    }
    // The wheel after the last letter is drawn without a letter and ends the chain.
    if (!letter) return;
    eng_srand(static_cast<uint32_t>(p * 4919));
    // The successor's centre lies 2 x radius - 9 away, so the teeth mesh. That is below the 2 x
    // radius + 5 limit, which is why the search tests only nodes up to p - 1: with radius 40 the
    // distance is 71 and the limit 85.
    const float D = (radius + 1) + (radius - 10);
    const int32_t ir = static_cast<int32_t>(radius);
    const float b0 = m + 2.0f * static_cast<float>(start) * step;
    const double limit = double{b0} + kTurn;
    int32_t count = start;
    bool found = false;
    float nx = 0, ny = 0;
    // Tries one tooth further each time, for one turn at most; count holds the teeth skipped,
    // including the caller's start.
    for (float b = b0; double{b} < limit; b += 2 * step) {
      nx = cx + D * std::sin(phase + b);
      ny = cy + D * std::cos(phase + b);
      if (!collides(s, static_cast<int32_t>(nx), static_cast<int32_t>(ny), ir, p - 1)) {
        found = true;
        break;
      }
      ++count;
    }
    // No free place around this wheel: the whole frame is crossed out and the chain stops, with
    // this wheel as its last node.
    if (!found) {
      if (frame) {
        gfx_line_aa(frame, 0, 0, screen_width - 1, screen_height - 1, kWhite, 255, 0);
        gfx_line_aa(frame, 0, screen_height - 1, screen_width - 1, 0, kWhite, 255, 0);
      }
      return;
    }
    if (count > 0) {
      if (frame) gfx_ring_aa(frame, static_cast<int32_t>(cx), static_cast<int32_t>(cy), 3 * count + 2, kWhite, 255);
      gui_frame_printf(frame, static_cast<int32_t>(cx), static_cast<int32_t>(cy), 0, "%d", count);
      if (svg) crypto_svg_circle(s, crypto_doc_frame, "black", nullptr, cx, cy, static_cast<float>(3 * count + 2));
    }
    if (control == '_') {
      if (frame) {
        gfx_line_aa(frame, static_cast<int32_t>(cx - 10), static_cast<int32_t>(cy - 10), static_cast<int32_t>(cx + 10),
                    static_cast<int32_t>(cy + 10), kWhite, 255, 0);
        gfx_line_aa(frame, static_cast<int32_t>(cx + 10), static_cast<int32_t>(cy - 10), static_cast<int32_t>(cx - 10),
                    static_cast<int32_t>(cy + 10), kWhite, 255, 0);
      }
      if (svg) {
        crypto_svg_line(s, crypto_doc_frame, "black", cx - 10, cy - 10, cx + 10, cy + 10);
        crypto_svg_line(s, crypto_doc_frame, "black", cx + 10, cy - 10, cx - 10, cy + 10);
      }
    }
    cx = nx;
    cy = ny;
    // The next node records how many teeth were skipped to reach it. The caller's start applies to
    // the first wheel of the call alone.
    tag = count;
    start = 0;
  }
}
