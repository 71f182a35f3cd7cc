// Writes into the fader maps from rows' renders: outside a rows' pass the writer works on the
// map itself; inside one on a plane of its own slot, which only that slot reads back, until the
// pass closes and the maps take the kept planes in slot order.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/mem.h"
#include "gfx/coltab.h"
#include "mixer/xfade/fader_map_writes.h"
#include "mixer/xfade/fader_maps.h"

namespace {
constexpr int32_t W = 4, H = 2;

class FaderMapWrites : public ::testing::Test {
 protected:
  int32_t old_w = screen_width, old_h = screen_height;

  void SetUp() override {
    screen_width = W;
    screen_height = H;
    if (!coltab) gfx_init();
    fader_maps_release();
    // Map 0 and 1 of the screen size, each level its number + 1; map 2 a row short.
    for (int32_t m = 0; m < 3; ++m) {
      ASSERT_TRUE(img_alloc8(&fader_maps[m].picture, W, m == 2 ? H - 1 : H));
      ASSERT_TRUE(img_alloc8(&fader_maps[m].thumb, 32, 24));
      std::memset(fader_maps[m].picture.pixels, m + 1, size_t(W) * (m == 2 ? H - 1 : H));
    }
    fader_map_count = 3;
  }
  void TearDown() override {
    fader_map_writes_hold(0);
    fader_maps_release();
    screen_width = old_w;
    screen_height = old_h;
  }
  static std::vector<uint8_t> map(int32_t m) {
    return std::vector<uint8_t>(fader_maps[m].picture.pixels, fader_maps[m].picture.pixels + W * H);
  }
  static std::vector<uint8_t> flat(int v) { return std::vector<uint8_t>(W * H, static_cast<uint8_t>(v)); }
  // A whole write of level v through the slot; false when the slot got no plane.
  static bool write(int slot, int32_t index, int v, bool thumb) {
    uint8_t* p = fader_map_write_begin(slot, index);
    if (!p) return false;
    std::memset(p, v, W * H);
    fader_map_write_end(slot, thumb);
    return true;
  }
};

TEST_F(FaderMapWrites, OutsideAPassTheMapItselfIsWritten) {
  const int s = fader_map_slot_stage(1);
  EXPECT_EQ(fader_map_write_begin(s, 1), fader_maps[1].picture.pixels);
  fader_map_write_end(s, false);
  const uint32_t serial = fader_thumb_serial.load();
  ASSERT_TRUE(write(s, 1, 200, false));
  EXPECT_EQ(map(1), flat(200));
  EXPECT_EQ(fader_thumb_serial.load(), serial);
  EXPECT_EQ(fader_maps[1].thumb.pixels[0], 0);  // no thumbnail asked for
  ASSERT_TRUE(write(s, 1, 90, true));
  EXPECT_NE(fader_thumb_serial.load(), serial);
  EXPECT_EQ(fader_maps[1].thumb.pixels[0], 90);
  EXPECT_EQ(fader_map_read_plane(s, 1), fader_maps[1].picture.pixels);
}

// Slots and maps that get no plane: a row or stage without a slot, a map number outside the
// table, a map that does not cover the screen; inside a pass and outside.
TEST_F(FaderMapWrites, NoPlaneWithoutSlotOrCoveringMap) {
  struct refused {
    int slot;
    int32_t index;
  };
  const refused cases[] = {{fader_map_slot_row(5), 0},   {fader_map_slot_row(-1), 0}, {fader_map_slot_stage(4), 0},
                           {fader_map_slot_stage(0), 3}, {fader_map_slot_stage(0), -1}, {fader_map_slot_row(0), 2}};
  for (int held : {0, 1}) {
    fader_map_writes_hold(held);
    for (const refused& c : cases) {
      EXPECT_EQ(fader_map_write_begin(c.slot, c.index), nullptr) << held << " " << c.slot << " " << c.index;
      EXPECT_EQ(fader_map_read_plane(c.slot, c.index), c.index == 0 ? fader_maps[0].picture.pixels : nullptr);
    }
    fader_map_writes_hold(0);
  }
  EXPECT_EQ(map(0), flat(1));
}

TEST_F(FaderMapWrites, InsideAPassTheMapsWaitForItsEnd) {
  fader_map_writes_hold(1);
  const uint32_t serial = fader_thumb_serial.load();
  // Row 2's painter, stage 1's and stage 0's snaps into map 1; stage 3 into map 0 without a
  // thumbnail.
  ASSERT_TRUE(write(fader_map_slot_row(2), 1, 50, true));
  ASSERT_TRUE(write(fader_map_slot_stage(1), 1, 70, true));
  ASSERT_TRUE(write(fader_map_slot_stage(0), 1, 60, true));
  ASSERT_TRUE(write(fader_map_slot_stage(3), 0, 33, false));
  EXPECT_EQ(map(0), flat(1));
  EXPECT_EQ(map(1), flat(2));
  EXPECT_EQ(fader_thumb_serial.load(), serial);
  // Each slot reads back its own write of that map; every other reader the map as it was.
  EXPECT_EQ(std::vector<uint8_t>(fader_map_read_plane(fader_map_slot_stage(1), 1),
                                 fader_map_read_plane(fader_map_slot_stage(1), 1) + W * H),
            flat(70));
  EXPECT_EQ(fader_map_read_plane(fader_map_slot_stage(2), 1), fader_maps[1].picture.pixels);
  EXPECT_EQ(fader_map_read_plane(fader_map_slot_stage(1), 0), fader_maps[0].picture.pixels);
  // The pass's end: rows before stages, stages in order, so stage 1 has the last word.
  fader_map_writes_hold(0);
  EXPECT_EQ(map(1), flat(70));
  EXPECT_EQ(map(0), flat(33));
  EXPECT_NE(fader_thumb_serial.load(), serial);
  EXPECT_EQ(fader_maps[1].thumb.pixels[0], 70);
  EXPECT_EQ(fader_maps[0].thumb.pixels[0], 0);
  EXPECT_EQ(fader_map_read_plane(fader_map_slot_stage(1), 1), fader_maps[1].picture.pixels);
  // Nothing is kept for the next pass.
  fader_map_writes_hold(1);
  fader_map_writes_hold(0);
  EXPECT_EQ(map(1), flat(70));
  // A write begun but never ended stays out of the map.
  fader_map_writes_hold(1);
  std::memset(fader_map_write_begin(fader_map_slot_row(0), 1), 9, W * H);
  fader_map_writes_hold(0);
  EXPECT_EQ(map(1), flat(70));
}
}  // namespace
