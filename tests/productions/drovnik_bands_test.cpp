// drovnik's banded drawing against its plain form: the item lists replayed band by band (in
// any bands, on any threads, or sorted into the shared replay's bands) give the frame the items
// drawn one by one give, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/bands.h"
#include "core/clock.h"
#include "core/mem.h"
#include "core/pack.h"
#include "gfx/coltab.h"
#include "sources/productions/drovnik/drovnik.h"
#include "sources/productions/drovnik/drovnik_pen.h"

namespace {
void bands_store() {
  // A static local is set up once, so the pack is read by the first test that asks and later calls
  // do nothing. drovnik_init() needs the pack open, hence the order inside.
  static const bool built = [] {
    pack_open(SORM_BUILD_DIR "/sormandelix.dat");
    drovnik_init();
    pack_close();
    return true;
  }();
  (void)built;
}

struct BandScreen {
  // Member initialisers run before the constructor's body, so these hold the old size by the time
  // the body sets the new one.
  int32_t keep_w = screen_width, keep_h = screen_height;
  BandScreen(int32_t w, int32_t h) {
    screen_width = w;
    screen_height = h;
    if (!coltab) gfx_init();
  }
  ~BandScreen() {
    screen_width = keep_w;
    screen_height = keep_h;
  }
  // Copying is ruled out because a copy's destructor would restore the screen size a second time,
  // possibly in the middle of a test.
  BandScreen(const BandScreen&) = delete;
  BandScreen& operator=(const BandScreen&) = delete;
};

// Every kind of primitive, many reaching past the frame, and the overlay twice.
void bands_random_items(drovnik_pen& pen, int32_t w, int32_t h, uint32_t seed, const uint32_t* overlay) {
  // The numbers depend on the seed alone, so calling this with two pens gives both the same items.
  // r() includes both ends: r(-3, 3) takes a remainder from 0 to 6 and adds -3.
  uint32_t s = seed;
  auto r = [&s](int32_t lo, int32_t hi) {
    s = s * 1103515245u + 12345u;
    return lo + static_cast<int32_t>((s >> 8) % static_cast<uint32_t>(hi - lo + 1));
  };
  for (int i = 0; i < 400; ++i) {
    const int32_t x0 = r(-w / 2, w + w / 2), y0 = r(-h / 2, h + h / 2), x1 = r(-w / 2, w + w / 2);
    const int32_t y1 = r(-h / 2, h + h / 2), level = r(0, 255), op = r(0, 255);
    switch (i % 8) {
      case 0: pen.line_aa(x0, y0, x1, y1, level, op, i & 1); break;
      case 1: pen.line_aa_step(x0, y0, x1, y1, r(1, 3), level, op, i & 2); break;
      case 2: pen.line_step(x0, y0, x1, y1, 2, level); break;
      case 3: pen.tri(x0, y0, x1, y1, r(-2 * w, 2 * w), r(-2 * h, 2 * h), level); break;
      case 4: pen.disc_aa(x0, y0, r(0, h / 2), level, op); break;
      case 5: pen.ring_aa(x0, y0, r(0, h), level, op); break;
      case 6: pen.ring_alpha(x0, y0, r(0, h), level, op); break;
      default:
        // The overlay comes at i = 7, 167 and 327, so there are items both beneath and above it
        // and the replay has to keep their order.
        if (i % 160 == 7) pen.overlay(overlay);
        else pen.line_aa(x0, y0, x0 + r(-3, 3), y0 + r(-3, 3), level, 64, 1);
        break;
    }
  }
  // Curves: paths of short steps with a level a segment, wandering past the edges and back.
  for (int i = 0; i < 12; ++i) {
    std::vector<int32_t> xy, levels;
    int32_t x = r(-4, w + 3), y = r(-4, h + 3);
    // Paths of no points and of a single point are among these, so the pen has to cope with a
    // curve that has no segment.
    const int32_t points = r(0, 60);
    for (int32_t k = 0; k < points; ++k) {
      xy.push_back(x);
      xy.push_back(y);
      levels.push_back(r(0, 255));
      if (r(0, 9) == 0) x = r(-w, 2 * w), y = r(-h, 2 * h);
      else x += r(-4, 4), y += r(-4, 4);
    }
    pen.line_aa_path(xy.data(), levels.data(), points, r(0, 255));
  }
}

TEST(DrovnikBands, ListsReplayedInAnyBandsMatchThePlainPen) {
  struct Size {
    int32_t w, h;
  };
  for (const Size sz : {Size{1280, 720}, Size{97, 61}, Size{33, 17}, Size{9, 5}}) {
    BandScreen screen(sz.w, sz.h);
    const size_t n = static_cast<size_t>(sz.w) * (sz.h + 1);
    std::vector<uint32_t> overlay(n);
    for (size_t i = 0; i < n; ++i) overlay[i] = static_cast<uint32_t>(i * 2654435761u);
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      std::vector<uint32_t> plain(n, 0);
      drovnik_pen direct(plain.data(), 0, nullptr);
      bands_random_items(direct, sz.w, sz.h, seed, overlay.data());
      std::vector<drovnik_cmd> list;
      std::vector<uint32_t> scratch(n, 0xDEADBEEFu);
      // Given a list, the pen stores its items instead of drawing them; the scratch frame is only
      // there to show that it stays untouched.
      drovnik_pen recorder(scratch.data(), -1, &list);
      bands_random_items(recorder, sz.w, sz.h, seed, overlay.data());
      EXPECT_EQ(scratch, std::vector<uint32_t>(n, 0xDEADBEEFu)) << "recording draws nothing";
      const std::vector<drovnik_cmd>* lists[2] = {&list, nullptr};
      // The plain frame began as zeros, this one does not, so the replay has to clear its own rows
      // before drawing. The same fill in the row below the picture shows any write past the last
      // band.
      std::vector<uint32_t> banded(n, 0x77777777u);
      // Bands of very uneven height, among them single rows. For height 5 the cuts are 0, 1, 1, 2,
      // 3, 5; the empty band from 1 to 1 is skipped by the test in the loop.
      const int32_t cuts[] = {0, 1, sz.h / 3, sz.h / 3 + 1, sz.h - 2, sz.h};
      for (size_t b = 0; b + 1 < sizeof cuts / sizeof cuts[0]; ++b)
        if (cuts[b + 1] > cuts[b]) drovnik_replay_rows(banded.data(), lists, 2, overlay.data(), cuts[b], cuts[b + 1]);
      const size_t px = static_cast<size_t>(sz.w) * sz.h;
      for (size_t i = 0; i < px; ++i) ASSERT_EQ(banded[i], plain[i]) << sz.w << "x" << sz.h << " seed " << seed << " pixel " << i;
      EXPECT_EQ(banded[px], 0x77777777u) << "the spare row stays";
      // Sorted into the shared replay's bands first, each band drawing only its own.
      drovnik_bins bins;
      drovnik_bin(list, &bins);
      const drovnik_bins* bin_lists[2] = {&bins, nullptr};
      std::vector<uint32_t> binned(n, 0x77777777u);
      drovnik_replay_bins(binned.data(), lists, bin_lists, 2, overlay.data());
      for (size_t i = 0; i < px; ++i)
        ASSERT_EQ(binned[i], plain[i]) << sz.w << "x" << sz.h << " seed " << seed << " pixel " << i;
      EXPECT_EQ(binned[px], 0x77777777u) << "the spare row stays";
    }
  }
}

