// The spectrum source: its tick, keys and knobs, the working spectrum, the sample ring, and
// its scenes on small frames (silence, the channel bars, the deformed shape and its planes).
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/clock.h"
#include "core/mem.h"
#include "gfx/render_slot.h"
#include "sources/scenes/spectrum/spectrum.h"
#include "tests/pictures/pic_fixture.h"

namespace {
using pictest::Pictures;
using pictest::Row;

// Runs the spectrum source through its messages, as the engine would, and checks its parameter
// block, shared buffers and frame. A test calls ready() to open the pack, send SRC_MSG_INIT and
// reset a row, then changes fields of the row's block, sets bins of the global sound_spectrum and
// renders. The render turns those bins into the row's working spectrum, which the chosen scene
// draws. Because the spectrum, the frame target and the source's state are global, setup saves or
// clears them and teardown puts them back.
class SpectrumSource : public Pictures {
 protected:
  float saved[sound_spectrum_size];
  // Taken when the fixture is built, before any test can point the global at its own buffer.
  // Teardown must restore it, since such a buffer is a local vector that is gone by then.
  uint32_t* old_target = frame_target;
  void SetUp() override {
    Pictures::SetUp();
    // Nothing left from an engine run of an earlier test (the source keeps its state to the end).
    spectrum_release();
    std::copy(sound_spectrum, sound_spectrum + sound_spectrum_size, saved);
    // Starts every test in silence, so only the bins it sets itself can affect the result.
    std::fill(sound_spectrum, sound_spectrum + sound_spectrum_size, 0.0f);
    screen(320, 240);
  }
  void TearDown() override {
    spectrum_release();
    frame_target = old_target;
    std::copy(saved, saved + sound_spectrum_size, sound_spectrum);
    pack_close();
    Pictures::TearDown();
  }
  // Message 0 with the build's pack open (the shapes), then a reset row.
  Row ready(uint8_t row = 0) {
    const std::string pack = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
    // An EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns a Row.
    EXPECT_EQ(pack_open(pack.c_str()), 0);
    Row r(spectrum_proc, "spectrum", &frame);
    // The row number is set before the messages, so that both the init and the reset go out for
    // that row.
    r.row = row;
    r.send(SRC_MSG_INIT);
    r.reset();
    return r;
  }
  // Sends one knob turn for the row. The delta is narrowed to int8_t, so callers must stay within
  // -128 to 127; larger changes need several calls.
  static void knob(Row& r, int k, int delta, uint8_t left_ctrl = 0, uint8_t right_ctrl = 0) {
    input_record in{};
    in.kind = 4;
    in.left_ctrl = left_ctrl;
    in.right_ctrl = right_ctrl;
    in.knob_delta[r.row][k] = static_cast<int8_t>(delta);
    in.knob_changed[r.row][k] = 1;
    r.send(SRC_MSG_INPUT, nullptr, &in);
  }
  // Counts lit pixels above y0 and below y1; both limits belong to the allowed band.
  size_t lit_outside_rows(int y0, int y1) const {
    size_t n = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x)
        if ((y < y0 || y > y1) && frame[size_t(y) * 320 + x] != 0) ++n;
    return n;
  }
};

// A tick of 40 ms turns the lines by 0.02, that is 0.0005 per millisecond, and the blank key
// reverses the direction.
TEST_F(SpectrumSource, TickTurnsAndScrolls) {
  Row r = ready();
  auto& p = r.as<spectrum_params>();
  r.send(SRC_MSG_TICK, nullptr, nullptr, 40);
  EXPECT_NEAR(p.line_angle, 0.02f, 1e-6f);
  r.key(' ');
  EXPECT_EQ(p.angle_reverse, 1);
  p.line_angle = 0;
  r.send(SRC_MSG_TICK, nullptr, nullptr, 40);
  EXPECT_NEAR(p.line_angle, -0.02f, 1e-6f);
  // The position wraps within 1024 bins both ways: 500 + 1000 = 1500 gives 476, and 100 - 600 =
  // -500 gives 524. The ticks carry a time step of 0, so the speed is added per tick and not per
  // millisecond.
  const struct {
    int32_t speed, pos, want;
  } scrolls[] = {{1000, 500, 476}, {-600, 100, 524}, {0, 1023, 1023}};
  for (const auto& c : scrolls) {
    p.scroll_speed = c.speed;
    p.scroll_pos = c.pos;
    r.send(SRC_MSG_TICK, nullptr, nullptr, 0);
    EXPECT_EQ(p.scroll_pos, c.want) << c.speed;
  }
}

