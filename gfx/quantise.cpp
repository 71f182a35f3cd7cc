/*
 * Reduces four-byte pixels to a small palette by cutting the colour cube into boxes. gif_quantize
 * runs the steps in a fixed order: a histogram over a 33 x 33 x 33 grid, running sums over it,
 * repeated cuts of the box with the largest spread, then a mean colour and a label for each box.
 * The running sums let the volume, cut and variance functions total a box from its corners alone,
 * so they give meaningful results only after gif_quant_moments. The large tables are shared
 * between calls and guarded by one lock.
 */
#include "gfx/quantise.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/log.h"
#include "gfx/quantise_kernels.h"

namespace {
// 33 x 33, as each axis has coordinates 0 to 32.
constexpr int32_t kRs = 1089;  // step of one red coordinate
constexpr int32_t kGs = 33;    // step of one green coordinate

// About 1.3 MB, cleared per call rather than allocated; one quantisation at a time.
gif_quant_tables quant_tables;
// Only gif_quantize takes this lock, and it holds it until it returns. The other functions work on
// the tables they are handed and lock nothing.
std::mutex quant_lock;

// For example cell(1, 2, 3) = 1089 + 66 + 3 = 1158.
inline int32_t cell(int32_t r, int32_t g, int32_t b) { return r * kRs + g * kGs + b; }

// Sums the cells with r0 < r <= r1, and likewise for g and b, by adding and subtracting the
// running sums at the eight corners. Lower bounds are exclusive, so two boxes sharing a face share
// no cell.
template <class T>
T volume_of(const gif_quant_box& x, const T* t) {
  // Term order fixed: it decides the rounding of the float table.
  return t[cell(x.r1, x.g1, x.b1)] - t[cell(x.r1, x.g1, x.b0)] - t[cell(x.r1, x.g0, x.b1)] +
         t[cell(x.r1, x.g0, x.b0)] - t[cell(x.r0, x.g1, x.b1)] + t[cell(x.r0, x.g1, x.b0)] +
         t[cell(x.r0, x.g0, x.b1)] - t[cell(x.r0, x.g0, x.b0)];
}

inline int32_t box_vol(const gif_quant_box& x) {
  return (x.r1 - x.r0) * (x.g1 - x.g0) * (x.b1 - x.b0);
}

struct free_deleter {
  void operator()(void* p) const { std::free(p); }
};
}  // namespace

void gif_quant_histogram(gif_quant_tables* t, const uint8_t* pixels, int32_t count,
                         uint16_t* cells) {
  // Cleared even when there are no pixels. Cells with a zero coordinate must remain zero, because
  // the running sums and the box totals read them as the empty sum.
  std::memset(t, 0, sizeof *t);
  int32_t squares[256];
  for (int32_t v = 0; v < 256; ++v) squares[v] = v * v;
  if (count <= 0) return;
  quant_cells_fast(pixels, count, cells);
  for (int32_t i = 0; i < count; ++i) {
    // Bytes are in blue, green, red order, and the fourth is not read here. The sums keep the full
    // 8-bit values, so the coarse grid costs no precision in the means.
    const uint8_t* p = pixels + static_cast<int64_t>(i) * 4;
    const int32_t b = p[0], g = p[1], r = p[2];
    const int32_t c = cells[i];
    t->weight[c] += 1;
    t->red[c] += r;
    t->green[c] += g;
    t->blue[c] += b;
    t->squared[c] += static_cast<float>(squares[r] + squares[g] + squares[b]);
  }
}

