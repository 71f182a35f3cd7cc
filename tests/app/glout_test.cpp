// The GLSL output pass on Mesa's software rasteriser (no display, no GPU): the shader list,
// the pipeline state lines and the pass with its two-frame delay. Lists and shaders are loose
// files under "dat/" of a scratch folder.
#include "glout/glout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "app/engine.h"
#include "control/control.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "mixer/frame_mixer.h"
#include "mixer/mixer_state.h"
#include "platform/plat_gl.h"
#include "sources/host/source_host.h"
#include "tests/scene/scene_gl_fixture.h"
#include "tests/test_support.h"

namespace {
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
// Under ThreadSanitizer Mesa's software rasteriser draws on the GL thread itself: its own
// threads meet through futexes the sanitizer does not see, which it would report as races
// inside the driver. The driver's copies from and into the pass's frames stay checked.
[[maybe_unused]] const int rasteriser_on_the_gl_thread = setenv("LP_NUM_THREADS", "0", 0);
#endif
#endif

const char* const invert_text =
    "#version 110\nuniform sampler2D image;uniform vec2 iResolution;\n"
    "void main(void){vec4 c=texture2D(image,gl_FragCoord.xy/iResolution.xy);"
    "gl_FragColor=vec4(vec3(1.0)-c.rgb,1.0);}\n";
// Writes iParam.x as grey, so the value the pass sends can be read back.
const char* const param_text =
    "#version 110\nuniform vec4 iParam;\n"
    "void main(void){gl_FragColor=vec4(vec3(iParam.x),1.0);}\n";
// Inverts red and green and writes iParam.x as blue: a result shows its frame and its pass.
const char* const stamp_text =
    "#version 110\nuniform sampler2D image;uniform vec2 iResolution;uniform vec4 iParam;\n"
    "void main(void){vec4 c=texture2D(image,gl_FragCoord.xy/iResolution.xy);"
    "gl_FragColor=vec4(1.0-c.r,1.0-c.g,iParam.x,1.0);}\n";
// Inverts the frame, but with iParam.x above one half leaves the left half as it was.
const char* const holes_text =
    "#version 110\nuniform sampler2D image;uniform vec2 iResolution;uniform vec4 iParam;\n"
    "void main(void){if(iParam.x>0.5&&gl_FragCoord.x<32.0)discard;"
    "vec4 c=texture2D(image,gl_FragCoord.xy/iResolution.xy);"
    "gl_FragColor=vec4(vec3(1.0)-c.rgb,1.0);}\n";
const char* const broken_text = "#version 110\nvoid main(void){gl_FragColor=nonsense;}\n";

void line(const char* text) {
  source_ctx ctx{};
  ctx.line = text;
  glout_shader_event(&ctx);
}

std::vector<std::string> written;
void collect(const char* l) { written.emplace_back(l); }

// Frame n of a sequence: every pixel differs from frame to frame and from its neighbours.
std::vector<uint32_t> frame_n(int n, int w, int h) {
  std::vector<uint32_t> f(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      f[static_cast<size_t>(y) * w + x] = 0xFF000000u | uint32_t((x * 13 + n * 40) & 255) << 16 |
                                          uint32_t((y * 17 + n * 70) & 255) << 8 |
                                          uint32_t((x * y + n * 90) & 255);
  return f;
}

int worst_channel_gap(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want_inverted) {
  int worst = 0;
  for (size_t i = 0; i < got.size(); ++i)
    for (int c = 0; c < 3; ++c) {
      const int g = (got[i] >> (8 * c)) & 255;
      const int w = 255 - ((want_inverted[i] >> (8 * c)) & 255);
      worst = std::max(worst, std::abs(g - w));
    }
  return worst;
}

class GlOut : public SceneGlTest {
 protected:
  testsup::ScratchDir dir;
  void SetUp() override {
    SceneGlTest::SetUp();
    testsup::write_file("dat/sormandelix/shaders/invert.glsl", invert_text);
    testsup::write_file("dat/sormandelix/shaders/param.glsl", param_text);
    testsup::write_file("dat/sormandelix/shaders/stamp.glsl", stamp_text);
    testsup::write_file("dat/sormandelix/shaders/holes.glsl", holes_text);
    testsup::write_file("dat/sormandelix/shaders/broken.glsl", broken_text);
  }
  void start(const std::string& list) {
    testsup::write_file("dat/sormandelix/shaders/list.txt", list);
    if (!glshaders(screen_width, screen_height)) GTEST_SKIP() << "no EGL/OpenGL: " << plat_gl_error();
    glout_shaders_init();
  }
};
}  // namespace

TEST_F(GlOut, MissingShaderFileIsLoggedAndTheNextRecordTakesItsIndex) {
  const int mark = log_count();
  start("A \"invert.glsl\" 1 2 3 4\r\nB \"gone.glsl\" 0 0 0 0\r\nC \"param.glsl\" -600 700 5 6\r\n");
  EXPECT_TRUE(testsup::log_has_since(mark, "error loading shader: sormandelix/shaders/gone.glsl"));
  ASSERT_EQ(glout_state.glout_shader_count, 2);
  EXPECT_STREQ(glout_shader_name(0), "invert.glsl");
  EXPECT_STREQ(glout_shader_name(1), "param.glsl");
  EXPECT_EQ(glout_shaders[1].key, 'C');
  // The list's numbers clamp to -512..512.
  const int32_t want[4] = {-512, 512, 5, 6};
  for (int n = 0; n < 4; ++n) EXPECT_EQ(glout_shaders[1].defaults[n], want[n]);
  EXPECT_EQ(glout_state.param1, 1);  // the current entry's numbers are live
  EXPECT_EQ(glout_state.mix_level, 255);
  EXPECT_EQ(glout_state.mouse_x, 32);
  EXPECT_EQ(glout_state.mouse_y, 12);
  EXPECT_EQ(glout_state.glout_shader_on, 0);
}

TEST_F(GlOut, InvertShowsTheFrameOfTwoPassesEarlier) {
  start("A \"invert.glsl\" 0 0 0 0\r\n");
  line("name,invert.glsl");
  ASSERT_EQ(glout_state.glout_shader_on, 1);
  std::vector<uint32_t> blank(64 * 48, 0);
  glout_process_frame(blank.data());
  std::vector<std::vector<uint32_t>> sent;
  for (int n = 0; n < 6; ++n) {
    sent.push_back(frame_n(n, 64, 48));
    std::vector<uint32_t> f = sent.back();
    glout_pass(0, 1000 * n, f.data(), 0);
    if (n >= 2) {
      EXPECT_LE(worst_channel_gap(f, sent[n - 2]), 1) << "pass " << n;
    }
  }
}

TEST_F(GlOut, OtherMixPointsAndLevelZeroLeaveTheFrame) {
  start("A \"invert.glsl\" 0 0 0 0\r\n");
  line("name,invert.glsl");
  line("mix_point,src2");
  ASSERT_EQ(glout_state.mix_point, 5);
  std::vector<uint32_t> blank(64 * 48, 0);
  glout_process_frame(blank.data());
  const std::vector<uint32_t> orig = frame_n(3, 64, 48);
  for (int point : {0, 1, 2, 3, 4, 6, 7}) {
    std::vector<uint32_t> f = orig;
    glout_pass(point, 0, f.data(), 0);
    EXPECT_EQ(f, orig) << "mix point " << point;
  }
  // Level 0 with the cross kernel keeps the frame's own pixels.
  line("mix_level,0");
  line("mix_fader,cross");
  for (int n = 0; n < 3; ++n) {
    std::vector<uint32_t> f = orig;
    glout_pass(5, 0, f.data(), 0);
    EXPECT_EQ(f, orig);
  }
}

// Passes at level 0 of the cross fade leave the frame exactly, and every result mixed in
// later is still the frame of two passes earlier through the uniforms of the pass between,
// whatever run of levels came before.
TEST_F(GlOut, LevelZeroRunsKeepLaterResults) {
  start("S \"stamp.glsl\" 0 0 0 0\r\n");
  line("name,stamp.glsl");
  line("mix_fader,cross");
  const std::vector<std::vector<int>> patterns = {{255, 255, 255, 255, 255, 255},
                                                  {255, 0, 255, 0, 0, 255, 255},
                                                  {0, 0, 0, 255, 0, 0, 0, 255},
                                                  {255, 255, 0, 0, 255, 0, 255}};
  for (size_t p = 0; p < patterns.size(); ++p) {
    std::vector<uint32_t> blank(64 * 48, 0);
    glout_process_frame(blank.data());
    std::vector<std::vector<uint32_t>> sent;
    for (size_t n = 0; n < patterns[p].size(); ++n) {
      sent.push_back(frame_n(static_cast<int>(n + 3 * p), 64, 48));
      glout_state.mix_level = patterns[p][n];
      glout_state.param1 = static_cast<int32_t>(64 * (n % 8));
      std::vector<uint32_t> f = sent.back();
      glout_pass(0, 0, f.data(), 0);
      if (patterns[p][n] == 0) {
        EXPECT_EQ(f, sent[n]) << "pattern " << p << " pass " << n;
      } else if (n >= 2) {
        const int blue = 64 * static_cast<int>((n - 1) % 8) * 255 / 512;
        int worst = 0;
        for (size_t i = 0; i < f.size(); ++i) {
          const uint32_t want = sent[n - 2][i];
          worst = std::max(worst, std::abs(static_cast<int>((f[i] >> 16) & 255) - (255 - static_cast<int>((want >> 16) & 255))));
          worst = std::max(worst, std::abs(static_cast<int>((f[i] >> 8) & 255) - (255 - static_cast<int>((want >> 8) & 255))));
          worst = std::max(worst, std::abs(static_cast<int>(f[i] & 255) - blue));
        }
        EXPECT_LE(worst, 1) << "pattern " << p << " pass " << n;
      }
    }
  }
}

// A shader that discards keeps the previous draw's pixels: passes at level 0 still leave
// the picture every draw in turn would have left.
TEST_F(GlOut, DiscardingShaderSeesEveryDrawBeforeIt) {
  start("H \"holes.glsl\" 0 0 0 0\r\n");
  line("name,holes.glsl");
  line("mix_fader,cross");
  const struct {
    int level;
    int param;
  } passes[] = {{255, 0}, {0, 0}, {0, 400}, {255, 0}, {0, 400}, {0, 0}, {0, 400}, {255, 400}, {255, 0}};
  std::vector<uint32_t> blank(64 * 48, 0);
  glout_process_frame(blank.data());
  // The framebuffer as each draw leaves it, starting cleared black; draw k shows frame k - 1.
  std::vector<uint32_t> fbo(64 * 48, 0xFF000000u), previous_frame = blank;
  std::vector<std::vector<uint32_t>> after_draw;
  for (size_t n = 0; n < std::size(passes); ++n) {
    const std::vector<uint32_t> sent = frame_n(static_cast<int>(n), 64, 48);
    glout_state.mix_level = passes[n].level;
    glout_state.param1 = passes[n].param;
    std::vector<uint32_t> f = sent;
    glout_pass(0, 0, f.data(), 0);
    if (n >= 1 && passes[n].level == 255) {
      int worst = 0;
      for (size_t i = 0; i < f.size(); ++i)
        for (int c = 0; c < 3; ++c)
          worst = std::max(worst, std::abs(static_cast<int>((f[i] >> (8 * c)) & 255) -
                                           static_cast<int>((after_draw[n - 1][i] >> (8 * c)) & 255)));
      EXPECT_LE(worst, 1) << "pass " << n;
    }
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        const size_t i = static_cast<size_t>(y) * 64 + x;
        if (passes[n].param > 256 && x < 32) continue;
        fbo[i] = 0xFF000000u | (~previous_frame[i] & 0xFFFFFFu);
      }
    after_draw.push_back(fbo);
    previous_frame = sent;
  }
}

