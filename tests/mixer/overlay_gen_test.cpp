// The overlay generators' table, envelope, start / on / off / end, the "fx_overlay" event and
// their place in the mixer frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/script_define.h"
#include "core/clock.h"
#include "core/mem.h"
#include "frame_support.h"
#include "mixer/overlays/overlay_gen.h"

namespace {

struct rendered {
  int kind;
  int32_t level;
  int32_t param;
};
std::vector<rendered> calls;

template <int K>
void spy(uint32_t*, uint32_t*, int32_t level, int32_t param) {
  calls.push_back({K, level, param});
}

// Every row renders into the spy; a tiny output frame of our own; clean table afterwards.
struct spy_table {
  overlay_render_proc keep[overlay_gen_kinds];
  int32_t keep_w = screen_width, keep_h = screen_height, keep_time = eng_time_ms;
  uint32_t* keep_out = frame_output;
  std::vector<uint32_t> out = std::vector<uint32_t>(8 * 2, 0x00406080u);
  spy_table() {
    static constexpr overlay_render_proc spies[overlay_gen_kinds] = {
        spy<0>, spy<1>, spy<2>, spy<3>, spy<4>, spy<5>, spy<6>};
    for (int k = 0; k < overlay_gen_kinds; ++k) {
      keep[k] = overlay_gens[k].render;
      overlay_gens[k].render = spies[k];
    }
    overlay_gen_reset();
    calls.clear();
    screen_width = 8;
    screen_height = 2;
    frame_output = out.data();
    eng_time_ms = 1000;
  }
  ~spy_table() {
    for (int k = 0; k < overlay_gen_kinds; ++k) overlay_gens[k].render = keep[k];
    overlay_gen_reset();
    script_define_clear();
    screen_width = keep_w;
    screen_height = keep_h;
    frame_output = keep_out;
    eng_time_ms = keep_time;
  }
  // One pass at engine time `ms`; the levels drawn.
  std::vector<rendered> pass_at(int32_t ms) {
    calls.clear();
    eng_time_ms = ms;
    mix_overlay_pass();
    return calls;
  }
};

TEST(OverlayEnvelope, LevelsOfEachPhase) {
  struct row {
    int32_t t, in, hold, out, base, peak, level;
    bool ended;
  } rows[] = {
      {0, 500, 2000, 500, 0, 100, 0, false},          // start of the rise
      {250, 500, 2000, 500, 0, 100, 1023, false},     // 250 x 2047 / 500
      {499, 500, 2000, 500, 0, 100, 2042, false},
      {500, 500, 2000, 500, 0, 100, 2047, false},     // on: the hold
      {2499, 500, 2000, 500, 0, 100, 2047, false},
      {2500, 500, 2000, 500, 0, 100, 2047, false},    // off: the fall begins at the peak
      {2750, 500, 2000, 500, 0, 100, 1024, false},    // 2047 - 250 x 2047 / 500
      {2999, 500, 2000, 500, 0, 100, 5, false},
      {3000, 500, 2000, 500, 0, 100, 0, true},        // end
      {-40, 500, 2000, 500, 20, 100, 409, false},     // clock set back: the base
      {0, 1000, 0, 0, 0, 100, 0, false},
      {999, 1000, 0, 0, 0, 100, 2044, false},         // the peak itself never shows
      {1000, 1000, 0, 0, 0, 100, 0, true},
      {0, 0, 0, 0, 0, 100, 0, true},                  // all times 0: ends at once
      {100, 200, 300, 200, 100, 0, 1024, false},      // base above peak: falls over the rise
      {400, 200, 300, 200, 100, 0, 0, false},
      {600, 200, 300, 200, 100, 0, 1023, false},
      {9999998, 9999999, 0, 0, 0, 100, 2046, false},  // long times: no overflow
      {29999996, 9999999, 9999999, 9999999, 0, 100, 1, false},
      {5000000, 9999999, 0, 9999999, 100, 50, 1535, false},
  };
  for (const row& r : rows) {
    bool ended = false;
    const int32_t level = overlay_gen_level(r.t, r.in, r.hold, r.out, r.base, r.peak, &ended);
    EXPECT_EQ(ended, r.ended) << r.t << " " << r.in << "-" << r.hold << "-" << r.out;
    if (!r.ended) {
      EXPECT_EQ(level, r.level) << r.t << " " << r.in << "-" << r.hold << "-" << r.out;
    }
  }
}

TEST(OverlayEnvelope, FirstPassStampsTheStartAndEventDrivesEachPhase) {
  spy_table s;
  overlay_event("500-2000-500, 0-100, flash,");
  EXPECT_EQ(mix_overlay_count, 1);
  EXPECT_EQ(overlay_gens[5].start_ms, -1);
  // The envelope counts from the first pass, not from the event.
  struct at {
    int32_t ms, level;
  } steps[] = {{5000, 0}, {5250, 1023}, {5500, 2047}, {7500, 2047}, {7750, 1024}, {7999, 5}};
  for (const at& a : steps) {
    auto c = s.pass_at(a.ms);
    ASSERT_EQ(c.size(), 1u) << a.ms;
    EXPECT_EQ(c[0].kind, 5);
    EXPECT_EQ(c[0].level, a.level) << a.ms;
  }
  EXPECT_TRUE(s.pass_at(8000).empty());
  EXPECT_EQ(mix_overlay_count, 0);
  EXPECT_EQ(overlay_gens[5].active, 0);
}

TEST(OverlayEvent, OnOffEndAndRestarts) {
  spy_table s;
  overlay_event("0-1000-0,0-50,fade");
  overlay_event("off,fade");  // same frame as the start: the first pass shows it anyway
  auto c = s.pass_at(100);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].level, 1023);  // 50 x 2047 / 100
  overlay_event("off,fade");
  EXPECT_TRUE(s.pass_at(200).empty());
  EXPECT_EQ(mix_overlay_count, 1);  // hidden, still running
  overlay_event(" on , fade ");
  EXPECT_EQ(s.pass_at(300).size(), 1u);
  // A second start changes nothing.
  overlay_event("0-5-0,100-100,fade,7");
  c = s.pass_at(400);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].level, 1023);
  EXPECT_EQ(mix_overlay_count, 1);
  overlay_event("end,fade");
  EXPECT_EQ(mix_overlay_count, 0);
  EXPECT_TRUE(s.pass_at(500).empty());
  overlay_event("end,fade");  // idle: nothing
  overlay_event("on,fade");
  EXPECT_EQ(mix_overlay_count, 0);
  overlay_event("0-100-0,100-100,fade,7");  // starts again at once
  c = s.pass_at(600);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].level, 2047);
  EXPECT_EQ(c[0].param, 7);
}