// Replaces each cell by the sum of all cells whose coordinates are no greater. It works in place,
// so it must run exactly once per histogram; a second run would sum the sums.
void gif_quant_moments(gif_quant_tables* t) {
  for (int32_t r = 1; r <= 32; ++r) {
    int64_t area_w[33] = {}, area_r[33] = {}, area_g[33] = {}, area_b[33] = {};
    float area_s[33] = {};
    for (int32_t g = 1; g <= 32; ++g) {
      int64_t line_w = 0, line_r = 0, line_g = 0, line_b = 0;
      float line_s = 0.0f;
      for (int32_t b = 1; b <= 32; ++b) {
        // The plane one red step lower is already finished, so adding the area of the current
        // plane completes the sum. The cell's own count has to be read before it is overwritten.
        const int32_t c = cell(r, g, b), below = c - kRs;
        line_w += t->weight[c];
        line_r += t->red[c];
        line_g += t->green[c];
        line_b += t->blue[c];
        line_s += t->squared[c];
        area_w[b] += line_w;
        area_r[b] += line_r;
        area_g[b] += line_g;
        area_b[b] += line_b;
        area_s[b] += line_s;
        t->weight[c] = t->weight[below] + area_w[b];
        t->red[c] = t->red[below] + area_r[b];
        t->green[c] = t->green[below] + area_g[b];
        t->blue[c] = t->blue[below] + area_b[b];
        t->squared[c] = t->squared[below] + area_s[b];
      }
    }
  }
}

int64_t gif_quant_volume(const gif_quant_box& box, const int64_t* table) {
  return volume_of(box, table);
}

float gif_quant_volume(const gif_quant_box& box, const float* table) {
  return volume_of(box, table);
}

// The four corner terms of the box total on the lower bound of the axis, signs included. Adding
// gif_quant_top at p gives the sum of the part up to p, so only that half is recomputed for each
// position.
int64_t gif_quant_bottom(const gif_quant_box& x, int32_t axis, const int64_t* t) {
  switch (axis) {
    case kQuantRed:
      return -t[cell(x.r0, x.g1, x.b1)] + t[cell(x.r0, x.g1, x.b0)] +
             t[cell(x.r0, x.g0, x.b1)] - t[cell(x.r0, x.g0, x.b0)];
    case kQuantGreen:
      return -t[cell(x.r1, x.g0, x.b1)] + t[cell(x.r1, x.g0, x.b0)] +
             t[cell(x.r0, x.g0, x.b1)] - t[cell(x.r0, x.g0, x.b0)];
    default:
      return -t[cell(x.r1, x.g1, x.b0)] + t[cell(x.r1, x.g0, x.b0)] +
             t[cell(x.r0, x.g1, x.b0)] - t[cell(x.r0, x.g0, x.b0)];
  }
}

int64_t gif_quant_top(const gif_quant_box& x, int32_t axis, int32_t p, const int64_t* t) {
  switch (axis) {
    case kQuantRed:
      return t[cell(p, x.g1, x.b1)] - t[cell(p, x.g1, x.b0)] - t[cell(p, x.g0, x.b1)] +
             t[cell(p, x.g0, x.b0)];
    case kQuantGreen:
      return t[cell(x.r1, p, x.b1)] - t[cell(x.r1, p, x.b0)] - t[cell(x.r0, p, x.b1)] +
             t[cell(x.r0, p, x.b0)];
    default:
      return t[cell(x.r1, x.g1, p)] - t[cell(x.r1, x.g0, p)] - t[cell(x.r0, x.g1, p)] +
             t[cell(x.r0, x.g0, p)];
  }
}

// Scores a cut by the squared colour sums of both parts, each over its weight; the higher the
// score, the less spread remains. Two pixels of red 10 and 200 score 100 + 40000 = 40100 when
// parted, against 210 x 210 / 2 = 22050 together. The first of equal positions wins, and -1 means
// no cut scored above zero.
float gif_quant_maximize(const gif_quant_tables& t, const gif_quant_box& box, int32_t axis,
                         int32_t first, int32_t last, int32_t* position, int64_t whole_red,
                         int64_t whole_green, int64_t whole_blue, int64_t whole_weight) {
  const int64_t base_r = gif_quant_bottom(box, axis, t.red);
  const int64_t base_g = gif_quant_bottom(box, axis, t.green);
  const int64_t base_b = gif_quant_bottom(box, axis, t.blue);
  const int64_t base_w = gif_quant_bottom(box, axis, t.weight);
  float best = 0.0f;
  *position = -1;
  for (int32_t p = first; p < last; ++p) {
    const int64_t rl = base_r + gif_quant_top(box, axis, p, t.red);
    const int64_t gl = base_g + gif_quant_top(box, axis, p, t.green);
    const int64_t bl = base_b + gif_quant_top(box, axis, p, t.blue);
    const int64_t wl = base_w + gif_quant_top(box, axis, p, t.weight);
    const int64_t wu = whole_weight - wl;
    // A part without pixels would divide by zero and gain nothing.
    if (wl == 0 || wu == 0) continue;
    const float fru = static_cast<float>(whole_red - rl);
    const float fgu = static_cast<float>(whole_green - gl);
    const float fbu = static_cast<float>(whole_blue - bl);
    const float frl = static_cast<float>(rl), fgl = static_cast<float>(gl),
                fbl = static_cast<float>(bl);
    float value = (fru * fru + fgu * fgu + fbu * fbu) / static_cast<float>(wu);
    value += (frl * frl + fgl * fgl + fbl * fbl) / static_cast<float>(wl);
    if (value > best) {
      best = value;
      *position = p;
    }
  }
  return best;
}

