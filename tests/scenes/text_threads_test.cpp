// The banner and the poem visualiser in two rows on the same entry, rendered by the render
// workers at once: each row's frame is the one it renders alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/eng_run.h"
#include "app/engine.h"
#include "core/clock.h"
#include "core/mem.h"
#include "core/pack.h"
#include "mixer/mix_frame.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {
// The probe looks for words in sight over this much of the show's own time: one whole turn of
// the poem's words (rot_yadd).
constexpr int32_t probe_span_ms = 3000;

// A run seeds its generator from the timer (the poem words' places come from it): a timer that
// stands still places them alike in every run. The show's time goes by fixed steps (fps25).
struct StillTimer {
  StillTimer() { clock_set_timer([]() -> uint32_t { return 1000; }); }
  ~StillTimer() { clock_set_timer(nullptr); }
};

void rows_alone_match(const char* source, const std::vector<const char*>& lines) {
  testsup::ScratchDir dir;
  const StillTimer still;
  const std::string pack = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
  ASSERT_EQ(pack_open(pack.c_str()), 0);
  testsup::write_file("sormandelix.ini", std::string("nosound\ntimeline_play\nfps25\nres_x=320\nres_y=240\n"
                                                     "render_mth=4\nsource_") + source + "\n");
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  ASSERT_EQ(eng_render_mode, 4);
  const int32_t idx = src_registry_find(source);
  ASSERT_GE(idx, 0);
  for (int32_t row : {1, 2}) {
    ASSERT_EQ(src_row_load(row, idx), 1);
    for (const char* l : lines) {
      source_ctx ctx{};
      ctx.line = l;
      src_row_send(row, SRC_MSG_LOAD_LINE, &ctx);
    }
  }
  EXPECT_EQ(eng_run_frames(20), 20);
  const size_t n = size_t(screen_width) * size_t(screen_height);
  // Turning words can all stand outside the depth window or the screen at one moment: probe
  // frame by frame through a whole turn of the show's time (fixed steps, so no wall clock)
  // until words are in sight.
  const int32_t probe_start = eng_time_ms;
  for (;;) {
    std::vector<uint32_t> probe(n, 0);
    uint32_t* pf = probe.data();
    src_row_render_plain(1, &pf);
    bool any = false;
    for (size_t i = 0; i < n; ++i) any |= (probe[i] & 0xFFFFFFu) != 0;
    if (any || eng_time_ms - probe_start >= probe_span_ms) break;
    if (eng_run_frames(1) != 1) {
      ADD_FAILURE() << "the run ended at " << eng_time_ms << " ms";
      break;
    }
  }
  for (int32_t row : {1, 2}) {
    SCOPED_TRACE(row);
    const std::vector<uint32_t> shown(mix_row_buffer(row), mix_row_buffer(row) + n);
    std::vector<uint32_t> alone(n, 0x12345678u);
    uint32_t* f = alone.data();
    src_row_render_plain(row, &f);
    bool lit = false;
    for (size_t i = 0; i < n; ++i) lit |= (alone[i] & 0xFFFFFFu) != 0;
    EXPECT_TRUE(lit);
    size_t differ = 0;
    for (size_t i = 0; i < n; ++i) differ += (shown[i] & 0xFFFFFFu) != (alone[i] & 0xFFFFFFu);
    EXPECT_EQ(differ, 0u);
  }
  eng_shutdown();
  pack_close();
}

TEST(TextThreads, BannerRowsInRenderModeFour) {
  rows_alone_match("banner", {"banner,credits", "time_show,400", "show"});
}

TEST(TextThreads, PoemvizRowsInRenderModeFour) {
  rows_alone_match("poemviz", {"banner,sea", "shift_x,100", "rot_yadd,3000", "line,1", "circ,1"});
}
}  // namespace