TEST_F(SpectrumSource, WorkingSpectrumFloorAndScroll) {
  Row r = ready(1);
  auto& p = r.as<spectrum_params>();
  p.scene_no = 2;
  p.floor_level = 0.5f;
  sound_spectrum[0] = 0.3f;
  sound_spectrum[1] = 0.8f;
  sound_spectrum[10] = 0.25f;
  r.render();
  // The pointer is read again after later renders, so the row's buffer has to stay at the same
  // address.
  const float* w = spectrum_rows(1);
  // The floor is subtracted and the result stops at 0: 0.3 - 0.5 gives 0, while 0.8 - 0.5 keeps
  // the rest.
  EXPECT_EQ(w[0], 0.0f);
  EXPECT_EQ(w[1], 0.8f - 0.5f);
  p.floor_level = 0;
  p.scroll_pos = 10;
  r.render();
  // With scroll position 10, entry k shows bin (k + 10) modulo 1024. Entry 0 therefore holds bin
  // 10, and bin 1 appears at 1 - 10 + 1024 = 1015, written here as 1023 - 8.
  EXPECT_EQ(w[0], 0.25f);
  EXPECT_EQ(w[1023 - 8], 0.8f);
  // The other rows keep their own spectra.
  EXPECT_EQ(spectrum_rows(0)[0], 0.0f);
  // History: rows move down one each render while the shift is on.
  p.history_shift = 1;
  r.render();
  EXPECT_EQ(w[spectrum_bins], 0.25f);
}

TEST_F(SpectrumSource, KeysAndKnobs) {
  Row r = ready();
  auto& p = r.as<spectrum_params>();
  // Scene 0: C sets one pattern, random off, and switches clearing on in one press.
  p.shape_bits = 5;
  p.shape_random = 1;
  r.key('C');
  EXPECT_EQ(p.shape_bits, 1);
  EXPECT_EQ(p.shape_random, 0);
  EXPECT_EQ(p.clear_frame, 1);
  r.key('W');
  EXPECT_EQ(p.shape_bits, 2);
  // The earlier W replaced pattern 1 by pattern 2. After this second C, two presses of W end at
  // pattern 1 again, so W now switches its pattern on and off instead of selecting it.
  r.key('C');
  r.key('W');
  r.key('W');
  EXPECT_EQ(p.shape_bits, 1);
  // Ctrl held: no key acts.
  r.key('4', 1);
  EXPECT_EQ(p.scene_no, 0);
  // One knob step is worth 50 plain and 200 with left Ctrl: 500 + 3 x 50 = 650 and 500 + 3 x 200 =
  // 1100.
  for (const auto& [left, want] : {std::pair{0, 650}, std::pair{1, 1100}}) {
    p.line_gain = 500;
    knob(r, 0, 3, static_cast<uint8_t>(left));
    EXPECT_EQ(p.line_gain, want);
  }
  // One turn would already add 24000; the second shows that the gain stays at its limit of 4000.
  knob(r, 0, 120, 1);
  knob(r, 0, 120, 1);
  EXPECT_EQ(p.line_gain, 4000);
  knob(r, 1, 127, 0, 1);
  knob(r, 1, 127, 0, 1);
  EXPECT_EQ(p.outline_alpha, 127);
  knob(r, 2, 7, 0, 1);
  EXPECT_EQ(p.scroll_speed, 7);
  r.key('V');
  EXPECT_EQ(p.scroll_speed, 0);
  // Digit keys count from 1 and scenes from 0, so '5' selects scene 4.
  r.key('5');
  EXPECT_EQ(p.scene_no, 4);
  r.key('H');
  EXPECT_EQ(p.depth_from_y, 1);
  // In scene 4 knob 0 drives the amplitude instead of the line gain. The result is clamped to the
  // constant 0.1f, which is why an exact comparison holds.
  knob(r, 0, -100);
  EXPECT_EQ(p.shape_amplitude, 0.1f);
  r.key('4');
  knob(r, 1, 100);
  EXPECT_EQ(p.scene3_count, 64);
  knob(r, 1, 10, 0, 1);  // right Ctrl: the outline instead
  EXPECT_EQ(p.scene3_count, 64);
  input_record mouse{};
  mouse.kind = 3;
  mouse.mouse_x = 77;
  mouse.mouse_y = 55;
  r.send(SRC_MSG_INPUT, nullptr, &mouse);
  EXPECT_EQ(p.center_x, 77);
  EXPECT_EQ(p.center_y, 55);
}

