// A ribbon along a mesh path of the client logo: a sliding window of the smoothed path, widest
// at its middle, painted in a colour row's gradient that gives way to the logo picture.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/log.h"
#include "core/mem.h"
#include "gfx/curves.h"
#include "gfx/geometry.h"
#include "gfx/project.h"
#include "gfx/trifill.h"
#include "gfx/trifill_frame.h"
#include "sources/generative/kiwologo/kiwologo.h"

namespace kiwologo_rb {
// The two edge points of the ribbon at one place on the path.
struct sample {
  float lx, ly, rx, ry, lz, rz;
};
constexpr int32_t kSamples = 8192;
}  // namespace kiwologo_rb

// Returns the number of samples, or 0 when the colour picture or the path cannot be used or the
// window holds fewer than two samples.
int32_t kiwologo_draw_ribbon(uint32_t* frame, int32_t colour_index, int32_t slot, const mesh* m,
                             const int32_t* path, int32_t count, float spread, float position,
                             float length, float elapsed_ms) {
  using kiwologo_rb::sample;
  const image& colours = kiwologo_state.img_colors;
  // Eleven rows of nine pixels or nothing: the rows are read as such whatever the width.
  if (!frame || !colours.pixels || colours.kind != 2 || int64_t{colours.width} * colours.height < 99)
    return 0;
  float pts[128][3];
  float depth = 0.0f;
  const int32_t n = mdl_path_gather(m, path, count, 128, pts, &depth);
  if (n < 1) return 0;
  float factor = 1.0f;
  for (int32_t i = 0; i < n; ++i) {
    for (int c = 0; c < 3; ++c) pts[i][c] = pts[0][c] + (pts[i][c] - pts[0][c]) * factor;
    // The integer divisions keep the factor at 1 through point 8, because a point is scaled before
    // its own increase. With spread = 10, point 9 is the first to move, at 1.01.
    factor = static_cast<float>(factor + (i / 8) * (spread * 0.001));
    factor = static_cast<float>(factor + (i / 16) * (spread * 0.005));
  }
  const float step = depth < 1000.0f ? 0.05f : depth < 5000.0f ? 0.1f : 0.2f;
  // A curve piece s uses points 2s to 2s + 2, so neighbours share an end point. Nine points give 3
  // pieces, and the highest index read is 6.
  const float segments = static_cast<float>((n - 2) >> 1);
  // Position 0 puts the window at the start of the path and 1 at its end. With 10 segments, length
  // 4 and position 0.5 it spans 3 to 7 around 5.
  const float ws = (segments - length) * position, we = ws + length, wc = ws + length / 2.0f;
  const double half = static_cast<double>(length) / 2.0;

  std::vector<sample> samples;
  float A[3] = {0, 0, 0};
  if (segments > 0.0f)
    for (float t = 0.0f; t < segments; t += step) {
      // Walking from 0 instead of from ws keeps the samples on the same grid of steps while the
      // window slides.
      if (t < ws || t > we) continue;
      const int32_t s = static_cast<int32_t>(t);
      const float u = t - std::floor(t);
      float p[3];
      for (int c = 0; c < 3; ++c) p[c] = gfx_bezier2(pts[2 * s][c], pts[2 * s + 1][c], pts[2 * s + 2][c], u);
      // The first sample becomes the pivot for all the rotations below.
      if (samples.empty()) A[0] = p[0], A[1] = p[1], A[2] = p[2];
      if (static_cast<int32_t>(samples.size()) >= kiwologo_rb::kSamples) {
        log_msg("off %d cnt", kiwologo_rb::kSamples);
        continue;
      }
      // The half angle is 0.1 at the window's centre and 0 at its ends; with length 4, a sample
      // one unit from the centre gets 0.05.
      const float w = static_cast<float>((1.0 - std::fabs(static_cast<double>(t - wc)) / half) * 0.1);
      sample e{};
      float x, y, z;
      gfx_rotate3d_offset(&x, &y, &z, p[0], p[1], p[2], -A[0], -A[1], -A[2], 0.0f, w, 2.0f * w);
      e.rx = x + A[0], e.ry = y + A[1], e.rz = z + A[2];
      // The opposite angles give the other edge, so the path point lies between the two.
      gfx_rotate3d_offset(&x, &y, &z, p[0], p[1], p[2], -A[0], -A[1], -A[2], 0.0f, -w, -2.0f * w);
      e.lx = x + A[0], e.ly = y + A[1], e.lz = z + A[2];
      samples.push_back(e);
    }
  const int32_t N = static_cast<int32_t>(samples.size());
  if (N < 2) return 0;

  // Pieces below q take the colour and the rest the picture. Until 1200 ms q covers them all, then
  // it falls to 0 at 2700 ms; with N = 101 it is 50 at 1950 ms.
  const float q = elapsed_ms <= 1200.0f
                      ? static_cast<float>(N - 1)
                      : std::trunc(static_cast<float>(N - 1) -
                                   (elapsed_ms - 1200.0f) * static_cast<float>(N - 1) / 1500.0f);
  // The second remainder brings negative indices into range: -1 selects row 10.
  const int32_t row = ((colour_index % 11) + 11) % 11;
  // A row is nine pixels of four bytes, so c1, 32 bytes on, is its last pixel.
  const uint8_t* c0 = colours.pixels + static_cast<int64_t>(row) * 36;
  const uint8_t* c1 = c0 + 32;
  // An eighth of four depths is half their mean: a mean of 300 gives 150.
  const float zsum = (samples[0].lz + samples[1].lz + samples[0].rz + samples[1].rz) * 0.125f;
  const float zc = std::min(255.0f, zsum);
  // The range test comes before the cast because converting a float that an int cannot hold is
  // undefined.
  const int32_t opacity = (std::isfinite(zc) && zc > -2147483648.0f ? static_cast<int32_t>(zc) : 0) & 255;
  // The picture shows through only where it is laid out as a whole frame.
  const image& logo = kiwologo_state.img_logo;
  const bool picture = logo.pixels && logo.kind == 2 && logo.width == screen_width &&
                       logo.height == screen_height;

  vertex corners[3]{};
  face f{};
  f.a = &corners[0], f.b = &corners[1], f.c = &corners[2];
  auto fill = [&](float (*tri)[3], int32_t k, const uint8_t* colour) {
    for (int i = 0; i < 3; ++i) {
      float x = tri[i][0], y = tri[i][1], z = tri[i][2];
      gfx_project_point(&x, &y, &z, 4096.0f);
      // Clamped for the same reason: projected values can exceed the int range.
      corners[i].sx = static_cast<int32_t>(std::clamp(x, -1e9f, 1e9f));
      corners[i].sy = static_cast<int32_t>(std::clamp(y, -1e9f, 1e9f));
    }
    if (static_cast<float>(k) < q) gfx_fill_face_alpha(frame, slot, &f, colour, opacity);
    else if (picture) gfx_fill_face_frame(frame, slot, &f, reinterpret_cast<const uint32_t*>(logo.pixels), opacity);
  };
  for (int32_t k = 0; k + 1 < N; ++k) {
    uint8_t colour[3];
    for (int ch = 0; ch < 3; ++ch) {
      // For a channel difference of 100, N = 101 and k = 50, d is 12750 and the channel rises by
      // 49. The floor rounds falling channels down, so -100 gives -50.
      const double d = std::trunc(static_cast<double>(c1[ch] - c0[ch]) * 255.0 * k / (N - 1));
      colour[ch] = static_cast<uint8_t>(c0[ch] + static_cast<int32_t>(std::floor(d / 256.0)));
    }
    const sample& a = samples[k];
    const sample& b = samples[k + 1];
    float L0[3] = {a.lx, a.ly, a.lz}, L1[3] = {b.lx, b.ly, b.lz};
    float R0[3] = {a.rx, a.ry, a.rz}, R1[3] = {b.rx, b.ry, b.rz};
    float t1[3][3] = {{L0[0], L0[1], L0[2]}, {L1[0], L1[1], L1[2]}, {R1[0], R1[1], R1[2]}};
    fill(t1, k, colour);
    // The first piece gets a single triangle; the later ones need this second one to close the
    // strip between both edges.
    if (k > 0) {
      float t2[3][3] = {{L0[0], L0[1], L0[2]}, {R0[0], R0[1], R0[2]}, {R1[0], R1[1], R1[2]}};
      fill(t2, k, colour);
    }
  }
  return N;
}