int32_t gif_quant_cut(const gif_quant_tables& t, gif_quant_box* box, gif_quant_box* next) {
  const int64_t wr = gif_quant_volume(*box, t.red);
  const int64_t wg = gif_quant_volume(*box, t.green);
  const int64_t wb = gif_quant_volume(*box, t.blue);
  const int64_t ww = gif_quant_volume(*box, t.weight);
  int32_t cut_r, cut_g, cut_b;
  const float max_r =
      gif_quant_maximize(t, *box, kQuantRed, box->r0 + 1, box->r1, &cut_r, wr, wg, wb, ww);
  const float max_g =
      gif_quant_maximize(t, *box, kQuantGreen, box->g0 + 1, box->g1, &cut_g, wr, wg, wb, ww);
  const float max_b =
      gif_quant_maximize(t, *box, kQuantBlue, box->b0 + 1, box->b1, &cut_b, wr, wg, wb, ww);
  int32_t axis;
  if (max_r >= max_g && max_r >= max_b) {
    axis = kQuantRed;
    // Only red needs this test: it wins all ties, including three zeros, so green or blue is
    // chosen only with a score above zero and hence a real position. The box is still unchanged at
    // this return.
    if (cut_r < 0) return 0;
  } else if (max_g >= max_r && max_g >= max_b) {
    axis = kQuantGreen;
  } else {
    axis = kQuantBlue;
  }
  next->r1 = box->r1;
  next->g1 = box->g1;
  next->b1 = box->b1;
  next->r0 = box->r0;
  next->g0 = box->g0;
  next->b0 = box->b0;
  // The old box keeps the lower part and the new one takes the rest. A full cube cut at red 12
  // becomes 12 x 1024 = 12288 and 20 x 1024 = 20480 cells.
  switch (axis) {
    case kQuantRed:
      next->r0 = box->r1 = cut_r;
      break;
    case kQuantGreen:
      next->g0 = box->g1 = cut_g;
      break;
    default:
      next->b0 = box->b1 = cut_b;
      break;
  }
  box->vol = box_vol(*box);
  next->vol = box_vol(*next);
  return 1;
}

float gif_quant_variance(const gif_quant_tables& t, const gif_quant_box& box) {
  const float dr = static_cast<float>(gif_quant_volume(box, t.red));
  const float dg = static_cast<float>(gif_quant_volume(box, t.green));
  const float db = static_cast<float>(gif_quant_volume(box, t.blue));
  const float xx = gif_quant_volume(box, t.squared);
  const int64_t w = gif_quant_volume(box, t.weight);
  if (w == 0) return 0.0f;  // an empty box has nothing to split
  // This is the total squared distance from the mean, not divided by the weight, so well-filled
  // boxes are cut earlier. Red 10 and 200 give 40100 - 22050 = 18050.
  return xx - (dr * dr + dg * dg + db * db) / static_cast<float>(w);
}

void gif_quant_label_box(const gif_quant_box& box, uint8_t label, uint8_t* labels) {
  for (int32_t r = box.r0 + 1; r <= box.r1; ++r)
    for (int32_t g = box.g0 + 1; g <= box.g1; ++g)
      for (int32_t b = box.b0 + 1; b <= box.b1; ++b) labels[cell(r, g, b)] = label;
}