TEST_F(SpectrumSource, SampleRing) {
  std::vector<uint8_t> samples(40000, 0);
  samples[1] = 0x80;  // -128: stored as 255
  samples[3] = 0x7F;  // 127: stored as 0
  // Setup has released the source, so there is no ring yet and the push takes nothing.
  EXPECT_EQ(spectrum_push_samples(samples.data(), 10), 0);  // before message 0
  Row r = ready();
  // Ten bytes are five 16-bit samples. Each is stored as 127 minus its signed high byte, so -128
  // becomes 255, 127 becomes 0 and silence becomes 127.
  EXPECT_EQ(spectrum_push_samples(samples.data(), 10), 5);
  EXPECT_EQ(spectrum_shared.ring[0], 255);
  EXPECT_EQ(spectrum_shared.ring[1], 0);
  EXPECT_EQ(spectrum_shared.ring[2], 127);
  // One push is limited: 40000 bytes would be 20000 samples but only 16383 are taken, while
  // exactly 32768 bytes go in whole as 16384.
  EXPECT_EQ(spectrum_push_samples(samples.data(), 40000), 16383);
  EXPECT_EQ(spectrum_push_samples(samples.data(), 32768), 16384);
  EXPECT_EQ(spectrum_ring_position(), 5 + 16383 + 16384);
  // A render sets the write position back to 0, so the ring gathers samples from one render to the
  // next.
  r.render();
  EXPECT_EQ(spectrum_ring_position(), 0);
  // Four pushes of 16384 samples fill the 65536 places; the fifth adds nothing, and further pushes
  // return 0 instead of wrapping.
  for (int i = 0; i < 5; ++i) spectrum_push_samples(samples.data(), 32768);
  EXPECT_EQ(spectrum_ring_position(), 65536);
  EXPECT_EQ(spectrum_push_samples(samples.data(), 100), 0);
}

TEST_F(SpectrumSource, SilenceDrawsZeroLengthLines) {
  Row r = ready();
  auto& p = r.as<spectrum_params>();
  p.center_x = 100;
  p.center_y = 120;
  r.render();
  // Pattern Q alone: every line starts and ends on rows cy - 1 and cy.
  EXPECT_EQ(lit_outside_rows(119, 120), 0u);
  // Zero-length lines still leave a lit pixel at the centre, so silence does not give an empty
  // frame.
  EXPECT_NE(frame[size_t(120) * 320 + 100], 0u);
}

TEST_F(SpectrumSource, BarsMirrorTheSpectrumOutwards) {
  Row r = ready();
  auto& p = r.as<spectrum_params>();
  p.scene_no = 1;
  p.center_x = 50;
  p.center_y = 100;
  p.bar_lines = 1;
  // Brightness is 2000 times the square root of the bin, capped at 255: 0.01 gives 200 or 0xC8,
  // 0.0025 gives 100 or 0x64, and 0.5 would give about 1414.
  sound_spectrum[0] = 0.01f;    // 2000 x 0.1 = 200
  sound_spectrum[1] = 0.0025f;  // 100
  sound_spectrum[2] = 0.5f;     // past 255
  std::fill(frame.begin(), frame.end(), 0x00112233u);
  r.render();
  auto at = [&](int x, int y) { return frame[size_t(y) * 320 + x]; };
  EXPECT_EQ(at(50, 100), 0u);
  // With bar_lines 1, bin n colours the pixels n + 1 rows above and below the centre, in the
  // centre column alone; the neighbour at x 51 keeps the background.
  EXPECT_EQ(at(50, 99), 0x00C8C8C8u);
  EXPECT_EQ(at(50, 101), 0x00C8C8C8u);
  EXPECT_EQ(at(50, 98), 0x00646464u);
  EXPECT_EQ(at(50, 102), 0x00646464u);
  EXPECT_EQ(at(50, 97), 0x00FFFFFFu);
  EXPECT_EQ(at(51, 99), 0x00112233u);
  // Only red: blue and green stay.
  p.bar_blue = p.bar_green = 0;
  p.bar_lines = 2;
  std::fill(frame.begin(), frame.end(), 0x00112233u);
  r.render();
  // With bar_lines 2 the bins run left and right along the centre row instead. Only the red byte
  // is replaced, so 0x00112233 becomes 0x00C82233.
  EXPECT_EQ(at(49, 100), 0x00C82233u);
  EXPECT_EQ(at(52, 100), 0x00642233u);
  EXPECT_EQ(at(50, 99), 0x00112233u);
}