// At level 128 the shader result is blended in once: halfway between frame and inverse.
TEST_F(GlOut, HalfLevelBlendsOnce) {
  start("A \"invert.glsl\" 0 0 0 0\r\n");
  line("name,invert.glsl");
  line("mix_level,128");
  std::vector<uint32_t> grey(64 * 48, 0xFF404040u);
  glout_process_frame(grey.data());
  for (int n = 0; n < 3; ++n) {
    std::vector<uint32_t> f = grey;
    glout_pass(0, 0, f.data(), 0);
    // 0x40 + (0xBF - 0x40) x 128 / 256 = 0x7F
    if (n >= 2) {
      EXPECT_EQ(f[100] & 0xFFFFFF, 0x7F7F7Fu) << std::hex << f[100];
    }
  }
}

TEST_F(GlOut, ParametersReachTheShaderAndClamp) {
  start("P \"param.glsl\" 256 0 0 0\r\n");
  line("name,param.glsl");
  struct {
    const char* text;
    int32_t want;
    uint32_t grey;  // iParam.x as the card writes it: value / 512 of 255
  } cases[] = {{"param1,256", 256, 0x80}, {"param1,-1000", -512, 0x00}, {"param1,1000", 512, 0xFF},
               {"param1,128", 128, 0x40}};
  std::vector<uint32_t> blank(64 * 48, 0);
  glout_process_frame(blank.data());
  for (const auto& c : cases) {
    line(c.text);
    EXPECT_EQ(glout_state.param1, c.want) << c.text;
    std::vector<uint32_t> f(64 * 48, 0);
    for (int n = 0; n < 3; ++n) {
      f.assign(64 * 48, 0);
      glout_pass(0, 0, f.data(), 0);
    }
    EXPECT_NEAR(static_cast<int>(f[0] & 255), static_cast<int>(c.grey), 1) << c.text;
  }
}