TEST(OverlayEvent, FieldsTable) {
  struct row {
    const char* value;
    int kind;  // -1: nothing starts
    int32_t in, hold, out, base, peak, param;
  } rows[] = {
      {"500-2000-500,0-100,flash,", 5, 500, 2000, 500, 0, 100, 0},
      {"1000,0-100,flash", 5, 1000, 0, 0, 0, 100, 0},
      {"$in-+$hold-$in,$lo-100,fade", 0, 300, 1200, 300, 10, 100, 0},
      {"99999999-0-0,0-250,fade", 0, 9999999, 0, 0, 0, 100, 0},
      {",,fade", 0, 0, 0, 0, 0, 0, 0},
      {"10-10-10,0-100,rgb_split,rnd", 1, 10, 10, 10, 0, 100, OVERLAY_RGB_SPLIT_RANDOM},
      {"10-10-10,0-100,rgb_split, 2 ", 1, 10, 10, 10, 0, 100, 2},
      {"10,0-100,fft_lines,320-200", 4, 10, 0, 0, 0, 100, 320 + 200 * 1024},
      {"10,0-100,fft_osci,0-0-line", 2, 10, 0, 0, 0, 100, OVERLAY_OSCI_LINES},
      {"10,0-100,Flash", -1, 0, 0, 0, 0, 0, 0},  // names are case-sensitive
      {"10,0-100,flashy", -1, 0, 0, 0, 0, 0, 0},
      {"", -1, 0, 0, 0, 0, 0, 0},
  };
  for (const row& r : rows) {
    spy_table s;
    script_define_add("in", 300);
    script_define_add("hold", 1200);
    script_define_add("lo", 10);
    overlay_event(r.value);
    if (r.kind < 0) {
      EXPECT_EQ(mix_overlay_count, 0) << r.value;
      continue;
    }
    const overlay_gen& g = overlay_gens[r.kind];
    ASSERT_EQ(g.active, 1) << r.value;
    EXPECT_EQ(mix_overlay_count, 1) << r.value;
    EXPECT_EQ(g.fade_in_ms, r.in) << r.value;
    EXPECT_EQ(g.hold_ms, r.hold) << r.value;
    EXPECT_EQ(g.fade_out_ms, r.out) << r.value;
    EXPECT_EQ(g.total_ms, r.in + r.hold + r.out) << r.value;
    EXPECT_EQ(g.base_level, r.base) << r.value;
    EXPECT_EQ(g.peak_level, r.peak) << r.value;
    EXPECT_EQ(g.param_value, r.param) << r.value;
  }
}

