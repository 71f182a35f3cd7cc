// The transaction river: its data file (places, spread seconds, long lines, a full table), its
// notes on the river's own MIDI output, trails, the logo flash and the colour levels.
#include <algorithm>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "app/engine.h"
#include "core/clock.h"
#include "core/log.h"
#include "gfx/rings.h"
#include "platform/plat_midi.h"
#include "sources/scenes/btcriver/btcriver.h"
#include "sources/scenes/btcriver/btcriver_data.h"
#include "tests/pictures/pic_fixture.h"

namespace {
using pictest::Pictures;
using pictest::Row;

const std::string kZeros(64, '0'), kEffs(64, 'f');

// Fields 0, 1, 7, 8 and 9 in their places, the others empty.
std::string river_line(int32_t time, const std::string& id, int64_t a, const std::string& text, int64_t b) {
  return std::to_string(time) + "," + id + ",,,,,," + std::to_string(a) + "," + text + "," + std::to_string(b) + "\n";
}

class Btcriver : public Pictures {
 protected:
  void SetUp() override {
    Pictures::SetUp();
    btcriver_table_release();
    plat_midi_test_clear_ports();
  }
  void TearDown() override {
    for (int o = 0; o < plat_midi_out_count; ++o) {
      plat_midi_out_close(o);
      plat_midi_test_sent_clear(o);
    }
    plat_midi_test_clear_ports();
    btcriver_table_release();
    img_free(&btcriver_logo);
    Pictures::TearDown();
  }
  // The table from `csv` at message 0; false when the source reports an init error.
  bool load(const std::string& csv) {
    testsup::write_file("dat/btcriver/data.csv", csv);
    Row r(btcriver_proc, "btcriver", &frame);
    return r.send(SRC_MSG_INIT).init_error == 0;
  }
  Row river(uint8_t row) {
    Row r(btcriver_proc, "btcriver", &frame);
    r.row = row;
    r.reset();
    return r;
  }
  static std::vector<std::string> sent(int out) {
    std::vector<std::string> v;
    for (int i = 0; i < plat_midi_test_sent_count(out); ++i) {
      const plat_midi_msg m = plat_midi_test_sent(i, out);
      char s[16];
      std::snprintf(s, sizeof s, "%02X %02X %02X", m.status, m.data1, m.data2);
      v.emplace_back(s);
    }
    return v;
  }
  // The Launchpad's port on output 0 and the river's on output 1, both recording.
  static void ports() {
    plat_midi_test_add_port("test pads");
    plat_midi_test_add_port("river notes");
    ASSERT_EQ(plat_midi_out_open("test pads"), 1);
    ASSERT_EQ(plat_midi_out_open("river notes", btcriver_midi_output), 1);
  }
};

TEST_F(Btcriver, PlacesFromIdentifiers) {
  screen(1280, 720);
  ASSERT_TRUE(load(river_line(5, kZeros, 0, "a", 0) + river_line(6, kEffs, 0, "a", 0) + river_line(7, "12", 0, "", 0)));
  ASSERT_EQ(btcriver_table.count, 3);
  const btcriver_tx* t = btcriver_table.records;
  EXPECT_EQ(t[0].x, 1);
  EXPECT_EQ(t[0].y, 1);
  EXPECT_EQ(t[1].x, 353);
  EXPECT_EQ(t[1].y, 433);
  EXPECT_EQ(t[1].left_shift, (353 * 'a') % 1280);
  // A short identifier: the missing characters count as '0'.
  EXPECT_EQ(t[2].x, 1 + 1 * 1 + 2 * 2);
  EXPECT_EQ(t[2].y, 1);
  EXPECT_EQ(t[2].left_shift, 0);
}

TEST_F(Btcriver, EqualSecondsAreSpread) {
  const struct {
    std::vector<int32_t> times;
    std::vector<int32_t> offsets;
  } cases[] = {
      {{100, 100, 100, 101}, {0, 326, 659, 0}},
      {{100, 100, 102}, {0, 993, 0}},
      // The last run has no next record: spread as if it came a second later.
      {{150, 200, 200}, {0, 0, 493}},
      {{7}, {0}},
  };
  for (const auto& c : cases) {
    std::string csv;
    for (int32_t t : c.times) csv += river_line(t, kZeros, 0, "", 0);
    btcriver_table_release();
    ASSERT_TRUE(load(csv));
    ASSERT_EQ(btcriver_table.count, int32_t(c.times.size()));
    EXPECT_EQ(btcriver_table.spread_index, btcriver_table.count);
    for (size_t i = 0; i < c.offsets.size(); ++i)
      EXPECT_EQ(btcriver_table.records[i].offset, c.offsets[i]) << c.times.size() << " records, " << i;
  }
}

TEST_F(Btcriver, LinesFieldsAndTableRoom) {
  // 3,000 characters: cut after 2,047, the rest read as the next line.
  std::string csv = "5," + std::string(2998, '1') + "\n";
  // CR dropped, a field of 200 digits cut to 127, signs and blanks, no LF at the end.
  csv += "9\r,a,,,,,, -42x,b," + std::string(200, '9') + "\n\n3,a,,,,,,+7,c,5";
  ASSERT_TRUE(load(csv));
  ASSERT_EQ(btcriver_table.count, 5);
  const btcriver_tx* t = btcriver_table.records;
  EXPECT_EQ(t[0].time, 5);
  EXPECT_EQ(t[2].time, 9);
  EXPECT_EQ(t[2].amount_a, -42);
  EXPECT_EQ(t[2].amount_b, INT32_MAX);
  EXPECT_EQ(t[3].time, 0);  // the empty line is a record too
  EXPECT_EQ(t[4].amount_a, 7);
  EXPECT_EQ(t[4].amount_b, 5);

  // 0x0F ends the reading when it starts a line.
  btcriver_table_release();
  ASSERT_TRUE(load("1,a\n\x0f" "2,b\n3,c\n"));
  EXPECT_EQ(btcriver_table.count, 1);

  std::string big;
  big.reserve(70000 * 4);
  for (int i = 0; i < 70000; ++i) big += std::to_string(i / 7) + "\n";
  btcriver_table_release();
  ASSERT_TRUE(load(big));
  EXPECT_EQ(btcriver_table.count, 65536);
  EXPECT_EQ(btcriver_table.records[65535].time, 65535 / 7);
}

TEST_F(Btcriver, NoDataFileIsAnInitError) {
  const int mark = log_count();
  Row r(btcriver_proc, "btcriver", &frame);
  EXPECT_EQ(r.send(SRC_MSG_INIT).init_error, 1);
  EXPECT_EQ(btcriver_table.records, nullptr);
  EXPECT_TRUE(testsup::log_has_since(mark, "btcriver/data.csv"));
}

TEST_F(Btcriver, NotesOfOneTransactionOnTheRiversOutput) {
  ports();
  // One and a half units of A, nothing of B; the second record lies far ahead.
  ASSERT_TRUE(load(river_line(0, kZeros, 150000000, "", 0) + river_line(1000, kZeros, 0, "", 0)));
  eng_time_ms = 0;
  Row r = river(2);
  eng_time_ms = 1;
  r.render();
  EXPECT_EQ(sent(btcriver_midi_output),
            (std::vector<std::string>{"99 24 2A", "90 40 02", "99 2B 47", "80 40 00", "90 3E 1F"}));
  EXPECT_TRUE(sent(0).empty());
  // At 60 frames a second the melodic note ends at the fourth render after its note-on.
  for (int k = 1; k <= 4; ++k) {
    plat_midi_test_sent_clear(btcriver_midi_output);
    eng_time_ms = 1 + k * 1000 / 60;
    r.render();
    EXPECT_EQ(sent(btcriver_midi_output).size(), k == 4 ? 1u : 0u) << k;
  }
  EXPECT_EQ(sent(btcriver_midi_output), (std::vector<std::string>{"80 3E 00"}));
  // The drums end at the first render past 600 ms.
  plat_midi_test_sent_clear(btcriver_midi_output);
  eng_time_ms = 601;
  r.render();
  EXPECT_TRUE(sent(btcriver_midi_output).empty());
  eng_time_ms = 602;
  r.render();
  EXPECT_EQ(sent(btcriver_midi_output), (std::vector<std::string>{"89 24 50", "89 2B 50"}));
  EXPECT_TRUE(sent(0).empty());
}

TEST_F(Btcriver, NoteRules) {
  ports();
  const struct {
    int32_t first, v;
    std::vector<std::string> want;
  } cases[] = {
      {0, 0, {"99 24 28", "90 3C 00"}},
      {0, 99, {"99 24 66", "90 3F 3E"}},
      {5, 10, {"99 25 2E", "90 46 06"}},
  };
  for (const auto& c : cases) {
    btcriver_notes n{};
    btcriver_notes_reset(&n);
    plat_midi_test_sent_clear(btcriver_midi_output);
    btcriver_note_play(&n, c.first, c.v);
    EXPECT_EQ(sent(btcriver_midi_output), c.want) << c.v;
  }
  // Slots 2..10 busy: a play from slot 2 strikes the bass drum again, whatever 0 and 1 hold.
  btcriver_notes n{};
  btcriver_notes_reset(&n);
  for (int k = 2; k < btcriver_drum_slots; ++k) n.drum_time[k] = 5;
  plat_midi_test_sent_clear(btcriver_midi_output);
  btcriver_note_play(&n, 2, 50);
  EXPECT_EQ(sent(btcriver_midi_output), (std::vector<std::string>{"89 24 50", "99 24 50"}));
  EXPECT_EQ(n.melodic_time, -1);
}

TEST_F(Btcriver, RowsZeroAndThreeAreSilentAndNegativeAmountsStayInRange) {
  ports();
  ASSERT_TRUE(load(river_line(0, kZeros, 250000000, "", 300000000) + river_line(1000, kZeros, 0, "", 0)));
  for (uint8_t row : {0, 1, 3}) {
    eng_time_ms = 0;
    Row r = river(row);
    eng_time_ms = 1;
    r.render();
    EXPECT_TRUE(sent(btcriver_midi_output).empty()) << int(row);
  }
  btcriver_table_release();
  ASSERT_TRUE(load(river_line(0, kZeros, -2000000000, "", -550000000) + river_line(1000, kZeros, 0, "", 0)));
  eng_time_ms = 0;
  Row r = river(2);
  eng_time_ms = 1;
  r.render();
  const int n = plat_midi_test_sent_count(btcriver_midi_output);
  EXPECT_GT(n, 0);
  for (int i = 0; i < n; ++i) {
    const plat_midi_msg m = plat_midi_test_sent(i, btcriver_midi_output);
    EXPECT_LE(m.data1, 127);
    EXPECT_LE(m.data2, 127);
  }
}

TEST_F(Btcriver, FlashAndTrail) {
  screen(320, 240);
  // A tenth of a unit: a ring of radius 10 and no disc.
  ASSERT_TRUE(load(river_line(0, kZeros, 10000000, "", 0) + river_line(1000, kZeros, 0, "", 0)));
  const btcriver_tx rec = btcriver_table.records[0];
  std::vector<uint32_t> want(frame.size(), 0);
  const uint8_t white[3] = {255, 255, 255};
  eng_time_ms = 0;
  Row r = river(0);
  eng_time_ms = 1;
  r.render();
  // The entry frame: the flash at 255 and the trail at age 0 on top.
  gfx_ring_alpha(want.data(), rec.x, rec.y, 10, white, 255);
  gfx_ring_alpha(want.data(), rec.x, rec.y, 10, white, 64);
  EXPECT_TRUE(std::equal(want.begin(), want.begin() + 320 * 240, frame.begin()));
  eng_time_ms = 2501;
  r.render();
  std::fill(want.begin(), want.end(), 0);
  gfx_ring_alpha(want.data(), rec.x + 25, rec.y, 10, white, 32);
  EXPECT_TRUE(std::equal(want.begin(), want.begin() + 320 * 240, frame.begin()));
  EXPECT_NE(frame[size_t(rec.y) * 320 + rec.x + 35], 0u);
  // Gone after five seconds.
  eng_time_ms = 5001;
  r.render();
  EXPECT_TRUE(std::all_of(frame.begin(), frame.begin() + 320 * 240, [](uint32_t p) { return p == 0; }));
  EXPECT_EQ(r.as<btcriver_params>().trail[0], -1);
}

// Whole units and both amounts at a place worked out by hand: the identifier of 'f's puts the
// record at (353, 433) and its text "a" gives the left shift (353 x 97) mod 1280 = 961. Amount A
// (2.5 units) is a disc of radius 4 x 2 and a ring of radius 50; amount B (1.3 units) a disc of
// radius 4 and a ring of radius 30, starting 961 / 4 + 50 = 290 pixels left of the record.
// At age 2500 both have drifted 25 pixels apart at opacity 64 - 2500 x 64 / 5000 = 32.
TEST_F(Btcriver, WholeUnitsAndTheSecondAmountDriftLeft) {
  screen(1280, 720);
  ASSERT_TRUE(load(river_line(0, kEffs, 250000000, "a", 130000000) + river_line(1000, kZeros, 0, "", 0)));
  ASSERT_EQ(btcriver_table.records[0].x, 353);
  ASSERT_EQ(btcriver_table.records[0].y, 433);
  const uint8_t white[3] = {255, 255, 255};
  std::vector<uint32_t> want(frame.size(), 0);
  auto amount = [&](int32_t x, int32_t disc, int32_t ring, int32_t opacity) {
    gfx_disc_aa(want.data(), x, 433, disc, white, opacity);
    gfx_ring_alpha(want.data(), x, 433, ring, white, opacity);
  };
  eng_time_ms = 0;
  Row r = river(0);
  eng_time_ms = 1;
  r.render();
  amount(353, 8, 50, 255);
  amount(353, 8, 50, 64);
  amount(353 - 290, 4, 30, 64);
  EXPECT_TRUE(std::equal(want.begin(), want.begin() + 1280 * 720, frame.begin()));
  eng_time_ms = 2501;
  r.render();
  std::fill(want.begin(), want.end(), 0);
  amount(353 + 25, 8, 50, 32);
  amount(353 - 25 - 290, 4, 30, 32);
  EXPECT_TRUE(std::equal(want.begin(), want.begin() + 1280 * 720, frame.begin()));
}

TEST_F(Btcriver, FullTrailsStillFlashAndSound) {
  ports();
  screen(320, 240);
  std::string csv;
  for (int i = 0; i < 64; ++i) csv += river_line(0, kZeros, 10000000, "", 0);
  csv += river_line(1, kEffs, 10000000, "", 0) + river_line(100, kZeros, 0, "", 0);
  ASSERT_TRUE(load(csv));
  eng_time_ms = 0;
  Row r = river(2);
  eng_time_ms = 990;
  r.render();
  auto& p = r.as<btcriver_params>();
  EXPECT_TRUE(std::none_of(p.trail, p.trail + btcriver_trail_slots, [](int32_t s) { return s == -1; }));
  plat_midi_test_sent_clear(btcriver_midi_output);
  eng_time_ms = 1001;
  r.render();
  EXPECT_EQ(p.next_record, 65);
  EXPECT_TRUE(std::none_of(p.trail, p.trail + btcriver_trail_slots, [](int32_t s) { return s == 64; }));
  EXPECT_FALSE(sent(btcriver_midi_output).empty());
  const btcriver_tx& last = btcriver_table.records[64];
  EXPECT_NE(frame[size_t(last.y) * 320 + last.x + 10], 0u);
}

TEST_F(Btcriver, LogoFlashesInRowOneOnly) {
  ports();
  screen(64, 48);
  testsup::write_file("dat/btcriver/logo.tga", pictest::tga32(4, 4, std::vector<uint32_t>(16, 0x00404040u)));
  ASSERT_TRUE(load(""));
  ASSERT_EQ(btcriver_logo.width, 4);
  for (uint8_t row : {0, 1}) {
    eng_time_ms = 0;
    Row r = river(row);
    eng_time_ms = 1000;
    r.render();
    EXPECT_EQ(frame[0], 0u) << int(row);
    eng_time_ms = 1001;
    r.render();
    EXPECT_EQ(frame[0] != 0, row == 1) << int(row);
    const std::vector<std::string> cymbal = {"99 31 67", "90 44 7F"};
    EXPECT_EQ(sent(btcriver_midi_output), row == 1 ? cymbal : std::vector<std::string>());
    if (row == 1) { EXPECT_GE(r.as<btcriver_params>().logo_due, 1001 + 5000); }
  }
}

// The logo is added as 32-bit pixels: a grey one loads as the same greys, opaque, and flashes
// as a true-colour logo of those colours does.
TEST_F(Btcriver, GreyLogoLoadsAsThirtyTwoBitAndFlashes) {
  screen(64, 48);
  std::vector<uint32_t> frames[2];
  for (int grey = 0; grey < 2; ++grey) {
    btcriver_table_release();
    testsup::write_file("dat/btcriver/logo.tga",
                        grey ? pictest::tga8(4, 4, std::vector<uint8_t>(16, 0x40))
                             : pictest::tga32(4, 4, std::vector<uint32_t>(16, 0xFF404040u)));
    ASSERT_TRUE(load(""));
    ASSERT_EQ(btcriver_logo.kind, 2);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(btcriver_logo.pixels)[15], 0xFF404040u);
    eng_time_ms = 0;
    Row r = river(1);
    eng_time_ms = 1001;
    std::fill(frame.begin(), frame.end(), 0u);
    r.render();
    frames[grey] = frame;
  }
  EXPECT_NE(frames[1][0], 0u);
  EXPECT_EQ(frames[1], frames[0]);
}