TEST_F(GlOut, EventLinesSetAndClampTheState) {
  start("A \"invert.glsl\" 100 0 0 0\r\nB \"param.glsl\" 7 0 0 0\r\n");
  struct {
    const char* text;
    int32_t glout_state_t::*field;
    int32_t want;
  } ints[] = {{"mix_level,300", &glout_state_t::mix_level, 255},
              {"mix_level,-3", &glout_state_t::mix_level, 0},
              {"param2,-1000", &glout_state_t::param2, -512},
              {"param4,513", &glout_state_t::param4, 512},
              {"mouse_x,9999", &glout_state_t::mouse_x, 63},
              {"mouse_y,-5", &glout_state_t::mouse_y, 0}};
  for (const auto& c : ints) {
    line(c.text);
    EXPECT_EQ(glout_state.*c.field, c.want) << c.text;
  }
  line("mix_point,src3");
  EXPECT_EQ(glout_state.mix_point, 6);
  line("mix_point,output");
  line("mix_point,6");
  EXPECT_EQ(glout_state.mix_point, 6);
  line("mix_point,99");  // no such item: unchanged
  EXPECT_EQ(glout_state.mix_point, 6);
  line("mix_fader,lumacutinv");
  EXPECT_EQ(glout_state.mix_fader, 9);
  line("mix_dir,down");
  EXPECT_EQ(glout_state.mix_dir, 1);
  line("mix_dir,sideways");
  EXPECT_EQ(glout_state.mix_dir, 1);
  // A name that matches nothing changes nothing; no line switches the pass off.
  line("name,none.glsl");
  EXPECT_EQ(glout_state.glout_shader_on, 0);
  line("name,param.glsl");
  EXPECT_EQ(glout_state.glout_shader_on, 1);
  EXPECT_EQ(glout_state.glout_shader_current, 1);
  // Each shader keeps its own parameters across switches.
  line("param1,55");
  line("name,invert.glsl");
  EXPECT_EQ(glout_state.param1, 100);
  line("param1,100");
  line("name,param.glsl");
  EXPECT_EQ(glout_state.param1, 55);
  glout_shader_default_params();
  EXPECT_EQ(glout_state.param1, 7);
}

