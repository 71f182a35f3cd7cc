// Output-shader requests of the rows through the engine's run entry in render mode 4: the
// five strings ask for their shader from the render workers, the engine thread applies the
// frame's requests in row order after the mixer frame.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "app/eng_run.h"
#include "core/eng_settings.h"
#include "core/mem.h"
#include "glout/glout.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {
const char* const ini =
    "nosound\nfps25\nres_x=320\nres_y=180\nrender_mth=4\nsource_strings\n";

struct RunEnd {
  ~RunEnd() {
    eng_shutdown();
    src_set_test_render(nullptr);
    app_fast_gpu = 1;
  }
};

// The current shader after each of `frames` frames of strings in row 1.
std::vector<int32_t> strings_shaders(const char* tokens, int frames) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini", ini);
  RunEnd end;
  eng_run_options o;
  o.tokens = tokens;
  o.light = 1;
  std::vector<int32_t> seen;
  if (eng_run_start(o) != 1) return seen;
  glout_state.glout_shader_current = 0;
  if (src_row_load(1, src_registry_find("strings")) != 1) return seen;
  for (int n = 0; n < frames; ++n) {
    if (eng_run_frames(1) != 1) break;
    seen.push_back(glout_state.glout_shader_current);
  }
  return seen;
}

TEST(StringsRun, FiveStringFramesRequestTheirShader) {
  EXPECT_EQ(strings_shaders("fs", 3), std::vector<int32_t>(3, 2));
  EXPECT_EQ(strings_shaders("fs sgpu", 3), std::vector<int32_t>(3, 4));
}

std::atomic<int32_t> refused_request{0};

// Row 1 asks for 2, row 3 for 4, row 2 for two indices out of range; every row fills its frame.
void requesting_render(int32_t row, uint32_t* frame) {
  for (int32_t i = 0; i < screen_width * screen_height; ++i) frame[i] = 0x00101010u * static_cast<uint32_t>(row);
  if (row == 1) glout_shader_select(2);
  if (row == 3) glout_shader_select(4);
  if (row == 2) {
    glout_shader_select(-1);
    glout_shader_select(64);
    if (glout_shader_request(2) != -1) refused_request.store(1);
  }
}

TEST(StringsRun, RowRequestsApplyInRowOrderOnEveryRun) {
  for (int run = 0; run < 2; ++run) {
    testsup::ScratchDir dir;
    testsup::write_file("sormandelix.ini", ini);
    RunEnd end;
    ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
    ASSERT_EQ(eng_render_mode, 4);
    glout_state.glout_shader_current = 0;
    src_set_test_render(requesting_render);
    for (int n = 0; n < 5; ++n) {
      ASSERT_EQ(eng_run_frames(1), 1);
      EXPECT_EQ(glout_state.glout_shader_current, 4) << run << " " << n;
      for (int r = 0; r < 4; ++r) EXPECT_EQ(glout_shader_request(r), -1);
    }
    EXPECT_EQ(refused_request.load(), 0);
    // Off the rows a selection is at once, and out-of-range ones are refused there too.
    glout_shader_select(7);
    EXPECT_EQ(glout_state.glout_shader_current, 7);
    glout_shader_select(-1);
    glout_shader_select(64);
    EXPECT_EQ(glout_state.glout_shader_current, 7);
  }
}
}  // namespace
