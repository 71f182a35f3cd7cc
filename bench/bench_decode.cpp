// Decoding a 1280x720 picture held in memory, per format.
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "bench/bench_util.h"
#include "core/mem.h"
#include "gfx/jpeg.h"
#include "gfx/picture.h"
#include "tests/jpeg_encode.h"

namespace {
// Times three picture decoders on the same generated frame, encoded in memory as TGA, PNG and
// JPEG. Each benchmark encodes its picture first and passes the bytes to decode_bench, so encoding
// is not timed. The encoded string is a temporary that lives until decode_bench returns, which
// keeps the data pointer valid throughout the loop.
std::vector<uint8_t> rgb_frame() {
  auto f = bench_frame();
  std::vector<uint8_t> rgb(f.size() * 3);
  for (size_t i = 0; i < f.size(); ++i) {
    rgb[i * 3] = static_cast<uint8_t>(f[i] >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(f[i] >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(f[i]);
  }
  return rgb;
}

std::string tga_24() {
  auto rgb = rgb_frame();
  // An 18-byte TGA header: type 2 is uncompressed true colour, and sizes are stored low byte
  // first, so 1280 becomes 0, 5 and 720 becomes 208, 2.
  std::string t(18, '\0');
  t[2] = 2;
  t[12] = static_cast<char>(kBenchW & 255);
  t[13] = static_cast<char>(kBenchW >> 8);
  t[14] = static_cast<char>(kBenchH & 255);
  t[15] = static_cast<char>(kBenchH >> 8);
  t[16] = 24;
  for (size_t i = 0; i < rgb.size(); i += 3) {
    // TGA keeps its pixels as blue, green, red, so the RGB triple is written backwards.
    t += static_cast<char>(rgb[i + 2]);
    t += static_cast<char>(rgb[i + 1]);
    t += static_cast<char>(rgb[i]);
  }
  return t;
}

std::string png_24() {
  auto rgb = rgb_frame();
  std::string out;
  // Appending keeps the output whole even if the writer delivers it in several pieces.
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        static_cast<std::string*>(ctx)->append(static_cast<char*>(data), static_cast<size_t>(size));
      },
      &out, kBenchW, kBenchH, 3, rgb.data(), kBenchW * 3);
  return out;
}

std::string jpeg_24() {
  auto rgb = rgb_frame();
  return testsup::jpeg_encode(kBenchW, kBenchH, 3, rgb.data(), 85);
}

template <typename Decode>
void decode_bench(benchmark::State& state, const std::string& bytes, Decode decode) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  for (auto _ : state) {
    image img{};
    if (!decode(data, bytes.size(), &img)) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::DoNotOptimize(img.pixels);
    // Freed inside the loop, so memory does not grow with the round count; the measured time
    // includes this release.
    mem_free(img.pixels, 0);
  }
  bench_set_fps(state);
}
}  // namespace

static void BM_decode_tga_1280x720(benchmark::State& state) {
  decode_bench(state, tga_24(), [](const uint8_t* d, size_t n, image* img) {
    return img_decode_tga_mem(d, n, img, 0) == 0;
  });
}
static void BM_decode_png_1280x720(benchmark::State& state) {
  decode_bench(state, png_24(), [](const uint8_t* d, size_t n, image* img) {
    return img_decode_stb_mem(d, n, img) == 0;
  });
}
// This loader reports success as 1 while the other two return 0; each lambda turns its own code
// into the bool that decode_bench tests.
static void BM_decode_jpeg_1280x720(benchmark::State& state) {
  decode_bench(state, jpeg_24(), [](const uint8_t* d, size_t n, image* img) {
    return img_load_jpeg_mem(d, n, img) == 1;
  });
}
BENCHMARK(BM_decode_tga_1280x720);
BENCHMARK(BM_decode_png_1280x720);
BENCHMARK(BM_decode_jpeg_1280x720);