TEST_F(GlOut, StateIsWrittenInItsOrder) {
  start("A \"invert.glsl\" 0 0 0 0\r\n");
  line("name,invert.glsl");
  line("mix_point,mix2");
  line("mix_fader,addsatur");
  line("mix_level,77");
  line("param3,-9");
  written.clear();
  source_ctx ctx{};
  ctx.write_line = collect;
  glout_shader_write(&ctx);
  const std::vector<std::string> want = {
      "name,invert.glsl", "mix_point,mix2", "mix_level,77", "mix_fader,addsatur", "mix_dir,up",
      "mix_gen,0",        "mouse_x,32",     "mouse_y,12",   "param1,0",           "param2,0",
      "param3,-9",        "param4,0"};
  EXPECT_EQ(written, want);
}

TEST_F(GlOut, IndexesOutsideTheTableAreRefused) {
  start("A \"invert.glsl\" 0 0 0 0\r\nK \"param.glsl\" 0 0 0 0\r\n");
  for (int32_t bad : {-1, 64, 1000, -100000}) {
    glout_shader_select(bad);
    EXPECT_EQ(glout_state.glout_shader_current, 0) << bad;
    glout_shader_reload(bad);
    glout_build_program(bad, invert_text);
    EXPECT_STREQ(glout_shader_name(bad), "");
  }
  glout_shader_select_key('K');
  EXPECT_EQ(glout_state.glout_shader_current, 1);
  glout_shader_select_key('Z');
  EXPECT_EQ(glout_state.glout_shader_current, 1);
}

