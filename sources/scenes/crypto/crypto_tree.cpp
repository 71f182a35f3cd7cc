// The word tree: the first three letters of a word as three strokes whose turn, colour and
// middle sign tell the letter, with two half-size branch words hanging on every stroke.
#include <cmath>
#include <cstdio>

#include "gfx/lines.h"
#include "gui/gui_font.h"
#include "sources/scenes/crypto/crypto.h"

namespace {
// Turns of 7.5 degrees one way, none, and 7.5 degrees the other way.
constexpr float kTurns[3] = {-0.13089969754f, 0.0f, 0.13089969754f};
constexpr uint8_t kColours[3][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 0}};
constexpr const char* kSvgColours[3] = {"black", "yellow", "green"};
constexpr char kSigns[3] = {' ', '1', '2'};
constexpr const char* kSvgSigns[3] = {" ", "|", "||"};
constexpr int32_t kWordLimit = 33;

bool vowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

// Three letters a..z at the start, or the word is left out (the class tables have three rows).
bool drawable(const char* w) {
  if (!w) return false;
  // A terminator is below 'a', so a word shorter than three letters fails here before anything
  // past its end is read.
  for (int i = 0; i < 3; ++i)
    if (w[i] < 'a' || w[i] > 'z') return false;
  return true;
}
}  // namespace

// Branch calls pass 0 for branches, so the recursion goes one level deep, with at most six branch
// words at index + 1 to index + 6. An index out of range or an undrawable word just leaves its
// place empty.
void crypto_draw_word_tree(crypto_state* s, uint32_t* frame, float x, float y, float length, float angle,
                           int32_t index, const char* const* words, int32_t word_count, uint8_t branches,
                           int32_t svg) {
  if (!words || index < 0 || index >= kWordLimit || index >= word_count || !drawable(words[index])) return;
  const char* word = words[index];
  float x0 = x, y0 = y;
  for (int i = 0; i < 3; ++i) {
    const char ch = word[i];
    const uint8_t v = static_cast<uint8_t>(ch - 'a');
    // Splits the letter as v = 9 * sg + 3 * c + r, so the three signs together are unique. For
    // 'n', v = 13 gives r = 1, c = 1, sg = 1: no turn, yellow, sign '1'.
    const int r = v % 3, c = (v % 9) / 3, sg = v / 9;
    float t = angle + kTurns[r];
    // Vowels turn a further 22.5 degrees, which is more than the letter turns can reach, so they
    // stand out.
    if (vowel(ch)) t = static_cast<float>(double{t} + 0.392699081625);
    // Sine goes to x and cosine to y, so angle 0 points down the frame.
    const float x1 = x0 + length * std::sin(t), y1 = y0 + length * std::cos(t);
    if (frame)
      gfx_line_aa(frame, static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1),
                  static_cast<int32_t>(y1), kColours[c], 255, 0);
    const float mx = (x0 + x1) * 0.5f, my = (y0 + y1) * 0.5f;
    gui_frame_printf(frame, static_cast<int32_t>(mx - 2), static_cast<int32_t>(my - 3), 0, "%c", kSigns[sg]);
    if (svg && s) {
      crypto_svg_line(s, crypto_doc_frame, kSvgColours[c], x0, y0, x1, y1);
      crypto_svg_text(s, crypto_doc_frame, kSvgSigns[sg], "red", mx - 2, my + 3);
      crypto_svg_text(s, crypto_doc_frame, ".", vowel(ch) ? "orange" : "black", x0 - 2, y0 + 1);
      if (i == 2) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", index + 1);
        crypto_svg_text(s, crypto_doc_frame, number, "black", x1 + 0.25f * (x1 - x0), y1 + 0.25f * (y1 - y0));
      }
      const char letter[2] = {ch, 0};
      crypto_svg_text(s, crypto_doc_frame, letter, "grey", mx - 2, my + 3);
    }
    if (branches) {
      const double dx = double{x1} - x0, dy = double{y1} - y0;
      // Branches leave at a quarter and three quarters of the stroke, turned 30 degrees to either
      // side of it.
      crypto_draw_word_tree(s, frame, static_cast<float>(x0 + 0.25 * dx), static_cast<float>(y0 + 0.25 * dy),
                            length * 0.5f, static_cast<float>(t + 0.5235987755), index + 2 * i + 1, words,
                            word_count, 0, svg);
      crypto_draw_word_tree(s, frame, static_cast<float>(x0 + 0.75 * dx), static_cast<float>(y0 + 0.75 * dy),
                            length * 0.5f, static_cast<float>(t - 0.5235987755), index + 2 * i + 2, words,
                            word_count, 0, svg);
    }
    // The next stroke starts where this one ends, but its turn is taken from angle again, so turns
    // do not add up along the word.
    x0 = x1;
    y0 = y1;
  }
}
