// The PIPELINE and COMBO pages drawn for every stage on a 1600 x 900 surface and written as
// pictures: each is read back by an independent reader and shows more than black.
#include <gtest/gtest.h>

#include <string>

#include "core/globals.h"
#include "core/mem.h"
#include "gfx/tga_writer.h"
#include "console/pfx_combo_page.h"
#include "console/pfx_pipeline.h"
#include "posteffects/combo/combo.h"
#include "posteffects/posteffects.h"
#include "sources/host/source_host.h"
#include "tests/console/pfx_page_fixture.h"
#include "tests/test_support.h"

namespace {
// The pages are drawn on a 1600 x 900 surface, while the stage blocks behind them belong to a 64 x
// 32 frame.
class PfxPagesDump : public PfxPageTest {
 protected:
  testsup::ScratchDir dir_;
  void SetUp() override {
    bring_up(1600, 900);
    stages(64, 32);
  }
  void TearDown() override {
    gui_pfx_pipeline_release();
    gui_pfx_combo_release();
    PfxPageTest::TearDown();
  }
};

TEST_F(PfxPagesDump, EveryStageShowsBothPages) {
  gui_window* pages[2] = {gui_pfx_pipeline_page(), gui_pfx_combo_page()};
  for (int32_t stage = 0; stage < 4; ++stage) {
    for (int32_t i = 0; i < 2; ++i) {
      gui_windows_reset();
      // Cleared for each picture, so that the pixels counted below come from this page and not
      // from the one drawn before.
      surface.assign(surface.size(), 0);
      // Cells are 8 pixels wide and high, so cell 81, 6 puts the page's corner at pixel 648, 48.
      place(pages[i], stage, 81, 6);
      const std::string name = "page" + std::to_string(i) + "_stage" + std::to_string(stage) + ".tga";
      ASSERT_EQ(tga_save(name.c_str(), reinterpret_cast<const uint8_t*>(surface.data()), 1600, 900, 2, false), 0);
      int status = -1;
      const std::string out = testsup::run_command("identify -format '%w %h %[fx:maxima]' " + name, &status);
      EXPECT_EQ(status, 0) << name;
      EXPECT_EQ(out.substr(0, 9), "1600 900 ") << name;
      // The size text "1600 900 " fills characters 0 to 8, so the maximum starts at 9.
      EXPECT_GT(std::stod(out.substr(9)), 0.0) << name << " is black";
      int32_t lit = 0;
      // The mask drops alpha, so opaque black counts as unlit; 376 is the page's 47 columns times
      // 8.
      for (int32_t y = 8 * 6; y < 8 * 6 + 424; ++y)
        for (int32_t x = 8 * 81; x < 8 * 81 + 376; ++x) lit += (px(x, y) & 0xFFFFFF) != 0;
      EXPECT_GT(lit, 1000) << name;
    }
  }
}
}  // namespace