// A fragment file that does not compile (a vertex shader: the pass's own, which the driver has
// just compiled, or another) is never linked, and a text far longer than any real shader never
// reaches the compiler (a file that long is not even read): each leaves its slot empty with
// one error line.
TEST_F(GlOut, ShadersThatCannotBuildLeaveAnEmptySlotWithOneLine) {
  const struct {
    const char* file;
    std::string text;
  } cases[] = {
      {"vertex.glsl", glout_vertex_text},
      {"attribute.glsl", "#version 110\nattribute vec4 p;\nvoid main(void){gl_Position=p;}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    testsup::write_file(std::string("dat/sormandelix/shaders/") + c.file, c.text);
    const int mark = log_count();
    start(std::string("X \"") + c.file + "\" 0 0 0 0\r\n");
    ASSERT_EQ(glout_state.glout_shader_count, 1);
    const std::vector<std::string> lines = testsup::log_lines_since(mark);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("shader: ") != std::string::npos; }),
              1);
    EXPECT_TRUE(testsup::log_has_since(mark, std::string("shader: ") + c.file + " error: "));
    EXPECT_EQ(glout_programs[0], 0u);
    EXPECT_EQ(glout_shaders[0].built, 0);
    glout_shutdown();
  }
  std::string huge = "#version 110\n";
  while (huge.size() <= 300000) huge += "// " + std::string(96, 'x') + "\n";
  huge += std::string(invert_text).substr(13);
  start("X \"invert.glsl\" 0 0 0 0\r\n");
  const int mark = log_count();
  glout_build_program(0, huge.c_str());
  EXPECT_EQ(testsup::log_lines_since(mark),
            std::vector<std::string>{"shader: invert.glsl error: source of " + std::to_string(huge.size()) +
                                     " bytes refused (more than 262144)"});
  EXPECT_EQ(glout_programs[0], 0u);
  EXPECT_EQ(glout_shaders[0].built, 0);
  glout_shutdown();
}

// A shader that does not compile is logged once and the pass leaves the frame alone instead
// of painting it black.
TEST_F(GlOut, BrokenShaderLeavesTheFrame) {
  const int mark = log_count();
  start("X \"broken.glsl\" 0 0 0 0\r\n");
  EXPECT_TRUE(testsup::log_has_since(mark, "shader: broken.glsl error: "));
  line("name,broken.glsl");
  std::vector<uint32_t> blank(64 * 48, 0);
  glout_process_frame(blank.data());
  const std::vector<uint32_t> orig = frame_n(1, 64, 48);
  for (int n = 0; n < 3; ++n) {
    std::vector<uint32_t> f = orig;
    glout_pass(0, 0, f.data(), 0);
    EXPECT_EQ(f, orig);
  }
}