TEST_F(SpectrumSource, ShapeKeepsItsRestInSilenceAndSetsItsPlanes) {
  Row r = ready(2);
  auto& p = r.as<spectrum_params>();
  p.scene_no = 4;
  p.clear_frame = 1;
  ASSERT_GT(spectrum_shared.rest[0].mesh_count, 0);
  r.render();
  const mesh& a = spectrum_shared.rest[0].meshes[0];
  const mesh& d = spectrum_shared.work[2][0].meshes[0];
  for (int32_t k = 0; k < a.vertex_count; ++k) {
    EXPECT_EQ(d.vertices[k].x, a.vertices[k].x);
    EXPECT_EQ(d.vertices[k].z, a.vertices[k].z);
  }
  EXPECT_EQ(r3d_slots[2].near_dist, 50);
  EXPECT_EQ(r3d_slots[2].far_dist, 500);
  p.depth_from_y = 1;
  p.center_y = 240;
  r.render();
  // The planes follow center_y: 240 gives 250 and 530, which fits y + 10 and 2y + 50.
  EXPECT_EQ(r3d_slots[2].near_dist, 250);
  EXPECT_EQ(r3d_slots[2].far_dist, 530);
  // A spectrum deforms the row's own working copy only.
  for (int i = 0; i < sound_spectrum_size; ++i) sound_spectrum[i] = float(i % 7) / 7;
  p.depth_from_y = 0;
  r.render();
  bool moved = false;
  for (int32_t k = 0; k < a.vertex_count; ++k) moved |= d.vertices[k].x != a.vertices[k].x;
  EXPECT_TRUE(moved);
  // Row 0 was never rendered, so its working copy must still equal the rest shape after row 2 was
  // deformed.
  const mesh& other = spectrum_shared.work[0][0].meshes[0];
  for (int32_t k = 0; k < a.vertex_count; ++k) EXPECT_EQ(other.vertices[k].x, a.vertices[k].x);
  EXPECT_TRUE(std::any_of(frame.begin(), frame.begin() + 320 * 240, [](uint32_t px) { return px != 0; }));
}

// Renders seven scenes with four flag sets each. The centres run from (-200, -100) to (700, 500)
// on a 320 x 240 frame, so three of the four lie outside it and the drawing has to clip.
TEST_F(SpectrumSource, EverySceneStaysInsideSmallFrames) {
  for (int i = 0; i < sound_spectrum_size; ++i) sound_spectrum[i] = float((i * 37) % 101) / 100;
  Row r = ready(3);
  auto& p = r.as<spectrum_params>();
  std::vector<uint32_t> target(size_t(320) * 240, 0x00010203u);
  // Gives the snapshot a source with known bytes, apart from the frame that the renders draw into.
  frame_target = target.data();
  for (int scene = 0; scene < 7; ++scene) {
    for (uint8_t flags = 0; flags < 4; ++flags) {
      p.scene_no = static_cast<uint8_t>(scene);
      p.shape_bits = 127;
      p.shape_random = flags & 1;
      p.clear_frame = (flags >> 1) & 1;
      p.line_gain = 4000;
      p.center_x = flags * 300 - 200;
      p.center_y = flags * 200 - 100;
      p.height_abs = p.height_flip = p.tilt_x = p.tilt_z = flags & 1;
      p.use_geosphere = p.shape_twist = (flags >> 1) & 1;
      p.use_pyramid = flags == 3;
      p.history_shift = 1;
      r.render();
    }
  }
  // 'S' in scene 2 copies the drawing frame, no more than it holds.
  r.key('3');
  r.key('S');
  EXPECT_EQ(p.snapshot_on, 1);
  // The snapshot is bytes, so 0x00010203 starts with its low byte 0x03 in little-endian order. The
  // frame takes 320 x 240 x 4 = 307200 bytes, and the byte after them must still be 0.
  EXPECT_EQ(spectrum_shared.snapshot[0], 0x03);
  EXPECT_EQ(spectrum_shared.snapshot[320 * 240 * 4 - 1], 0x00);
  EXPECT_EQ(spectrum_shared.snapshot[320 * 240 * 4], 0x00);
  r.key('S');
  EXPECT_EQ(p.snapshot_on, 0);
}
}  // namespace
