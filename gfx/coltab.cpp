#include "gfx/coltab.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include <stb/stb_image.h>

#include "core/file.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/mem.h"
#include "gfx/picture.h"
#include "gfx/scale.h"

uint8_t* coltab = nullptr;
uint8_t gfx_bilinear_weights[256][4];
double gfx_factorials[33];
int32_t* gfx_icon_remap = nullptr;
image gfx_dot_colours{};

namespace {
constexpr int64_t kColtabBytes = int64_t{coltab_rows} * 256;
constexpr int64_t kColtabFileBytes = 256 * 256;
constexpr int64_t kIconRemapBytes = 972 * 4;

// Written out so every entry is the double nearest to k! (the compiler rounds the literal).
constexpr double kFactorials[33] = {
    1.0,
    1.0,
    2.0,
    6.0,
    24.0,
    120.0,
    720.0,
    5040.0,
    40320.0,
    362880.0,
    3628800.0,
    39916800.0,
    479001600.0,
    6227020800.0,
    87178291200.0,
    1307674368000.0,
    20922789888000.0,
    355687428096000.0,
    6402373705728000.0,
    121645100408832000.0,
    2432902008176640000.0,
    51090942171709440000.0,
    1124000727777607680000.0,
    25852016738884976640000.0,
    620448401733239439360000.0,
    15511210043330985984000000.0,
    403291461126605635584000000.0,
    10888869450418352160768000000.0,
    304888344611713860501504000000.0,
    8841761993739701954543616000000.0,
    265252859812191058636308480000000.0,
    8222838654177922817725562880000000.0,
    263130836933693530167218012160000000.0};

// Used when dotcol.tga is missing: 32 saturated colours round the hue circle.
uint32_t builtin_dot_colour(int c) {
  const int seg = c * 6 / 32, pos = (c * 6 % 32) * 255 / 32;
  int r = 0, g = 0, b = 0;
  switch (seg) {
    case 0: r = 255; g = pos; break;
    case 1: r = 255 - pos; g = 255; break;
    case 2: g = 255; b = pos; break;
    case 3: g = 255 - pos; b = 255; break;
    case 4: r = pos; b = 255; break;
    default: r = 255; b = 255 - pos; break;
  }
  return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

void build_coltab() {
  if (coltab) mem_free(coltab, kColtabBytes);
  coltab = nullptr;
  if (!mem_alloc(&coltab, kColtabBytes, 1)) return;
  uint8_t* file = nullptr;
  // The table is the file's whole content: a larger file is no table and is not read.
  int32_t size = file_load_max("sormandelix/coltab.dat", &file, 0, kColtabFileBytes);
  if (size >= kColtabFileBytes && file) {
    std::memcpy(coltab, file, kColtabFileBytes);
  } else {
    // Without the file every blend would read garbage: the formula meets all the blends need.
    // The file layer's line before this one says why it was not read (missing, too large).
    log_msg(size < 0 ? "!! coltab.dat not read - built-in table !!"
                     : "!! coltab.dat too short - built-in table !!");
    for (int k = 0; k < 256; ++k)
      for (int v = 0; v < 256; ++v) coltab[k * 256 + v] = coltab_formula(k, v);
  }
  if (file && size >= 0) file_free(file, size);
  for (int k = 0; k < 128; ++k)
    std::memcpy(coltab + (256 + k) * 256, coltab + (127 - k) * 256, 256);
}

void build_icon_remap() {
  if (gfx_icon_remap) mem_free(gfx_icon_remap, kIconRemapBytes);
  gfx_icon_remap = nullptr;
  // Built with or without the GUI: icon makers run in both and must never read null.
  if (!mem_alloc(&gfx_icon_remap, kIconRemapBytes, 1)) return;
  for (int j = 0; j < 27; ++j)
    for (int i = 0; i < 36; ++i) gfx_icon_remap[j * 36 + i] = (j * 59 / 26) * 80 + (i * 79 / 35);
}

uint32_t dot_colour(int c) {
  const image& d = gfx_dot_colours;
  if (!d.pixels || d.width <= 0 || d.height <= 0 ||
      static_cast<int64_t>(d.width) * d.height <= c)
    return builtin_dot_colour(c);
  if (d.kind == 1) return d.pixels[c] * 0x010101u;
  uint32_t p;
  std::memcpy(&p, d.pixels + c * 4, 4);
  return p & 0xFFFFFFu;
}

// The alpha of dot size k (3k + 8 square): the same for every colour.
void dot_alpha(std::vector<uint32_t>* out, int k) {
  const int e = 3 * k + 8;
  out->assign(static_cast<size_t>(e) * e, 0);
  const int A = 128, h = e >> 1, l = (e >> 2) + 8, d0 = h - l, o = e - 1 - h;
  for (int r = 0; r < e; ++r)
    for (int q = 0; q < e; ++q) {
      const int dx = q - o, dy = r - o;
      int d = static_cast<int>(std::floor(std::sqrt(static_cast<double>(dx * dx + dy * dy))));
      if ((r + q) & 1) ++d;
      int alpha;
      if (d > h) alpha = 0;
      else if (d < d0) alpha = A;
      else alpha = std::max(0, A - (d * A - A * d0) / l);
      (*out)[static_cast<size_t>(r) * e + q] = static_cast<uint32_t>(alpha) << 24;
    }
}

void build_dot_sprite(image* img, uint32_t colour, int k, const std::vector<uint32_t>& alpha) {
  const int e = 3 * k + 8;
  img_free(img);
  img->pixels = nullptr;
  if (!img_alloc32(img, e, e)) return;
  uint32_t* px = reinterpret_cast<uint32_t*>(img->pixels);
  for (size_t i = 0; i < alpha.size(); ++i) px[i] = alpha[i] | colour;
}

// The sprites, each made by its first caller; the colours are taken when gfx_init runs.
image dot_sprites[32][40]{};
std::atomic<uint8_t> dot_ready[32][40]{};
uint32_t dot_rgb[32]{};
std::mutex dot_m;
std::atomic<int> dot_built{0};

void dot_sprites_release() {
  std::lock_guard<std::mutex> lk(dot_m);
  for (int c = 0; c < 32; ++c)
    for (int k = 0; k < 40; ++k) {
      img_free(&dot_sprites[c][k]);
      dot_sprites[c][k] = image{};
      dot_ready[c][k].store(0, std::memory_order_relaxed);
    }
  dot_built.store(0, std::memory_order_relaxed);
}
}  // namespace

const image* gfx_dot_sprite(int c, int k) {
  if (c < 0 || c > 31 || k < 0 || k > 39) return nullptr;
  image* s = &dot_sprites[c][k];
  if (!dot_ready[c][k].load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lk(dot_m);
    if (!dot_ready[c][k].load(std::memory_order_relaxed)) {
      std::vector<uint32_t> alpha;
      dot_alpha(&alpha, k);
      build_dot_sprite(s, dot_rgb[c], k, alpha);
      if (s->pixels) dot_built.fetch_add(1, std::memory_order_relaxed);
      dot_ready[c][k].store(1, std::memory_order_release);
    }
  }
  return s->pixels ? s : nullptr;
}

int gfx_dot_sprites_built() { return dot_built.load(std::memory_order_relaxed); }

void gfx_init() {
  log_msg("> gfxlib < init");
  build_coltab();
  build_icon_remap();
  gfx_fill_bilinear_table(gfx_bilinear_weights);
  std::memcpy(gfx_factorials, kFactorials, sizeof kFactorials);

  img_free(&gfx_dot_colours);
  if (img_load("sormandelix/dotcol.tga", &gfx_dot_colours, -1, -1) != 0)
    log_msg("!! dotcol.tga missing - built-in colours !!");
  dot_sprites_release();
  for (int c = 0; c < 32; ++c) dot_rgb[c] = dot_colour(c);

  img_build_bilinear_weights();
  stbi_set_unpremultiply_on_load(1);
}