TEST_F(GlOut, CaptureTakesOneResult) {
  start("A \"invert.glsl\" 0 0 0 0\r\n");
  line("name,invert.glsl");
  std::vector<uint32_t> white(64 * 48, 0xFFFFFFFFu), cap(64 * 48, 0x12345678u);
  glout_process_frame(white.data());
  glout_state.capture_target = cap.data();
  glout_state.capture_request = 1;
  std::vector<uint32_t> f = white;
  glout_pass(0, 0, f.data(), 0);
  EXPECT_EQ(glout_state.capture_request, 0);
  EXPECT_EQ(glout_state.capture_done, 1);
  EXPECT_EQ(cap[5] & 0xFFFFFF, 0u);  // the inverse of white
  glout_state.capture_target = nullptr;
}

// Every fader kernel in both directions below full level: the pass gives what the kernel
// gives on the shader's result (taken by a capture in the same pass) and the frame, with or
// without a copy of the result on the way.
TEST_F(GlOut, EveryFaderAndDirectionBlendsTheResultOnce) {
  start("A \"invert.glsl\" 0 0 0 0\r\n");
  line("name,invert.glsl");
  line("mix_level,100");
  std::vector<uint32_t> in(64 * 48);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint32_t>(i * 2654435761u);
  for (uint8_t fader = 0; fader < 10; ++fader)
    for (uint8_t dir = 0; dir < 2; ++dir) {
      glout_state.mix_fader = fader;
      glout_state.mix_dir = dir;
      glout_process_frame(in.data());
      std::vector<uint32_t> cap(in.size()), f = in;
      glout_state.capture_target = cap.data();
      glout_state.capture_request = 1;
      glout_pass(0, 0, f.data(), 0);
      ASSERT_EQ(glout_state.capture_done, 1);
      std::vector<uint32_t> a = in, b = cap;
      uint32_t* first = a.data();
      uint32_t* second = b.data();
      gfx_mix_frames(&first, &second, 100, fader, dir);
      if (fader == 7) a = b;
      EXPECT_EQ(f, a) << "fader " << int{fader} << " direction " << int{dir};
    }
  glout_state.capture_target = nullptr;
  glout_state.mix_fader = 0;
  glout_state.mix_dir = 0;
}

// Our own shader set, read from the built pack (stored scrambled and compressed there): every
// shader compiles and links, and each changes a patterned frame.
TEST_F(GlOut, ShippedShadersBuildFromThePack) {
  testsup::write_file("sormandelix.dat", testsup::read_file(testsup::build_dir() + "/sormandelix.dat"));
  ASSERT_EQ(pack_open(""), 0);
  ASSERT_GT(pack_entry_size("sormandelix/shaders/list.txt"), 0);
  const int mark = log_count();
  if (!glshaders(screen_width, screen_height)) GTEST_SKIP() << "no EGL/OpenGL: " << plat_gl_error();
  glout_shaders_init();
  pack_close();
  EXPECT_FALSE(testsup::log_has_since(mark, "error"));
  const char* const names[] = {"invert.glsl", "colour_shift.glsl", "kaleidoscope.glsl",
                               "edge.glsl",   "wave.glsl",         "pixelate.glsl"};
  ASSERT_EQ(glout_state.glout_shader_count, 6);
  const std::vector<uint32_t> orig = frame_n(2, 64, 48);
  for (int i = 0; i < 6; ++i) {
    EXPECT_STREQ(glout_shader_name(i), names[i]);
    EXPECT_EQ(glout_shaders[i].built, 1) << names[i];
    EXPECT_EQ(glout_shaders[i].key, 'A' + i);
    line((std::string("name,") + names[i]).c_str());
    line("param1,300");
    glout_process_frame(orig.data());
    std::vector<uint32_t> f = orig;
    glout_pass(0, 1500, f.data(), 0);
    EXPECT_NE(f, orig) << names[i];
  }
}

