// The "ms-dos" source in driven engine runs with the UI side: it boots our BIOS in row 0,
// takes the keys queued for the engine while the row holds it, and lets them go again when
// the row is cleared; without a BIOS it shows the black page with its cursor bar.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "app/ui.h"
#include "control/requests.h"
#include "core/log.h"
#include "core/mem.h"
#include "mixer/mix_frame.h"
#include "sources/generative/generative.h"
#include "sources/host/source_host.h"
#include "tests/generative/msdos_rig.h"

namespace {
std::string typed;
void receive(int ch) { typed.push_back(static_cast<char>(ch)); }

void key(uint8_t vk, uint8_t scan) {
  app_queue_key_event(key_event{1, scan, 0, vk});
  app_queue_key_event(key_event{0, scan, 0, vk});
}

int start(const char* size, bool with_bios, int* mark) {
  msdostest::link_files(with_bios);
  std::memset(&msdos_machine, 0, sizeof msdos_machine);
  msdos_key_queue_clear();
  testsup::write_file("sormandelix.ini", std::string("nosound\ninteractive\nfps25\nrender_mth=0\n") + size + "source_ms-dos\n");
  *mark = log_count();
  eng_run_options opt;
  opt.tokens = "win";
  opt.displays = 1;
  opt.idle = app_ui_pump_once;
  opt.light = 1;
  return eng_run_start(opt);
}

void frames(int n) {
  for (int i = 0; i < n; ++i) {
    app_ui_pump_once();
    ASSERT_EQ(eng_run_frames(1), 1);
  }
}

uint32_t pixel(int x, int y) { return frame_pool.frame_output[static_cast<size_t>(y) * screen_width + x] & 0xFFFFFFu; }

TEST(MsdosRun, BootsTakesKeysAndLetsThemGo) {
  testsup::ScratchDir dir;
  int mark = 0;
  ASSERT_EQ(start("res_x=1280\nres_y=720\n", true, &mark), 1);
  ASSERT_EQ(screen_width, 1280);
  EXPECT_TRUE(testsup::log_has_since(mark, "DL: 0 - hd.img"));
  int32_t disk, floppy, bios;
  msdos_handles(&disk, &floppy, &bios);
  EXPECT_GE(disk, 0);
  EXPECT_GE(floppy, 0);
  EXPECT_GE(bios, 0);
  char line[96];
  std::snprintf(line, sizeof line, "bios: %d floppy: %d disk: %d (hd.img)", bios, floppy, disk);
  EXPECT_TRUE(testsup::log_has_since(mark, line));

  const int32_t idx = src_registry_find("ms-dos");
  ASSERT_EQ(idx, 31);
  ASSERT_EQ(src_row_load(0, idx), 1);
  EXPECT_EQ(msdos_key_hold.load(), 1);
  typed.clear();
  key_char_receiver = receive;
  frames(10);
  std::string page = msdostest::page_text();
  EXPECT_NE(page.find("Sormandelix PC BIOS 1.0"), std::string::npos) << page;
  EXPECT_NE(page.find("\nSORM>"), std::string::npos) << page;
  // The banner row's blank cells in blue, rows below the page black.
  EXPECT_EQ(pixel(16 * 40 + 5, 10), 0x0000AAu);
  EXPECT_EQ(pixel(640, 710), 0u);

  // Typed within one frame: handed over one per frame, none lost.
  key('V', 0x2F);
  key('E', 0x12);
  key('R', 0x13);
  key(0x0D, 0x1C);
  frames(8);
  page = msdostest::page_text();
  EXPECT_NE(page.find("SORM> ver\nSormandelix PC BIOS version 1.0\n"), std::string::npos) << page;

  mark = log_count();
  app_queue_key_event(key_event{1, 0x1D, 0, 0xA2});
  key('C', 0x2E);
  app_queue_key_event(key_event{0, 0x1D, 0, 0xA2});
  frames(3);
  EXPECT_TRUE(testsup::log_has_since(mark, "3 : 0"));
  EXPECT_NE(msdostest::page_text().find("SORM> ^C\n"), std::string::npos) << msdostest::page_text();
  EXPECT_EQ(typed, "");

  src_row_close(0);
  EXPECT_EQ(msdos_key_hold.load(), 0);
  key('A', 0x1E);
  frames(2);
  EXPECT_EQ(typed, "a");
  key_char_receiver = nullptr;
  frames(120 - 23);
  eng_shutdown();
}

TEST(MsdosRun, WithoutBiosTheBlackPage) {
  testsup::ScratchDir dir;
  int mark = 0;
  ASSERT_EQ(start("res_x=640\nres_y=480\n", false, &mark), 1);
  EXPECT_TRUE(testsup::log_has_since(mark, "bios: -1 "));
  ASSERT_EQ(src_row_load(0, src_registry_find("ms-dos")), 1);
  frames(3);
  for (int y = 0; y < 480; y += 3)
    for (int x = 0; x < 640; x += 3) {
      const bool bar = x >= 2 && x <= 14 && y >= 26 && y <= 28;
      ASSERT_EQ(pixel(x, y), bar ? 0xC0C0C0u : 0u) << x << "," << y;
    }
  src_row_close(0);
  eng_shutdown();
}
}  // namespace
