// The spectrum shape and the transaction river in two rows at once, rendered by the render
// workers in render mode 4: each row keeps its own spectrum, shape, trails and notes.
#include <gtest/gtest.h>

#include <string>

#include "app/eng_run.h"
#include "app/engine.h"
#include "core/clock.h"
#include "core/mem.h"
#include "core/pack.h"
#include "mixer/mix_frame.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {
// Each bin gets a multiple of 1/29 from 0 to 28/29, fixed by bin and frame alone: bin 2 of frame 1
// is (26 + 7) % 29 = 4, so 4/29. The pattern moves with every frame and repeats after 29.
void data_threads_spectrum(float* bins, int32_t count, int64_t frame) {
  for (int32_t i = 0; i < count; ++i) bins[i] = float((i * 13 + frame * 7) % 29) / 29;
}

// A key of 0 means no input record is sent, so the rows run as loaded.
void data_rows_in_mode4(const char* source, uint8_t key) {
  testsup::ScratchDir dir;
  const std::string pack = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
  ASSERT_EQ(pack_open(pack.c_str()), 0);
  testsup::write_file("sormandelix.ini", std::string("nosound\ntimeline_play\nfps25\nres_x=320\nres_y=240\n"
                                                     "render_mth=4\nsource_") + source + "\n");
  eng_run_options opt{};
  opt.spectrum = data_threads_spectrum;
  opt.light = 1;
  ASSERT_EQ(eng_run_start(opt), 1);
  // Confirms the ini line took effect; in another mode the checks below would not exercise the
  // render workers.
  ASSERT_EQ(eng_render_mode, 4);
  const int32_t idx = src_registry_find(source);
  ASSERT_GE(idx, 0);
  // Both rows load the same source index, so two instances of it run side by side.
  for (int32_t row : {1, 2}) {
    ASSERT_EQ(src_row_load(row, idx), 1);
    if (key) {
      input_record in{};
      in.kind = 2;
      in.key = key;
      source_ctx ctx{};
      ctx.input = &in;
      src_row_send(row, SRC_MSG_INPUT, &ctx);
    }
  }
  EXPECT_EQ(eng_run_frames(20), 20);
  const size_t n = size_t(screen_width) * size_t(screen_height);
  for (int32_t row : {1, 2}) {
    SCOPED_TRACE(row);
    bool lit = false;
    // The mask drops the top byte, so 0xFF000000 still counts as black; one coloured pixel lights
    // the row.
    for (size_t i = 0; i < n; ++i) lit |= (mix_row_buffer(row)[i] & 0xFFFFFFu) != 0;
    EXPECT_TRUE(lit);
  }
  eng_shutdown();
  pack_close();
}

TEST(DataThreads, SpectrumShapesInRenderModeFour) { data_rows_in_mode4("spectrum", '5'); }

TEST(DataThreads, RiverRowsInRenderModeFour) { data_rows_in_mode4("btcriver", 0); }
}  // namespace