TEST(OverlayPass, ZeroTimesEndWithoutDrawingAndKindsRenderInTableOrder) {
  spy_table s;
  overlay_event("0-0-0,0-100,fade");
  EXPECT_TRUE(s.pass_at(10).empty());
  EXPECT_EQ(mix_overlay_count, 0);
  for (const char* k : {"pic", "flash", "fade", "rgb_split"}) {
    std::string v = std::string("0-100-0,100-100,") + k;
    overlay_event(v.c_str());
  }
  EXPECT_EQ(mix_overlay_count, 4);
  auto c = s.pass_at(20);
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0].kind, 0);
  EXPECT_EQ(c[1].kind, 1);
  EXPECT_EQ(c[2].kind, 5);
  EXPECT_EQ(c[3].kind, 6);
  // A hidden generator's clock runs on; it ends on time without drawing.
  overlay_event("off,pic");
  EXPECT_EQ(s.pass_at(60).size(), 3u);
  EXPECT_TRUE(s.pass_at(120).empty());
  EXPECT_EQ(mix_overlay_count, 0);
}

TEST(OverlayPass, RunsOnTheNormalPathOnlyAndDrawsIntoTheOutput) {
  frametest::world w(4, 2, 0);
  const int32_t keep_time = eng_time_ms;
  overlay_gen_reset();
  w.positions(0, 0, 0);
  eng_time_ms = 100;
  overlay_event("0-1000-0,100-100,flash");
  w.step();
  for (size_t i = 0; i < w.pixels(); ++i)
    ASSERT_EQ(frame_output[i] & 0xFFFFFFu, 0xFFFFFFu) << i;
  EXPECT_EQ(overlay_gens[5].start_ms, 100);
  // The test card skips the pass: the clock runs on and the flash ends on the first pass back.
  mix_monoscope = 1;
  eng_time_ms = 1500;
  w.step();
  EXPECT_EQ(mix_overlay_count, 1);
  mix_monoscope = 0;
  w.step();
  EXPECT_EQ(mix_overlay_count, 0);
  EXPECT_EQ(frame_output[0] & 0xFFFFFFu, frametest::row_colour[0]);
  // Fade at level 0 blacks the output.
  overlay_event("0-1000-0,0-0,fade");
  w.step();
  for (size_t i = 0; i < w.pixels(); ++i) ASSERT_EQ(frame_output[i] & 0xFFFFFFu, 0u) << i;
  overlay_gen_reset();
  eng_time_ms = keep_time;
}

// After the clock goes back before an overlay's first pass (a loop's next pass), the overlay is
// over: the pass draws nothing and ends it, and its line, played again, starts it anew. A clock
// back to or after its start leaves it running, and a start while it runs is still refused.
TEST(OverlayPass, AClockBackBeforeItsStartEndsItAndItsLineStartsItAgain) {
  const struct {
    const char* what;
    int32_t back_to;    // the clock's time after the seek
    bool line_again;    // the line plays again at that time, before the pass
    size_t drawn;       // levels the pass draws
    int32_t level;      // the level drawn
    uint8_t active;     // after the pass
    int32_t start_ms;   // after the pass
  } cases[] = {
      {"back before its start", 100, false, 0, 0, 0, 5000},
      {"back before its start, its line again", 100, true, 1, 0, 1, 100},
      {"back to its start", 5000, false, 1, 0, 1, 5000},
      {"back to within it", 6000, false, 1, 1023, 1, 5000},
      {"back to within it, its line again", 6000, true, 1, 1023, 1, 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    spy_table s;
    eng_time_ms = 5000;
    overlay_event("2000-3000-0,0-100,fade");
    ASSERT_EQ(s.pass_at(5000).size(), 1u);
    ASSERT_EQ(s.pass_at(8000).size(), 1u);  // black, holding
    EXPECT_EQ(calls[0].level, 2047);
    eng_time_ms = c.back_to;
    if (c.line_again) overlay_event("2000-3000-0,0-100,fade");
    const std::vector<rendered> drawn = s.pass_at(c.back_to);
    ASSERT_EQ(drawn.size(), c.drawn);
    if (c.drawn) { EXPECT_EQ(drawn[0].level, c.level); }
    EXPECT_EQ(overlay_gens[0].active, c.active);
    EXPECT_EQ(mix_overlay_count, c.active);
    EXPECT_EQ(overlay_gens[0].start_ms, c.start_ms);
  }
}

TEST(ScriptDefine, ValueTable) {
  script_define_clear();
  script_define_add("a", 42);
  struct row {
    const char* text;
    int32_t lo, hi, want;
  } rows[] = {
      {"$a", 0, 100, 42},   {"+$a", 0, 100, 42},   {"-$a", -100, 100, -42}, {"$a", 0, 10, 10},
      {"17", 0, 100, 17},   {" 17x", 0, 100, 17},  {"", 0, 100, 0},         {"$b", 0, 100, 0},
      {"-5", 0, 100, 0},    {"99999999999999999999", 0, 9999999, 9999999},  {nullptr, 3, 9, 3},
  };
  for (const row& r : rows)
    EXPECT_EQ(script_define_value(r.text, r.lo, r.hi), r.want) << (r.text ? r.text : "null");
  script_define_clear();
  EXPECT_EQ(script_define_value("$a", 0, 100), 0);
}

}  // namespace