TEST_F(Btcriver, ColourLevels) {
  ASSERT_TRUE(load(""));
  Row r = river(0);
  auto& p = r.as<btcriver_params>();
  r.key('E', 1);
  EXPECT_EQ(p.red, 0);
  r.key('E');
  EXPECT_EQ(p.red, 128);
  r.key('H');
  EXPECT_EQ(p.red, 128);
  r.key('B');
  EXPECT_EQ(p.blue, 255);
  r.load("red,300");
  EXPECT_EQ(p.red, 255);
  r.load("blue_level,-4");
  EXPECT_EQ(p.blue, 0);
  for (uint8_t left_ctrl : {0, 1}) {
    p.red = 0;
    for (int i = 0; i < 3; ++i) {
      input_record in{};
      in.kind = 4;
      in.left_ctrl = left_ctrl;
      in.knob_delta[0][0] = 1;
      in.knob_changed[0][0] = 1;
      r.send(SRC_MSG_INPUT, nullptr, &in);
    }
    EXPECT_EQ(p.red, left_ctrl ? 48 : 24);
  }
  EXPECT_EQ(r.save(), (std::vector<std::string>{"red_level,48", "green_level,0", "blue_level,0"}));
  // Reset leaves the levels as they are.
  btcriver_live.green = 64;
  Row again = river(0);
  EXPECT_EQ(again.as<btcriver_params>().green, 64);
}
}  // namespace

namespace {
TEST(BtcriverRun, NoDataFileSkipsTheSource) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini", "source_btcriver\nnosound\nrender_mth=0\nres_x=320\nres_y=240\n");
  const int mark = log_count();
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  EXPECT_TRUE(testsup::log_has_since(mark, "source > btcriver < skipping due to error"));
  EXPECT_EQ(src_row_load(0, src_registry_find("btcriver")), 0);
  EXPECT_EQ(eng_run_frames(3), 3);
  eng_shutdown();
}
}  // namespace