// One block per path, ticked alike; scene s from 2 s on, the frames after 4, 8 and 12 s.
void bands_scene_frames(int32_t scene, bool threads, int64_t* lit) {
  // Both blocks are copied from the same freshly reset state, so from here on a difference can
  // only come from how the frames are drawn.
  drovnik_reset();
  auto ref = std::make_unique<drovnik_block>(drovnik_live);
  auto fast = std::make_unique<drovnik_block>(drovnik_live);
  for (drovnik_block* b : {ref.get(), fast.get()}) {
    // Scene 4 is loaded in two steps, scene 1 first and then 4, so it is entered from another
    // scene.
    const std::string line = "scene," + std::to_string(scene == 4 ? 1 : scene);
    source_ctx c{};
    c.params = b;
    c.line = line.c_str();
    drovnik_proc(SRC_MSG_LOAD_LINE, &c);
    if (scene == 4) {
      c.line = "scene,4";
      drovnik_proc(SRC_MSG_LOAD_LINE, &c);
    }
  }
  const size_t n = static_cast<size_t>(screen_width) * (screen_height + 1);
  std::vector<uint32_t> a(n, 1), b(n, 2);
  const int32_t start = eng_time_ms;
  for (int k = 1; k <= 3; ++k) {
    eng_time_ms = start + 4000 * k;
    drovnik_tick(ref.get(), 40);
    drovnik_tick(fast.get(), 40);
    uint32_t* fa = a.data();
    uint32_t* fb = b.data();
    source_ctx ca{}, cb{};
    ca.params = ref.get();
    ca.frame = &fa;
    cb.params = fast.get();
    cb.frame = &fb;
    drovnik_frame_ref(&ca);
    if (threads) {
      // The four are three helpers and this thread, which draws the frame and then calls
      // row_bands_help() itself. All helpers are joined before b is compared, so nobody is still
      // writing to it.
      row_bands_open(4);
      std::thread helpers[3];
      for (auto& t : helpers) t = std::thread(row_bands_help);
      drovnik_frame(&cb);
      row_bands_help();
      for (auto& t : helpers) t.join();
    } else {
      drovnik_frame(&cb);
    }
    const size_t px = static_cast<size_t>(screen_width) * screen_height;
    for (size_t i = 0; i < px; ++i)
      ASSERT_EQ(b[i], a[i]) << "scene " << scene << " frame " << k << " pixel " << i;
    // Drawing has to leave both blocks alike too, since the next tick goes on from them. A failed
    // check ends only this function; the caller carries on with the next scene.
    ASSERT_EQ(std::memcmp(ref.get(), fast.get(), sizeof(drovnik_block)), 0) << "scene " << scene;
    for (size_t i = 0; i < px; ++i) *lit += (a[i] & 0xFFFFFF) != 0;
  }
}

