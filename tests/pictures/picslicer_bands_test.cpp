// picslicer's row kernel against blit-by-blit rows, its transpose, and the source drawn row by
// row (in bands taken by the other threads of a rows' pass) against the same source drawing
// each blit on its own (ThreadSanitizer).
#include <algorithm>
#include <array>
#include <thread>
#include <utility>
#include <vector>

#include "core/bands.h"
#include "gfx/blit_kernels.h"
#include "sources/pictures/picslicer_kernels.h"
#include "tests/gfx/kernel_rng.h"
#include "tests/pictures/pic_fixture.h"

namespace {
// Random steps over a row of n from a source row of the same length: spans anywhere, some
// copies, opacities at their ends and between.
std::vector<slice_step> random_steps(kernel_rng& r, const std::vector<uint32_t>& src, int32_t n, int32_t m) {
  std::vector<slice_step> s;
  for (int32_t k = 0; k < m; ++k) {
    const int32_t a = r.in(0, n - 1), b = r.in(a + 1, n);
    const uint32_t pick = r.next() % 8;
    const uint8_t op = pick == 0 ? 255 : pick == 1 ? 0 : pick == 2 ? 2 : static_cast<uint8_t>(r.next());
    s.push_back({src.data() + r.in(0, n - (b - a)), a, b, op, pick == 3});
  }
  return s;
}

TEST(PicslicerKernels, RowTakesItsStepsAsTheBlitRows) {
  if (!coltab) gfx_init();
  ASSERT_TRUE(coltab_rows_follow_formula(0, 128));
  kernel_rng r{0x51ce5u};
  // Each form the processor has: 16 and 8 pixel lanes, bytes alone.
  for (const int32_t lanes : {16, 8, 0}) {
    slicer_row_lanes = lanes;
    for (const int32_t n : {1280, 1, 2, 3, 5, 7, 17, 31, 63, 64, 65, 67}) {
      const int32_t m = n == 1280 ? 12 : 40;
      const std::vector<uint32_t> src = kernel_noise(n, 1, r);
      const std::vector<slice_step> steps = random_steps(r, src, n, m);
      std::vector<uint32_t> want = kernel_noise(n, 1, r), got = want;
      slicer_row_ref(want.data(), steps.data(), m);
      slicer_row(got.data(), 0, n, steps.data(), m);
      ASSERT_EQ(got, want) << "width " << n << " lanes " << lanes;
      // Part of a row leaves the rest as it was.
      const std::vector<uint32_t> before = kernel_noise(n, 1, r);
      got = before;
      const int32_t a = n / 3, e = n - n / 4;
      slicer_row(got.data(), a, e, steps.data(), m);
      want = before;
      slicer_row_ref(want.data(), steps.data(), m);
      for (int32_t x = 0; x < n; ++x)
        ASSERT_EQ(got[size_t(x)], x >= a && x < e ? want[size_t(x)] : before[size_t(x)]) << n << " " << lanes;
    }
  }
  slicer_row_lanes = 16;
}

// Lists of blends of one source row (the shade's fading opacities as the source lays them,
// random ones with 0 and 255 among them) go through their list's map once it is built; a copy
// or two alphas in the source keep the steps. Each list is met first at 1280 pixels, then on
// rows of few pixels, where only the map kept from before folds them: a map kept for another
// list of the same length would give other bytes.
TEST(PicslicerKernels, RowFoldsListsOfOneSourceRow) {
  if (!coltab) gfx_init();
  kernel_rng r{0x5eedu};
  struct list_kind {
    uint32_t alpha;
    int32_t photo_alfa;  // the shade's list at this photo_alfa, or 0: random opacities
    int32_t mixed;       // 1: a copy among the steps, 2: two alphas in the source
    int32_t folds;       // 1: by the map, 0: step by step, -1: either (the map's cost decides)
  };
  const list_kind kinds[] = {{255, 128, 0, 1}, {255, 255, 0, 1}, {200, 90, 0, 1}, {144, 0, 0, -1},
                             {255, 0, 0, -1},  {0, 128, 0, 1},   {255, 128, 1, 0}, {255, 128, 2, 0}};
  for (const int32_t n : {1280, 1, 2, 3, 5, 7, 17, 31, 63, 64, 65, 67})
    for (size_t i = 0; i < std::size(kinds); ++i) {
      const list_kind& k = kinds[i];
      // The same opacities (and source alphas) for every width: a fresh generator per kind.
      kernel_rng o{static_cast<uint32_t>(101 + i)};
      std::vector<uint32_t> src = kernel_noise(n, 1, r);
      for (uint32_t& p : src) p = (p & 0xffffffu) | k.alpha << 24;
      if (k.mixed == 2) src[size_t(n - 1)] ^= 0x01000000u;
      if (k.mixed == 2 && n == 1) continue;
      std::vector<slice_step> steps;
      const auto add = [&](int32_t op) { steps.push_back({src.data(), 0, n, static_cast<uint8_t>(op), false}); };
      if (k.photo_alfa) {
        // A middle row: the pieces' fades from above, its own piece and shade, those from below.
        for (int32_t j = 127; j >= 0; --j) add(k.photo_alfa - j * k.photo_alfa / 128);
        add(k.photo_alfa);
        for (int32_t j = 0; j < 128; ++j) add(k.photo_alfa - j * k.photo_alfa / 128);
      } else {
        for (int32_t j = 0; j < 40; ++j) add(j % 9 == 0 ? 255 : j % 7 == 0 ? 0 : static_cast<int32_t>(o.next() & 0xff));
      }
      if (k.mixed == 1) steps[7].copy = true;
      const int32_t m = static_cast<int32_t>(steps.size());
      // At 1280 the first rows pay for the map; later rows and widths take it.
      for (int32_t pass = 0; pass < (n == 1280 ? 3 : 1); ++pass) {
        std::vector<uint32_t> want = kernel_noise(n, 1, r), got = want;
        const int64_t folds = slicer_row_folds();
        slicer_row_ref(want.data(), steps.data(), m);
        slicer_row(got.data(), 0, n, steps.data(), m);
        ASSERT_EQ(got, want) << "width " << n << " kind " << i << " pass " << pass;
        if (k.folds >= 0 && (n != 1280 || pass == 2)) {
          ASSERT_EQ(slicer_row_folds() > folds, k.folds == 1) << "width " << n << " kind " << i;
        }
      }
    }
}

// Where a folded row still depends on its own bytes, against the steps run over a black and a
// white row (each byte's end grows with the row's byte, so equal ends mean it does not depend);
// and the steps drawn on chosen pixels of a column-like row only.
TEST(PicslicerKernels, RowNeedsAndChosenPixels) {
  if (!coltab) gfx_init();
  kernel_rng r{0xa7u};
  for (const int32_t n : {1280, 720, 1, 2, 3, 5, 7, 17, 31, 33, 64, 67}) {
    for (const uint32_t alpha : {255u, 200u, 0u}) {
      std::vector<uint32_t> src = kernel_noise(n + 1, 1, r);
      for (uint32_t& p : src) p = (p & 0xffffffu) | alpha << 24;
      // The shade's list at photo_alfa 128 over the row but its first and last pixels.
      const int32_t x0 = n > 4 ? 1 : 0, x1 = n > 4 ? n - 1 : n;
      std::vector<slice_step> steps;
      for (int32_t j = 127; j >= 0; --j) steps.push_back({src.data() + 1, x0, x1, static_cast<uint8_t>(128 - j), false});
      for (int32_t j = 0; j < 129; ++j) steps.push_back({src.data() + 1, x0, x1, static_cast<uint8_t>(128 - j), false});
      const int32_t m = static_cast<int32_t>(steps.size());
      std::vector<uint32_t> black(size_t(n), 0xff000000u), white(size_t(n), 0x00ffffffu);
      slicer_row_ref(black.data(), steps.data(), m);
      slicer_row_ref(white.data(), steps.data(), m);
      if (n == 1280) {  // the first rows pay for the map
        std::vector<uint32_t> row = kernel_noise(n, 1, r);
        for (int k = 0; k < 2; ++k) slicer_row(row.data(), 0, n, steps.data(), m);
      }
      const int32_t a = n / 5, e = n - n / 7;
      std::vector<uint8_t> need(size_t(n), 7);
      slicer_row_lanes = alpha == 200u ? 0 : 16;  // the looked-up bytes one by one, and wide
      ASSERT_TRUE(slicer_row_needs(need.data(), a, e, steps.data(), m)) << n << " " << alpha;
      slicer_row_lanes = 16;
      int32_t count = 0;
      for (int32_t x = 0; x < n; ++x) {
        const uint8_t want = x < a || x >= e ? 7 : ((black[size_t(x)] ^ white[size_t(x)]) & 0xffffffu) != 0;
        ASSERT_EQ(need[size_t(x)], want) << "width " << n << " alpha " << alpha << " pixel " << x;
        count += want == 1;
      }
      if (n == 1280 && alpha == 255u) { ASSERT_LT(count, n / 4); }  // few pixels left to draw before the steps
    }
    // A copy among the steps: everything may depend on the row.
    std::vector<uint32_t> src = kernel_noise(n, 1, r);
    std::vector<slice_step> steps(8, slice_step{src.data(), 0, n, 100, false});
    steps[3].copy = true;
    std::vector<uint8_t> need(size_t(n), 7);
    ASSERT_FALSE(slicer_row_needs(need.data(), 0, n, steps.data(), 8));
    ASSERT_EQ(need, std::vector<uint8_t>(size_t(n), 7));
    // Chosen pixels (none, some, all) of a row laid every third pixel of a buffer, in each form
    // the processor has; and with runs of blends of one source over one span (the first longer
    // than a run the wide kernel takes at once), as a column's shade lines come. The sources'
    // fourth bytes random, all one (a photo's), or one but every 40th pixel's.
    for (const int32_t every : {0, 1, 3, 1000})
      for (const bool runs : {false, true})
        for (const int32_t alphas : {0, 1, 2}) {
          slicer_row_lanes = runs ? 16 : every == 1 ? 8 : every == 1000 ? 0 : 16;
          std::vector<uint32_t> from = kernel_noise(n, 1, r);
          for (int32_t x = 0; alphas && x < n; ++x)
            from[size_t(x)] = (from[size_t(x)] & 0xffffffu) | (alphas == 2 && x % 40 == 39 ? 0x31u << 24 : 0xd7u << 24);
          std::vector<slice_step> random = random_steps(r, from, n, 30 + 60 * runs);
          for (size_t k = 1; runs && k < random.size(); ++k)
            if (k < 70 || k % 4) {
              random[k].src = random[k - 1].src;
              random[k].x0 = random[k - 1].x0;
              random[k].x1 = random[k - 1].x1;
              random[k].copy = random[k].copy && k >= 70;
            }
          const int32_t m = static_cast<int32_t>(random.size());
          std::vector<int32_t> at;
          for (int32_t x = 0; x < n; ++x)
            if (every && (every == 1 || r.next() % every == 0)) at.push_back(x);
          std::vector<uint32_t> want = kernel_noise(n, 1, r), buffer = kernel_noise(n * 3, 1, r);
          for (int32_t x = 0; x < n; ++x) buffer[size_t(x) * 3] = want[size_t(x)];
          const std::vector<uint32_t> before = buffer;
          slicer_row_ref(want.data(), random.data(), m);
          slicer_row_at(buffer.data(), 3, at.data(), static_cast<int32_t>(at.size()), random.data(), m);
          for (int32_t i = 0; i < n * 3; ++i) {
            const bool chosen = i % 3 == 0 && std::binary_search(at.begin(), at.end(), i / 3);
            ASSERT_EQ(buffer[size_t(i)], chosen ? want[size_t(i / 3)] : before[size_t(i)])
                << n << " " << every << " " << runs << " " << alphas << " " << i;
          }
        }
    slicer_row_lanes = 16;
  }
}

// A row's list of blends of one source row folded into one map per source byte, against the
// steps one by one: uniform alphas from none to full, the shade's fading opacities and random
// ones; lists it cannot fold leave the row as it was.
TEST(PicslicerKernels, FoldedRowTakesItsStepsAsTheBlitRows) {
  if (!coltab) gfx_init();
  ASSERT_TRUE(coltab_rows_follow_formula(0, 128));
  kernel_rng r{0xf01du};
  slicer_row_lanes = 0;  // the maps' bytes looked up one by one (the other tests look them up wide)
  for (const int32_t n : {1280, 1, 2, 3, 5, 7, 17, 31, 63, 64, 65, 67})
    for (const uint32_t alpha : {255u, 144u, 88u, 32u, 1u, 0u}) {
      if (n != 1280 && n % 2 && (alpha == 88u || alpha == 32u)) continue;  // the costly tables once a width
      std::vector<uint32_t> src = kernel_noise(n + 3, 1, r);
      for (uint32_t& p : src) p = (p & 0xffffffu) | alpha << 24;
      const int32_t x0 = n > 4 ? 2 : 0, x1 = n > 4 ? n - 1 : n;
      std::vector<slice_step> steps;
      // The shade's list around a slice (opacities 1..128 up, 128 twice, down), then random ones.
      for (int32_t o = 1; o <= 128; ++o) steps.push_back({src.data() + 3, x0, x1, static_cast<uint8_t>(o), false});
      for (int32_t o = 128; o >= 1; --o) steps.push_back({src.data() + 3, x0, x1, static_cast<uint8_t>(o), false});
      const int32_t extra = n == 1280 ? 4 : 12;
      for (int32_t k = 0; k < extra; ++k)
        steps.push_back({src.data() + 3, x0, x1, static_cast<uint8_t>(k % 3 == 0 ? 255 : r.next()), false});
      for (const int32_t m : {static_cast<int32_t>(steps.size()), 1, 3, 128 + extra}) {
        const slice_step* st = steps.data() + (m == 128 + extra ? steps.size() - size_t(m) : 0);
        std::vector<uint32_t> want = kernel_noise(n, 1, r), got = want;
        slicer_row_ref(want.data(), st, m);
        ASSERT_TRUE(slicer_row_folded(got.data(), 0, n, st, m));
        ASSERT_EQ(got, want) << "width " << n << " alpha " << alpha << " steps " << m;
      }
      // Not foldable: a copy, another source, another span, two alphas.
      const std::vector<uint32_t> before = kernel_noise(n, 1, r);
      for (int32_t c = 0; c < 4; ++c) {
        std::vector<slice_step> bad(steps.begin(), steps.begin() + 8);
        std::vector<uint32_t> mixed = src;
        if (c == 0) bad[5].copy = true;
        if (c == 1) bad[5].src = src.data() + 2;
        if (c == 2) bad[5].x1 = x1 - 1 > x0 ? x1 - 1 : x1 + 1 <= n ? x1 + 1 : x1;
        if (c == 3) {
          mixed[size_t(3 + x1 - x0 - 1)] ^= 0x80000000u;
          for (slice_step& b : bad) b.src = mixed.data() + 3;
        }
        if ((c == 2 && bad[5].x1 == x1) || (c == 3 && x1 - x0 < 2)) continue;  // a row of one pixel
        std::vector<uint32_t> got = before;
        ASSERT_FALSE(slicer_row_folded(got.data(), 0, n, bad.data(), 8)) << n << " case " << c;
        ASSERT_EQ(got, before);
      }
    }
  slicer_row_lanes = 16;
}

// A row's flags as bits against the rule, for rows of whole words, a word and a bit, and parts
// of words, with flags random, all set and none; the count is the flags set.
TEST(PicslicerKernels, FlagsPackIntoBitsOfWords) {
  kernel_rng r{0xb175u};
  for (const int32_t n : {1280, 1, 7, 8, 9, 63, 64, 65, 67, 131, 1279})
    for (const int32_t kind : {0, 1, 2}) {
      std::vector<uint8_t> flags(static_cast<size_t>(n));
      for (uint8_t& f : flags) f = kind == 0 ? static_cast<uint8_t>(r.next() & 1) : kind == 1;
      const size_t words = size_t(n + 63) / 64;
      std::vector<uint64_t> got(words + 1, 0x5a5a5a5a5a5a5a5aull), want(words + 1, 0x5a5a5a5a5a5a5a5aull);
      std::fill(want.begin(), want.begin() + std::ptrdiff_t(words), 0);
      int32_t set = 0;
      for (int32_t x = 0; x < n; ++x) {
        want[size_t(x / 64)] |= uint64_t{flags[size_t(x)]} << (x % 64);
        set += flags[size_t(x)];
      }
      ASSERT_EQ(slicer_pack_flags(got.data(), flags.data(), n), set) << n << " " << kind;
      ASSERT_EQ(got, want) << n << " " << kind;
    }
}

// Rows r0 .. r1 - 1 of the turned picture (whole, and parts that start and end inside the
// register blocks of 4) against the rule, beside the plain form; the other rows untouched.
TEST(PicslicerKernels, TransposeTurnsRowsIntoColumns) {
  kernel_rng r{77u};
  const struct {
    int32_t w, h, r0, r1;
  } cases[] = {{1280, 720, 0, 1280}, {720, 1280, 0, 720}, {1280, 720, 81, 163}, {1, 1, 0, 1},   {67, 3, 0, 67},
               {5, 33, 0, 5},        {67, 35, 3, 66},     {19, 17, 5, 6},       {4, 4, 0, 4},   {9, 7, 1, 8}};
  for (const auto& c : cases) {
    const std::vector<uint32_t> src = kernel_noise(c.w, c.h, r), before = kernel_noise(c.h, c.w, r);
    std::vector<uint32_t> dst = before, plain = before;
    slicer_transpose(dst.data(), src.data(), c.w, c.h, c.r0, c.r1);
    slicer_transpose_ref(plain.data(), src.data(), c.w, c.h, c.r0, c.r1);
    ASSERT_EQ(dst, plain) << c.w << "x" << c.h << " rows " << c.r0 << ".." << c.r1;
    for (int32_t x = 0; x < c.w; ++x)
      for (int32_t y = 0; y < c.h; ++y)
        ASSERT_EQ(dst[size_t(x) * c.h + y], x >= c.r0 && x < c.r1 ? src[size_t(y) * c.w + x] : before[size_t(x) * c.h + y])
            << c.w << "x" << c.h << " rows " << c.r0 << ".." << c.r1 << " at " << x << "," << y;
  }
}

class PicslicerBands : public pictest::Pictures {
 protected:
  image pic{};
  void TearDown() override {
    picslicer_rows = true;
    picslicer_pool_release();
    Pictures::TearDown();
    img_free(&pic);
  }
  // A picture of random colours and fourth bytes (every fifth 0 unless opaque: 254 or 255, or
  // all 255 with `opaque` 2, as a picture from a photo).
  void picture(int w, int h, int opaque = 0) {
    img_alloc32(&pic, w, h);
    kernel_rng r{9u};
    auto* px = reinterpret_cast<uint32_t*>(pic.pixels);
    for (int i = 0; i < w * h; ++i)
      px[i] = opaque == 2 ? r.next() | 0xFF000000u
              : opaque    ? r.next() | 0xFE000000u
                          : r.next() & (i % 5 ? 0xFFFFFFFFu : 0x00FFFFFFu);
    imgcache_add(&pic, "slice", "browser");
  }
  // Three frames of one setting drawn blit by blit, then row by row with `threads` in the pass
  // (1: no pass): the same frames, kept background and fourth bytes included.
  void same_frames(const std::vector<const char*>& setting, int threads) {
    pictest::Row s(picslicer_proc, "picslicer", &frame);
    s.row = 1;
    s.send(SRC_MSG_POOL_READY);
    s.reset();
    for (const char* l : setting) s.load(l);
    kernel_rng r{3u};
    for (uint32_t& v : frame) v = r.next();
    for (uint32_t& v : work[1]) v = r.next();
    for (int f = 0; f < 3; ++f) {
      const std::vector<uint32_t> before = frame, kept = work[1];
      picslicer_rows = false;
      s.render();
      const std::vector<uint32_t> want = frame, want_kept = work[1];
      if (f == 0) { ASSERT_NE(want, before) << "nothing drawn"; }
      frame = before;
      work[1] = kept;
      picslicer_rows = true;
      if (threads > 1) {
        row_bands_open(threads);
        std::vector<std::thread> helpers;
        for (int t = 1; t < threads; ++t) helpers.emplace_back(row_bands_help);
        s.render();
        row_bands_help();
        for (auto& h : helpers) h.join();
      } else {
        s.render();
      }
      ASSERT_EQ(frame, want) << setting.back() << " frame " << f << " on " << screen_width << "x" << screen_height
                             << " from " << pic.width << "x" << pic.height;
      ASSERT_EQ(work[1], want_kept) << setting.back() << " frame " << f;
      eng_time_ms += 370;
    }
  }
};

const std::vector<std::vector<const char*>> kSettings = {
    {"v1,1", "dir_h,1", "dir_v,1", "shade,1", "v9,12", "photo_alfa,128", "levels,128", "keep_bg,1"},
    {"v1,3", "v3,9", "dir_h,1", "dir_v,1", "shade,1", "v9,5", "photo_alfa,255", "skip,3", "skip_add,1"},
    {"v1,2", "dir_h,1", "dir_v,1", "photo_alfa,90", "v4,7", "v6,300", "v8,11"},
    {"v1,1", "dir_h,1", "dir_v,1", "overlay,1", "overlay_alfa,128"},
    {"v1,4", "dir_h,0", "dir_v,1", "shade,1", "v9,300", "photo_alfa,300", "v5,7", "v7,13"},
    {"v1,1", "dir_h,1", "dir_v,1", "shade,1", "v9,6", "photo_alfa,255", "keep_bg,1"},
    // Shade lines reaching further than the frame, slices of many sizes, every other skipped.
    {"v1,2", "v3,40", "v4,3", "dir_h,1", "dir_v,1", "shade,1", "v9,200", "photo_alfa,200", "skip,2"},
    // One slice taller and wider than the frame.
    {"v1,100", "dir_h,1", "dir_v,1", "shade,1", "v9,7", "photo_alfa,255"},
};

TEST_F(PicslicerBands, RowsDrawTheBlitsPixels) {
  // Pictures larger and smaller than the frame (offsets, wraps and clipped blits) and of its
  // width (opaque slices over whole rows).
  // Pictures of one alpha fold the rows' lists (and their columns') into maps; on a frame wider
  // than 64 pixels the column bands start and end inside the rows' words of flags.
  for (const auto& [fw, fh, pw, ph, opaque] :
       {std::array{67, 45, 90, 70, 0}, std::array{64, 48, 40, 30, 0}, std::array{64, 48, 64, 61, 0},
        std::array{64, 48, 64, 61, 1}, std::array{64, 48, 64, 61, 2}, std::array{64, 48, 64, 48, 2},
        std::array{131, 40, 131, 57, 2}}) {
    screen(fw, fh);
    picslicer_pool_release();
    img_free(&pic);
    picture(pw, ph, opaque);
    const int64_t folds = slicer_row_folds();
    for (const auto& setting : kSettings) same_frames(setting, 1);
    if (opaque == 2) { ASSERT_GT(slicer_row_folds(), folds) << "no row went through a map"; }
  }
}

TEST_F(PicslicerBands, TakenByHelpersDrawThePlainFrame) {
  screen(67, 45);
  picture(90, 70);
  same_frames(kSettings[0], 4);
  same_frames(kSettings[1], 4);
  // A picture of one alpha: the columns drawn only where the rows still need them.
  picslicer_pool_release();
  img_free(&pic);
  screen(64, 48);
  picture(64, 61, 2);
  same_frames(kSettings[0], 4);
}
}  // namespace