// "glgpu" makes the context at start and is then removed; with a context the shader list is
// loaded and the pass is ready, but it stays off until a "shader" line names a shader. The
// context lives until the shutdown.
TEST(GlOutEngine, GlgpuMakesTheContextAndLeavesThePassOff) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini", "glgpu\nnosound\ntimeline_play\nres_x=320\nres_y=240\n");
  const int mark = log_count();
  eng_run_options opt;
  ASSERT_EQ(eng_run_start(opt), 1);
  EXPECT_TRUE(testsup::log_has_since(mark, "> glshaders < init"));
  const bool context = !testsup::log_has_since(mark, "> glshaders < error - disabled");
  EXPECT_EQ(glout_ready(), context ? 1 : 0);
  EXPECT_EQ(cfg_has("glgpu"), 0);
  EXPECT_EQ(glout_on, context ? 1 : 0);
  EXPECT_EQ(testsup::log_has_since(mark, "> glshaders < load"), context);
  EXPECT_EQ(glout_state.glout_shader_on, 0);
  EXPECT_EQ(eng_run_frames(2), 2);
  EXPECT_EQ(glout_state.glout_shader_on, 0);
  eng_shutdown();
  EXPECT_EQ(glout_ready(), 0);
}

namespace {
// Row `row`'s picture at engine time `time_ms`: it moves with the time.
uint32_t row_pixel(int32_t row, int32_t time_ms, int32_t x, int32_t y) {
  const int32_t t = time_ms / 40;
  return static_cast<uint32_t>(((x + t) * 5) & 255) | static_cast<uint32_t>(((y * 3 + row * 40) & 255) << 8) |
         static_cast<uint32_t>(((x ^ y) + t) & 255) << 16;
}

void moving_rows(int32_t row, uint32_t* frame) {
  for (int32_t y = 0; y < screen_height; ++y)
    for (int32_t x = 0; x < screen_width; ++x) frame[y * screen_width + x] = row_pixel(row, eng_time_ms, x, y);
}

// How a run shows one row alone and where its shader runs.
struct run_setup {
  const char* mix_point = nullptr;  // the pass's mix point; null: the default ("output")
  int row = 0;                      // the row the faders show alone (row 0: every fader at 0)
};

// The output frames of a light run, with a "shader" line naming the invert shader played in
// frame `shader_frame` (-1: none); `times` gets each frame's engine time.
std::vector<std::vector<uint32_t>> run_frames(const char* ini, int frames, int shader_frame,
                                              const run_setup& setup = {}, std::vector<int32_t>* times = nullptr) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini", ini);
  // The shader list and the shaders come from the data pack.
  std::filesystem::create_symlink(testsup::build_dir() + "/sormandelix.dat", "sormandelix.dat");
  std::vector<std::vector<uint32_t>> out;
  if (pack_open("") != 0) return out;
  src_set_test_render(moving_rows);
  eng_run_options opt;
  opt.light = 1;
  if (eng_run_start(opt) != 1) {
    pack_close();
    return out;
  }
  mix_state.cross_fade = setup.row == 1 ? 255 : 0;
  mix_state.cross_fade2 = setup.row == 2 ? 255 : 0;
  mix_state.cross_fade3 = setup.row == 3 ? 255 : 0;
  const size_t n = static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height);
  for (int f = 0; f < frames; ++f) {
    // The lines play in the next frame.
    if (f == shader_frame) {
      if (setup.mix_point)
        rec_insert(eng_time_ms + 1, "shader", (std::string("mix_point,") + setup.mix_point).c_str(), 0);
      rec_insert(eng_time_ms + 1, "shader", "name,invert.glsl", 0);
    }
    if (eng_run_frames(1) != 1) break;
    out.emplace_back(frame_pool.frame_output, frame_pool.frame_output + n);
    if (times) times->push_back(eng_time_ms);
  }
  eng_shutdown();
  pack_close();
  src_set_test_render(nullptr);
  return out;
}
}  // namespace

