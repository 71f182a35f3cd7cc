// Every full-frame kernel of the mixer at 1280x720 on one core, fast form and plain form,
// beside BM_memcpy_frame_1280x720. Frames are not restored between runs: the kernels' cost
// does not depend on the values, and a copy per run would blur the figures.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "core/mem.h"
#include "gfx/coltab.h"
#include "mixer/kernels/kernel_par.h"
#include "mixer/kernels/mix_kernels.h"

namespace {
// One set of buffers serves the whole run. The kernels that write into a work on what the kernel
// before them left there, so the contents depend on which benchmarks ran earlier.
struct frames {
  std::vector<uint32_t> a = bench_frame(kBenchW, kBenchH, 1), b = bench_frame(kBenchW, kBenchH, 2);
  // The 64 extra pixels a row are 64 * 4 = 256 bytes, the same 256 that the blend_frames_stride
  // entry passes as its last argument.
  std::vector<uint32_t> wide = bench_frame(kBenchW + 64, kBenchH, 3);
  std::vector<uint8_t> plane_a = std::vector<uint8_t>(size_t{kBenchW} * kBenchH),
                       plane_b = std::vector<uint8_t>(size_t{kBenchW} * kBenchH);
  std::vector<int32_t> offsets = std::vector<int32_t>(size_t{kBenchW} * kBenchH);
  // Left at zero. halve() reads all of it, while halve_frame() takes only the first 2560 * 1440
  // pixels, packed without gaps.
  std::vector<uint32_t> big = std::vector<uint32_t>(size_t{mix_halve_src_w} * mix_halve_src_h);
  uint8_t levels[256];
  frames() {
    // The shift and the cast keep bits 3 to 10 of each pixel, so the map mixes bits of two
    // neighbouring channels.
    for (size_t i = 0; i < plane_b.size(); ++i) plane_b[i] = static_cast<uint8_t>(b[i] >> 3);
    // A gentle swirl: nearby source pixels, as a remap effect would read them.
    for (int y = 0; y < kBenchH; ++y)
      for (int x = 0; x < kBenchW; ++x) {
        // The modulo wraps both coordinates, so no offset leaves the frame. At x = 1279, y = 15,
        // sx is 1294 % 1280 = 14 and sy is 15 + 7 = 22.
        int sx = (x + (y & 15)) % kBenchW, sy = (y + (x & 7)) % kBenchH;
        // Offsets count bytes, hence the 4: the pixel above gives (22 * 1280 + 14) * 4 = 112696.
        // The largest possible, 3686396, fits an int32_t with ease.
        offsets[static_cast<size_t>(y) * kBenchW + x] = (sy * kBenchW + sx) * 4;
      }
    // A falling table: entry 0 holds 255 and entry 255 holds 0.
    for (int i = 0; i < 256; ++i) levels[i] = static_cast<uint8_t>(255 - i);
  }
};

// Built on the first call, not at program start, so registering the benchmarks allocates no
// frames. Later calls return the same object with its contents as they were left.
frames& F() {
  static frames f;
  return f;
}

using body = std::function<void(frames&)>;
// Both bodies get the same arguments, so a pair of figures differs only by the kernel called.
struct kernel_bench {
  const char* name;
  body fast, ref;
};

// The argument list comes in its own parentheses, which hide its commas from the preprocessor and
// let it stand right after the function name. The f in it is the lambda's parameter. fn must be a
// bare name, because _ref is pasted onto it, and the _ref twin must accept the same arguments.
#define KB(name, fn, args) \
  {name, [](frames& f) { fn args; }, [](frames& f) { fn##_ref args; }}

// Must stay above registered: globals in one source file are initialised from top to bottom, and
// registered walks this table before main starts.
const kernel_bench kBenches[] = {
    KB("blend_frames", mix_blend_frames, (f.a.data(), f.b.data(), 100, -1)),
    KB("blend_frames_stride", mix_blend_frames_stride, (f.a.data(), f.wide.data(), 100, 256)),
    KB("blend_by_map", mix_blend_by_map, (f.a.data(), f.b.data(), f.plane_b.data(), f.levels)),
    KB("blend_lumakey", mix_blend_lumakey, (1, f.a.data(), f.b.data(), 128, -1)),
    KB("lumashade", mix_lumashade, (1, f.a.data(), f.b.data(), 128)),
    KB("multiply_frames", mix_multiply_frames, (f.a.data(), f.b.data(), 100)),
    KB("invert_level", mix_invert_level, (f.a.data(), 100)),
    KB("add_frames", mix_add_frames, (f.a.data(), f.b.data(), 100, -1)),
    KB("add_frames_px", mix_add_frames_px, (f.a.data(), f.b.data(), 100, -1)),
    KB("sub_frames", mix_sub_frames, (f.a.data(), f.b.data(), 100)),
    KB("add_sat", mix_add_sat, (f.a.data(), f.b.data())),
    KB("sub_sat", mix_sub_sat, (f.a.data(), f.b.data())),
    KB("add_colour_sat", mix_add_colour_sat, (f.a.data(), 0x00102030u, -1)),
    KB("mul_frames", mix_mul_frames, (f.a.data(), f.b.data())),
    KB("tint", mix_tint, (f.a.data(), 0xFFF0E0D0u)),
    KB("scale_plane8", mix_scale_plane8, (f.plane_a.data(), f.plane_b.data(), 200)),
    KB("luma_to_alpha", mix_luma_to_alpha, (f.a.data())),
    KB("greyscale", mix_greyscale, (f.a.data())),
    KB("frame_to_luma8", mix_frame_to_luma8, (f.plane_a.data(), f.b.data())),
    KB("saturation", mix_saturation, (f.a.data(), 90)),
    KB("threshold_luma", mix_threshold_luma, (f.a.data(), 100, 0, 0xFFFFFFu)),
    KB("threshold_channels", mix_threshold_channels, (f.a.data(), 100, 0, 0xFFFFFFu)),
    KB("copy_above_luma", mix_copy_above_luma, (f.a.data(), f.b.data(), 100)),
    KB("copy_below_luma", mix_copy_below_luma, (f.a.data(), f.b.data(), 100)),
    KB("remap_frame", mix_remap_frame, (f.b.data(), int64_t{kBenchW} * kBenchH, f.a.data(), f.offsets.data())),
    KB("displace_frame", mix_displace_frame, (f.a.data(), f.b.data(), f.b.data(), 100)),
    KB("deinterlace_even", mix_deinterlace_even, (f.b.data(), f.a.data(), kBenchW, kBenchH)),
    KB("deinterlace_odd", mix_deinterlace_odd, (f.b.data(), f.a.data(), kBenchW, kBenchH)),
    KB("fill_ramp", mix_fill_ramp, (f.a.data(), 0x00C08040u, int64_t{kBenchW} * kBenchH, 1)),
    KB("fill_rows_ramp", mix_fill_rows_ramp, (f.a.data(), f.b.data(), kBenchH, 2)),
};

// All setup, the lumakey table and the first building of the frames included, comes before the
// loop and so stays out of the timing.
void run(benchmark::State& state, const body& fn) {
  mix_kernel_threads = 1;
  BenchScreen screen;
  if (!coltab) gfx_init();
  mix_lumakey_table_build(1, 0);
  frames& f = F();
  for (auto _ : state) {
    // The call through std::function costs one indirect jump per frame, nothing beside 921600
    // pixels.
    fn(f);
    benchmark::DoNotOptimize(f.a.data());
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}

// mix_halve_2160 reads a 3840 x 2160 frame into 1920 x 1080, whatever the screen: about nine
// of our frames read and two and a quarter written per run.
void halve(benchmark::State& state, bool ref) {
  mix_kernel_threads = 1;
  // Static, because the library may call this function several times while it settles the
  // iteration count; the buffer is then allocated once and its pages are already mapped.
  static std::vector<uint32_t> dst(size_t{1920} * 1080);
  frames& f = F();
  const int64_t sn = int64_t{mix_halve_src_w} * mix_halve_src_h;
  for (auto _ : state) {
    if (ref) mix_halve_2160_ref(dst.data(), 1920 * 1080, f.big.data(), sn);
    else mix_halve_2160(dst.data(), 1920 * 1080, f.big.data(), sn);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}

// The any-size form at the particle canvas's size: 2560 x 1440 into one 1280 x 720 frame.
void halve_frame(benchmark::State& state, bool ref) {
  // Set here too, so the figure does not depend on which benchmark ran before.
  mix_kernel_threads = 1;
  static std::vector<uint32_t> dst(size_t{kBenchW} * kBenchH);
  frames& f = F();
  for (auto _ : state) {
    if (ref) mix_halve_ref(dst.data(), kBenchW, kBenchH, f.big.data());
    else mix_halve(dst.data(), kBenchW, kBenchH, f.big.data());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  bench_set_fps(state);
}

// The lambda is called on the spot to give the bool its value, which makes registration a side
// effect of start-up. The two halving kernels are added by hand because they use other sizes and
// their own destination.
const bool registered = [] {
  for (const kernel_bench& k : kBenches) {
    const std::string n = k.name;
    // Copied out of the table so that each registered lambda owns its body.
    const body fast = k.fast, ref = k.ref;
    benchmark::RegisterBenchmark(("BM_mix_kernel/" + n).c_str(), [fast](benchmark::State& s) { run(s, fast); });
    benchmark::RegisterBenchmark(("BM_mix_kernel_ref/" + n).c_str(), [ref](benchmark::State& s) { run(s, ref); });
  }
  benchmark::RegisterBenchmark("BM_mix_kernel/halve_2160", [](benchmark::State& s) { halve(s, false); });
  benchmark::RegisterBenchmark("BM_mix_kernel_ref/halve_2160", [](benchmark::State& s) { halve(s, true); });
  benchmark::RegisterBenchmark("BM_mix_kernel/halve_1280x720", [](benchmark::State& s) { halve_frame(s, false); });
  benchmark::RegisterBenchmark("BM_mix_kernel_ref/halve_1280x720", [](benchmark::State& s) { halve_frame(s, true); });
  return true;
}();
}  // namespace
