#include "posteffects/kernels/modulo.h"

#include "core/mem.h"

namespace {
constexpr int32_t table_max = 4096;

bool size_fits(int64_t W, int64_t H) { return W >= 4 && H >= 4 && W <= table_max && H <= table_max; }

void tables(uint8_t* X, uint8_t* Y, int32_t W, int32_t H, int32_t type) {
  if (type == 0) pe_modulo_tent(X, W);
  else pe_modulo_ramp(X, W);
  if (type == 0 || type == 1) pe_modulo_tent(Y, H);
  else pe_modulo_ramp(Y, H);
}

// v mod d for v 0..510, d 1..255 (d 0 gives 0, the byte it is applied to).
struct mod_table {
  uint8_t t[511][256];
  mod_table() {
    for (int v = 0; v < 511; ++v) {
      t[v][0] = 0;
      for (int d = 1; d < 256; ++d) t[v][d] = static_cast<uint8_t>(v % d);
    }
  }
};
const mod_table& mods() {
  static const mod_table m;
  return m;
}
}  // namespace

void pe_modulo_tent(uint8_t* t, int32_t n) {
  const int32_t h = n / 2;
  for (int32_t i = 0; i < h; ++i) t[i] = t[n - 1 - i] = static_cast<uint8_t>(i * 255 / (h - 1));
  if (n & 1) t[h] = 255;
}

void pe_modulo_ramp(uint8_t* t, int32_t n) {
  for (int32_t i = 0; i < n; ++i) t[i] = static_cast<uint8_t>((255 * n - 255 - 255 * i) / (n - 1));
}

void pe_modulo_kernel_ref(uint32_t* frame, int32_t type) {
  const int64_t W = screen_width, H = screen_height;
  if (!frame || !size_fits(W, H)) return;
  uint8_t X[table_max], Y[table_max];
  tables(X, Y, static_cast<int32_t>(W), static_cast<int32_t>(H), type);
  for (int64_t y = 0; y < H; ++y)
    for (int64_t x = 0; x < W; ++x) {
      uint8_t* p = reinterpret_cast<uint8_t*>(frame + y * W + x);
      if (p[0]) p[0] = static_cast<uint8_t>(Y[y] % p[0]);
      if (p[1]) p[1] = static_cast<uint8_t>(X[x] % p[1]);
      if (p[2]) p[2] = static_cast<uint8_t>((Y[y] + X[x]) % p[2]);
    }
}

// Remainders from one start-up table; blue's dividend is fixed along a row.
void pe_modulo_kernel(uint32_t* frame, int32_t type) {
  const int64_t W = screen_width, H = screen_height;
  if (!frame || !size_fits(W, H)) return;
  uint8_t X[table_max], Y[table_max];
  tables(X, Y, static_cast<int32_t>(W), static_cast<int32_t>(H), type);
  const mod_table& m = mods();
  for (int64_t y = 0; y < H; ++y) {
    const uint8_t* blue = m.t[Y[y]];
    const uint8_t(*red)[256] = m.t + Y[y];
    uint32_t* row = frame + y * W;
    for (int64_t x = 0; x < W; ++x) {
      const uint32_t p = row[x];
      const uint32_t b = blue[p & 255];
      const uint32_t g = m.t[X[x]][(p >> 8) & 255];
      const uint32_t r = red[X[x]][(p >> 16) & 255];
      row[x] = (p & 0xFF000000u) | r << 16 | g << 8 | b;
    }
  }
}