// A "shader" line switches the pass on: from two frames after the line the output shows the
// inverted frame of two passes earlier (the read-back lags two passes); until then the run
// equals one without GL, so no stale buffer content shows.
TEST(GlOutEngine, ShaderLineInvertsTheOutputTwoFramesLater) {
  const char* base = "nosound\ntimeline_play\nfps25\nres_x=96\nres_y=64\nrender_mth=0\n";
  const std::vector<std::vector<uint32_t>> plain = run_frames(base, 10, -1);
  ASSERT_EQ(plain.size(), 10u);
  const int mark = log_count();
  const std::vector<std::vector<uint32_t>> gl = run_frames((std::string("glgpu\n") + base).c_str(), 10, 3);
  if (testsup::log_has_since(mark, "> glshaders < error - disabled")) GTEST_SKIP() << "no EGL/OpenGL";
  ASSERT_EQ(gl.size(), 10u);
  for (int f = 0; f <= 4; ++f) EXPECT_EQ(gl[f], plain[f]) << "frame " << f;
  for (int f = 5; f < 10; ++f) {
    int inverted = 0;
    for (size_t i = 0; i < plain[f].size(); ++i)
      inverted += (gl[f][i] & 0xFFFFFF) == (~plain[f - 2][i] & 0xFFFFFF);
    EXPECT_EQ(inverted, static_cast<int>(plain[f].size())) << "frame " << f;
  }
}

// At a row's mix point ("src1".."src4") the shader works on the row's picture in every render
// mode: in mode 0 the mixer frame draws the row and the pass follows; with render workers the
// rows are drawn before the pass. The row, shown alone, comes out inverted with the pass's
// two-frame lag. With workers the line plays after the pass's place in the frame, so the pass
// starts a frame later there.
TEST(GlOutEngine, RowMixPointsShowTheirShaderInEveryRenderMode) {
  const struct {
    const char* mix_point;
    int row, render_mode;
  } cases[] = {{"src2", 1, 0}, {"src2", 1, 4}, {"src1", 0, 0}, {"src4", 3, 0}};
  constexpr int w = 48, h = 32;
  for (const auto& c : cases) {
    const std::string ini = "glgpu\nnosound\ntimeline_play\nfps25\nres_x=48\nres_y=32\nrender_mth=" +
                            std::to_string(c.render_mode) + "\n";
    const std::string label = std::string(c.mix_point) + " in render mode " + std::to_string(c.render_mode);
    const int mark = log_count();
    std::vector<int32_t> times;
    const std::vector<std::vector<uint32_t>> out = run_frames(ini.c_str(), 8, 2, {c.mix_point, c.row}, &times);
    if (testsup::log_has_since(mark, "> glshaders < error - disabled")) GTEST_SKIP() << "no EGL/OpenGL";
    ASSERT_EQ(out.size(), 8u) << label;
    ASSERT_NE(times[6], times[4]) << label;  // the row moves
    const int first = c.render_mode == 0 ? 4 : 5;
    for (int f = 0; f < 8; ++f) {
      int as_drawn = 0, inverted = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const uint32_t got = out[f][static_cast<size_t>(y) * w + x] & 0xFFFFFF;
          as_drawn += got == row_pixel(c.row, times[f], x, y);
          if (f >= 2) inverted += got == (~row_pixel(c.row, times[f - 2], x, y) & 0xFFFFFF);
        }
      if (f < first) EXPECT_EQ(as_drawn, w * h) << label << ", frame " << f;
      else EXPECT_EQ(inverted, w * h) << label << ", frame " << f;
    }
  }
}

// Names are compared lower-cased on both sides: the list's and the event line's.
TEST_F(GlOut, NamesMatchWhateverTheirCase) {
  start("A \"INVERT.glsl\" 0 0 0 0\r\n");
  EXPECT_STREQ(glout_shader_name(0), "invert.glsl");
  line("name,Invert.GLSL");
  EXPECT_EQ(glout_state.glout_shader_on, 1);
}