int32_t gif_quantize(const uint8_t* pixels, int32_t count, uint8_t* indices,
                     gif_palette* palette) {
  if (!palette || palette->count < 1 || !palette->entries) return 0;
  // Unusable pixel arguments are treated as an empty picture: the palette still turns black,
  // indices stays untouched and the result is 1.
  if (count < 0 || (count > 0 && (!pixels || !indices))) count = 0;
  // The box list holds 256; a larger table gets black entries past them.
  const int32_t colours = palette->count < kQuantMaxColours ? palette->count : kQuantMaxColours;

  std::lock_guard<std::mutex> hold(quant_lock);
  gif_quant_tables& t = quant_tables;
  // At least one entry is requested, because malloc(0) may return null and would look like a lack
  // of memory.
  std::unique_ptr<uint16_t, free_deleter> cells(
      static_cast<uint16_t*>(std::malloc(static_cast<size_t>(count > 0 ? count : 1) * 2)));
  if (!cells) {
    log_msg("Gif quantizer: out of memory");
    return 0;
  }
  gif_quant_histogram(&t, pixels, count, cells.get());
  log_msg("Histogram done");
  gif_quant_moments(&t);
  log_msg("Moments done");

  gif_quant_box boxes[kQuantMaxColours] = {};
  float variance[kQuantMaxColours] = {};
  boxes[0] = {0, 32, 0, 32, 0, 32, 32 * 32 * 32};
  int32_t made = 1, next = 0;
  while (made < colours) {
    if (gif_quant_cut(t, &boxes[next], &boxes[made])) {
      // A box of one cell cannot be cut, so its zero keeps it from being chosen.
      variance[next] = boxes[next].vol > 1 ? gif_quant_variance(t, boxes[next]) : 0.0f;
      variance[made] = boxes[made].vol > 1 ? gif_quant_variance(t, boxes[made]) : 0.0f;
      ++made;
    } else {
      // Without this the same uncuttable box would be picked again and the loop would not end.
      variance[next] = 0.0f;
    }
    next = 0;
    float most = variance[0];
    for (int32_t k = 1; k < made; ++k)
      if (variance[k] > most) {
        most = variance[k];
        next = k;
      }
    if (most <= 0.0f) break;
  }

  // Left uninitialised, since the boxes together cover 1 to 32 on each axis. Cells with a zero
  // coordinate get no label.
  std::unique_ptr<uint8_t, free_deleter> labels(static_cast<uint8_t*>(std::malloc(kQuantCells)));
  if (!labels) return 0;
  uint8_t mean_r[kQuantMaxColours] = {}, mean_g[kQuantMaxColours] = {},
          mean_b[kQuantMaxColours] = {};
  for (int32_t k = 0; k < made; ++k) {
    const int64_t w = gif_quant_volume(boxes[k], t.weight);
    if (w > 0) {
      // The division truncates: a sum of 211 over 2 pixels gives 105. A box without pixels keeps
      // black.
      mean_r[k] = static_cast<uint8_t>(gif_quant_volume(boxes[k], t.red) / w);
      mean_g[k] = static_cast<uint8_t>(gif_quant_volume(boxes[k], t.green) / w);
      mean_b[k] = static_cast<uint8_t>(gif_quant_volume(boxes[k], t.blue) / w);
    }
  }
  for (int32_t k = 0; k < made; ++k)
    gif_quant_label_box(boxes[k], static_cast<uint8_t>(k), labels.get());

  const uint16_t* c = cells.get();
  const uint8_t* lab = labels.get();
  for (int32_t i = 0; i < count; ++i) indices[i] = lab[c[i]];
  // Runs over the whole palette rather than the boxes made, so no entry keeps an old colour.
  for (int32_t k = 0; k < palette->count; ++k) {
    gif_colour& e = palette->entries[k];
    const bool boxed = k < made;
    e.red = boxed ? mean_r[k] : 0;
    e.green = boxed ? mean_g[k] : 0;
    e.blue = boxed ? mean_b[k] : 0;
  }
  return made;
}
