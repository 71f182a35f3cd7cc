// The shaders tool: refused without a running GPU pass, the read-back frame shown one pass
// behind, keys and drags, the defaults button and the start-up with a context that fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "core/cfg.h"
#include "core/eng_settings.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mem.h"
#include "glout/glout.h"
#include "platform/plat_gl.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"
#include "tools/shaders_tool.h"

namespace {
// Returns one minus the input colour at the same pixel, with alpha forced to 1, so the read-back
// test can work out the expected red, green and blue from its own input.
const char* const invert_text =
    "#version 110\nuniform sampler2D image;uniform vec2 iResolution;\n"
    "void main(void){vec4 c=texture2D(image,gl_FragCoord.xy/iResolution.xy);"
    "gl_FragColor=vec4(vec3(1.0)-c.rgb,1.0);}\n";

// Each test runs on a 64 by 48 screen with a two-entry shader list. The saved values are taken at
// construction, before SetUp changes the size, and TearDown puts them back because these globals
// outlive a single test.
class ShadersTool : public ::testing::Test {
 protected:
  testsup::ScratchDir dir;
  int32_t saved_w = screen_width, saved_h = screen_height;
  uint8_t saved_on = glout_on;
  void SetUp() override {
    cfg_reset();
    screen_width = 64;
    screen_height = 48;
    testsup::write_file("dat/sormandelix/shaders/invert.glsl", invert_text);
    // Both entries name the same file and differ in key and parameters, so param1 alone tells
    // which one was chosen: 5 for the first, -1 for the second.
    testsup::write_file("dat/sormandelix/shaders/list.txt",
                        "A \"invert.glsl\" 5 6 7 8\r\nK \"invert.glsl\" -1 -2 -3 -4\r\n");
  }
  void TearDown() override {
    source_ctx ctx{};
    shaders_proc(SRC_MSG_SHUTDOWN, &ctx);
    glout_shutdown();
    glout_on = saved_on;
    screen_width = saved_w;
    screen_height = saved_h;
    cfg_reset();
  }
  void start_gl() {
    if (!glshaders(screen_width, screen_height)) GTEST_SKIP() << "no EGL/OpenGL: " << plat_gl_error();
    glout_shaders_init();
    glout_on = 1;
  }
};

TEST_F(ShadersTool, WithoutThePassTheToolIsRefused) {
  glout_on = 0;
  // The mark limits the later search to lines logged after it, so a message from an earlier test
  // cannot satisfy the check.
  const int mark = log_count();
  source_ctx ctx{};
  shaders_proc(SRC_MSG_INIT, &ctx);
  EXPECT_EQ(ctx.init_error, 1);
  EXPECT_EQ(ctx.block_size, 1);
  EXPECT_TRUE(testsup::log_has_since(mark, "glgpu not initialized!"));
}

TEST_F(ShadersTool, RowShowsTheReadBackFrameOnePassBehind) {
  start_gl();
  source_ctx ctx{};
  shaders_proc(SRC_MSG_INIT, &ctx);
  EXPECT_EQ(ctx.init_error, 0);
  ASSERT_NE(shaders_frame, nullptr);
  EXPECT_EQ(glout_state.capture_target, shaders_frame);
  glout_state.glout_shader_on = 1;
  glout_state.mix_point = 0;
  std::vector<uint32_t> pattern(64 * 49);
  // Alpha is 255 and the multiplied index scatters the low 24 bits, so neighbouring pixels differ
  // and a shifted or flipped frame would fail the comparison. Pixel 1, for example, is 0xFF3779B1.
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = 0xFF000000u | uint32_t(i * 2654435761u & 0xFFFFFF);
  glout_process_frame(pattern.data());
  // Filled with a value that is not black, so the zero at row[100] proves that the render wrote
  // there.
  std::vector<uint32_t> row(64 * 49, 0x55555555u);
  uint32_t* rp = row.data();
  source_ctx r{};
  r.frame = &rp;
  shaders_proc(SRC_MSG_RENDER, &r);  // nothing read back yet: black
  EXPECT_EQ(row[100], 0u);
  EXPECT_EQ(glout_state.capture_request, 1);
  // The pack buffers hold results once two passes have run.
  for (int n = 0; n < 3; ++n) {
    // Every pass starts from a fresh copy of the pattern, so the result of one pass cannot become
    // the input of the next.
    std::vector<uint32_t> out = pattern;
    glout_state.capture_request = 1;
    glout_pass(0, 40 * n, out.data(), 0);
  }
  EXPECT_EQ(glout_state.capture_done, 1);
  shaders_proc(SRC_MSG_RENDER, &r);
  EXPECT_EQ(glout_state.capture_done, 0);
  int worst = 0;
  // Compares 48 of the buffer's 49 rows and three bytes per pixel, leaving alpha out. Pixel 1 goes
  // in as 0x3779B1 and should come back as 0xC8864E, give or take 1 per channel for rounding.
  for (int i = 0; i < 64 * 48; ++i)
    for (int c = 0; c < 3; ++c)
      worst = std::max(worst, std::abs(int((row[i] >> (8 * c)) & 255) - (255 - int((pattern[i] >> (8 * c)) & 255))));
  EXPECT_LE(worst, 1);
}

TEST_F(ShadersTool, KeysDragsAndDefaults) {
  start_gl();
  source_ctx ctx{};
  shaders_proc(SRC_MSG_INIT, &ctx);
  ASSERT_EQ(glout_state.glout_shader_count, 2);
  input_record in{};
  in.kind = 2;
  in.key = 'K';
  in.ctrl = 1;
  ctx.input = &in;
  shaders_proc(SRC_MSG_INPUT, &ctx);
  EXPECT_EQ(glout_state.glout_shader_current, 0);
  in.ctrl = 0;
  shaders_proc(SRC_MSG_INPUT, &ctx);
  EXPECT_EQ(glout_state.glout_shader_current, 1);
  EXPECT_EQ(shaders_selector, 1);
  EXPECT_EQ(glout_state.param1, -1);
  // The selector's label selects the shader it shows.
  EXPECT_EQ(std::string(shaders_shader_label(0)), "invert.glsl" + std::string(21, ' '));
  EXPECT_EQ(glout_state.glout_shader_current, 0);
  EXPECT_EQ(glout_state.param1, 5);
  // "r" puts the parameters back to the shader's defaults.
  glout_state.param1 = 300;
  glout_state.param4 = -300;
  // The defaults are those of the entry selected now, which the label call above switched to the
  // first, hence 5 and 8 and not -1 and -4.
  shaders_defaults_button();
  EXPECT_EQ(glout_state.param1, 5);
  EXPECT_EQ(glout_state.param4, 8);
  // A drag moves the shader's mouse; moving without the button does not.
  in = input_record{};
  in.kind = 3;
  in.mouse_x = 9;
  in.mouse_y = 10;
  const int32_t mx = glout_state.mouse_x;
  shaders_proc(SRC_MSG_INPUT, &ctx);
  EXPECT_EQ(glout_state.mouse_x, mx);
  in.left = 1;
  shaders_proc(SRC_MSG_INPUT, &ctx);
  EXPECT_EQ(glout_state.mouse_x, 9);
  EXPECT_EQ(glout_state.mouse_y, 10);
}

// "glgpu" whose context cannot be made: the pass stays off and the tool says so at start.
TEST(ShadersRun, FailedContextLogsTheTool) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini", "glgpu\nnosound\ntimeline_play\nres_x=160\nres_y=120\ntool_shaders\n");
  // Set before the start so that the context attempt fails, and cleared after the shutdown so that
  // later tests can make theirs.
  plat_gl_fail_next = 1;
  const int mark = log_count();
  ASSERT_EQ(eng_run_start(eng_run_options{.light = 1}), 1);
  EXPECT_EQ(glout_on, 0);
  EXPECT_EQ(cfg_has("glgpu"), 0);
  EXPECT_EQ(eng_run_frames(2), 2);
  eng_shutdown();
  plat_gl_fail_next = 0;
  EXPECT_TRUE(testsup::log_has_since(mark, "> glshaders < error - disabled"));
  EXPECT_TRUE(testsup::log_has_since(mark, "glgpu not initialized!"));
  const int32_t idx = src_registry_find("shaders");
  ASSERT_GE(idx, 0);
  EXPECT_EQ(source_registry[idx].load_state, 0);
}
}  // namespace
