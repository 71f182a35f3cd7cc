// Least form of the rotated sprite until the textured triangle filler lands: the corners are
// placed exactly as the filler's caller places them, and the covered pixels are filled by
// mapping each frame pixel back into the picture (nearest texel). It touches no slot tables,
// so calls on different slots may overlap freely.
#include "gfx/rotozoom.h"

#include <algorithm>
#include <cmath>

#include "app/mem.h"
#include "gfx/trifill.h"

void gfx_sprite_rotozoom(uint32_t* frame, int32_t slot, int32_t cx, int32_t cy, float zoom,
                         float angle, const image* img) {
  if (!frame || !img || img->kind != 2 || !img->pixels || img->width <= 0 || img->height <= 0)
    return;
  if (slot < 0 || slot >= gfx_render_slots || !std::isfinite(zoom) || !std::isfinite(angle))
    return;
  const int32_t w = img->width, h = img->height, hw = w / 2, hh = h / 2;
  const double X0 = std::trunc(static_cast<float>(-hw) * zoom);
  const double X1 = std::trunc(static_cast<float>(w - hw) * zoom);
  const double Y0 = std::trunc(static_cast<float>(-hh) * zoom);
  const double Y1 = std::trunc(static_cast<float>(h - hh) * zoom);
  if (X1 - X0 < 1.0 || Y1 - Y0 < 1.0) return;
  const double s = std::sin(static_cast<double>(angle)), c = std::cos(static_cast<double>(angle));
  double minx = 1e300, maxx = -1e300, miny = 1e300, maxy = -1e300;
  const double cxs[4] = {X0, X1, X0, X1}, cys[4] = {Y0, Y0, Y1, Y1};
  for (int k = 0; k < 4; ++k) {
    double x = cx + std::trunc(c * cxs[k] - s * cys[k]);
    double y = cy + std::trunc(s * cxs[k] + c * cys[k]);
    minx = std::min(minx, x), maxx = std::max(maxx, x);
    miny = std::min(miny, y), maxy = std::max(maxy, y);
  }
  const int32_t W = screen_width, H = screen_height;
  const int32_t x_lo = static_cast<int32_t>(std::max(0.0, minx));
  const int32_t x_hi = static_cast<int32_t>(std::min(static_cast<double>(W), maxx));
  const int32_t y_lo = static_cast<int32_t>(std::max(0.0, miny));
  const int32_t y_hi = static_cast<int32_t>(std::min(static_cast<double>(H), maxy));
  const uint32_t* tex = reinterpret_cast<const uint32_t*>(img->pixels);
  const double su = w / (X1 - X0), sv = h / (Y1 - Y0);
  for (int32_t y = y_lo; y < y_hi; ++y) {
    uint32_t* row = frame + static_cast<size_t>(y) * W;
    const double dy = y - cy;
    for (int32_t x = x_lo; x < x_hi; ++x) {
      const double dx = x - cx;
      const double u = ((c * dx + s * dy) - X0) * su;
      const double v = ((-s * dx + c * dy) - Y0) * sv;
      if (u < 0.0 || v < 0.0 || u >= w || v >= h) continue;
      row[x] = tex[static_cast<size_t>(v) * w + static_cast<size_t>(u)];
    }
  }
}