TEST(DrovnikBands, EverySceneDrawsAsThePlainFrame) {
  bands_store();
  float* spec = eng_spectrum();
  // A fixed spectrum between 0.01 and 0.09 gives the scenes something to react to and is the same
  // for both ways of drawing.
  for (int i = 0; i < 256; ++i) spec[i] = static_cast<float>(0.05 + 0.04 * std::sin(i * 0.3));
  struct Case {
    int32_t w, h;
    bool threads;
  };
  // Alone on its thread the frame is drawn straight into the frame, with helpers from lists.
  for (const Case c : {Case{1280, 720, true}, Case{1280, 720, false}, Case{97, 61, false}, Case{31, 9, false}}) {
    BandScreen screen(c.w, c.h);
    for (int32_t scene = 0; scene <= 4; ++scene) {
      int64_t lit = 0;
      // Each scene moves the clock on by 12 s, so it is set back here and every scene starts at
      // the same time.
      eng_time_ms = 100000;
      bands_scene_frames(scene, c.threads, &lit);
      // Two empty frames would match as well; this count makes sure that the plain frames at full
      // size really show something.
      if (c.w == 1280 && scene != 2) { EXPECT_GT(lit, 20000) << "scene " << scene; }
    }
  }
}

// Helpers take the pieces of the item pass and the bands of the replay (sorted into bands) on a
// small odd frame: every scene draws the plain frame.
TEST(DrovnikBandsThreads, EverySceneOnFourThreadsDrawsThePlainFrame) {
  bands_store();
  float* spec = eng_spectrum();
  for (int i = 0; i < 256; ++i) spec[i] = static_cast<float>(0.05 + 0.04 * std::sin(i * 0.3));
  BandScreen screen(321, 181);
  for (int32_t scene = 0; scene <= 4; ++scene) {
    // The count is only there to satisfy the call; this test relies on the comparison alone.
    int64_t lit = 0;
    eng_time_ms = 100000;
    bands_scene_frames(scene, true, &lit);
  }
}
}  // namespace
