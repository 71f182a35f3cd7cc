// The demo part on Mesa's software rasteriser: its start-up lines, the common frame's clear,
// the read-back, and the context it shares with the output pass.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/cfg.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "glout/glout.h"
#include "platform/plat_gl.h"
#include "scene/scene.h"
#include "scene/scene_part.h"
#include "sources/host/source_host.h"
#include "tests/scene/scene_test_fbo.h"
#include "tests/scene/scene_gl_fixture.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {
const char* const invert_text =
    "#version 110\nuniform sampler2D image;uniform vec2 iResolution;\n"
    "void main(void){vec4 c=texture2D(image,gl_FragCoord.xy/iResolution.xy);"
    "gl_FragColor=vec4(vec3(1.0)-c.rgb,1.0);}\n";

size_t count_of(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

int bang_lines_since(int mark) {
  int n = 0;
  for (const std::string& l : testsup::log_lines_since(mark))
    if (l.find("!!") != std::string::npos) ++n;
  return n;
}

class ScenePart : public ScenePartTest {
 protected:
  // The demo's two pairs of shader files (a null text leaves that file out).
  static void shader_files(const char* v1, const char* f1, const char* v2, const char* f2) {
    const char* const names[4] = {"v_marvolen.cpp", "f_marvolen.cpp", "v_marvolen2.cpp", "f_marvolen2.cpp"};
    const char* const texts[4] = {v1, f1, v2, f2};
    for (int i = 0; i < 4; ++i)
      if (texts[i]) testsup::write_file(std::string("dat/demos/marvolen/") + names[i], texts[i]);
  }
  // The part made as start-up makes it; what it printed.
  static std::string part_printed() {
    testing::internal::CaptureStdout();
    const int made = scene_create_part(0, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(made, 1);
    return out;
  }
  std::vector<uint8_t> frame(int32_t fx, float t = 0, float te = 0) {
    scene_frame(fx, t, te, 0, 0, 0);
    const uint8_t* p = scene_pixels();
    return std::vector<uint8_t>(p, p + 1280 * 720 * 4);
  }
};
}  // namespace

TEST_F(ScenePart, StartUpPrintsTheProgramsAndMeshesInOrder) {
  open_pack();
  if (!context()) GTEST_SKIP() << "no EGL/OpenGL: " << plat_gl_error();
  const int mark = log_count();
  testing::internal::CaptureStdout();
  const auto t0 = std::chrono::steady_clock::now();
  const int made = scene_create_part(0, 0);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(made, 1);
  // What every engine run pays for the part (not checked: speed belongs to the benchmarks).
  std::fprintf(stderr, "demo part made in %.1f ms\n", ms);
  const char* order[] = {"dat/demos/marvolen/v_marvolen.cpp\n", "dat/demos/marvolen/f_marvolen.cpp\n",
                         "dat/demos/marvolen/v_marvolen2.cpp\n", "dat/demos/marvolen/f_marvolen2.cpp\n",
                         "Obj Load: dat/demos/marvolen/spikes.obj\n",
                         "Obj Load: dat/demos/marvolen/plek.obj\n"};
  size_t at = 0;
  for (const char* l : order) {
    const size_t found = out.find(l, at);
    ASSERT_NE(found, std::string::npos) << l << " in\n" << out;
    at = found + 1;
  }
  // The shaders compile without a word from the driver: no empty line under their names.
  EXPECT_EQ(out.find("\n\n"), std::string::npos) << out;
  EXPECT_NE(out.rfind("\n", 0), 0u) << out;
  EXPECT_EQ(bang_lines_since(mark), 0);
  auto* part = static_cast<Prototype_Part_main*>(scene_app_main.part);
  ASSERT_NE(part, nullptr);
  EXPECT_NE(part->shaders.program[7], 0u);
  EXPECT_NE(part->shaders.program[8], 0u);
  for (int s = 0; s < 128; ++s)
    if (s != 7 && s != 8) { EXPECT_EQ(part->shaders.program[s], 0u) << s; }
  EXPECT_EQ(part->width, 1280);
  EXPECT_EQ(part->height, 720);
  EXPECT_EQ(scene_frame_count(), 0);
  EXPECT_EQ(scene_app_main.time, 0.0f);
  // The buffers start cleared, and the address stays.
  const uint8_t* p = scene_pixels();
  for (int i = 0; i < 1280 * 720 * 4; i += 4099) EXPECT_EQ(p[i], 0);
  scene_frame(0, 0, 0, 0, 0, 0);
  scene_frame(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(scene_pixels(), p);
  EXPECT_EQ(scene_frame_count(), 2);
}

TEST_F(ScenePart, MissingShaderFileEmptiesItsSlot) {
  const char* const vertex = "#version 120\nvoid main(void){gl_Position=ftransform();}\n";
  shader_files(vertex, nullptr, vertex, "#version 120\nvoid main(void){gl_FragColor=vec4(1.0);}\n");
  if (!context()) GTEST_SKIP() << "no EGL/OpenGL: " << plat_gl_error();
  const int mark = log_count();
  const std::string out = part_printed();
  EXPECT_EQ(count_of(out, "Cannot open shader source file.\n"), 1u) << out;
  // Cannot open, then the fragment path and its log.
  ASSERT_NE(out.find("dat/demos/marvolen/f_marvolen.cpp"), std::string::npos) << out;
  EXPECT_LT(out.find("Cannot open shader source file."), out.find("dat/demos/marvolen/f_marvolen.cpp"));
  EXPECT_EQ(bang_lines_since(mark), 1);
  // The slot's line names the files as data names and says why.
  EXPECT_TRUE(testsup::log_has_since(mark, "!! scene: program slot 7 not built (demos/marvolen/v_marvolen.cpp, "
                                           "demos/marvolen/f_marvolen.cpp): fragment source missing or "
                                           "unreadable !!"));
  auto* part = static_cast<Prototype_Part_main*>(scene_app_main.part);
  EXPECT_EQ(part->shaders.program[7], 0u);
  EXPECT_NE(part->shaders.program[8], 0u);
  // Frames go on: scene 6 draws with the fixed-function pipeline.
  const std::vector<uint8_t> f = frame(6);
  EXPECT_EQ(f[0], 0);
  EXPECT_EQ(scene_frame_count(), 1);
}

// A fragment file holding the vertex file's text fails its compile (the driver's shader cache,
// which has just seen that text, must not answer for it) and is never linked; one far longer
// than any real shader is not even read. Either way slot 7 is left empty with its error line
// while slot 8 builds.
TEST_F(ScenePart, ShadersThatCannotBuildLeaveTheirSlotEmpty) {
  const char* const vertex = "#version 120\nvoid main(void){gl_Position=ftransform();}\n";
  std::string huge = "#version 120\n";
  while (huge.size() <= 300000) huge += "// " + std::string(96, 'x') + "\n";
  huge += "void main(void){gl_FragColor=vec4(1.0);}\n";
  const struct {
    std::string fragment, printed, why;
  } cases[] = {{vertex, "dat/demos/marvolen/f_marvolen.cpp\n", "fragment shader does not compile: 0:"},
               {huge, "Cannot open shader source file.\ndat/demos/marvolen/f_marvolen.cpp\n",
                "fragment source missing or unreadable"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printed);
    shader_files(vertex, c.fragment.c_str(), vertex, "#version 120\nvoid main(void){gl_FragColor=vec4(1.0);}\n");
    if (!context()) GTEST_SKIP() << "no EGL/OpenGL: " << plat_gl_error();
    const int mark = log_count();
    const std::string out = part_printed();
    EXPECT_NE(out.find(c.printed), std::string::npos) << out;
    EXPECT_EQ(bang_lines_since(mark), 1);
    // The line names the files as data names and says why.
    EXPECT_TRUE(testsup::log_has_since(mark, "!! scene: program slot 7 not built (demos/marvolen/v_marvolen.cpp, "
                                             "demos/marvolen/f_marvolen.cpp): " + c.why));
    auto* part = static_cast<Prototype_Part_main*>(scene_app_main.part);
    EXPECT_EQ(part->shaders.program[7], 0u);
    EXPECT_EQ(part->shaders.vertex[7], 0u);
    EXPECT_EQ(part->shaders.fragment[7], 0u);
    EXPECT_NE(part->shaders.program[8], 0u);
    scene_release_part();
    glout_shutdown();
  }
}

TEST_F(ScenePart, NoContextNoPart) {
  plat_gl_fail_next = 1;
  EXPECT_EQ(context(), false);
  int mark = log_count();
  EXPECT_EQ(scene_create_part(0, 0), 0);
  EXPECT_EQ(bang_lines_since(mark), 1);
  EXPECT_EQ(scene_part_ready(), 0);
  EXPECT_EQ(scene_pixels(), nullptr);
  scene_frame(0, 0, 0, 0, 0, 0);  // nothing to render, nothing breaks
  // A context whose entry points are missing is the same.
  if (!context()) GTEST_SKIP() << "no EGL/OpenGL: " << plat_gl_error();
  scene_fail_next = 1;
  mark = log_count();
  EXPECT_EQ(scene_create_part(0, 0), 0);
  EXPECT_EQ(bang_lines_since(mark), 1);
}

TEST_F(ScenePart, ClearColoursAndRepeatedFrames) {
  open_pack();
  if (!context()) GTEST_SKIP() << "no EGL/OpenGL: " << plat_gl_error();
  testing::internal::CaptureStdout();
  ASSERT_EQ(scene_create_part(0, 0), 1);
  testing::internal::GetCapturedStdout();
  // Scene 0's clear colour (0.2, 0, 0.2), alpha 0: B 51, G 0, R 51, A 0 above its ground
  // (the upper half of the picture, the last rows of the buffer).
  std::vector<uint8_t> f = frame(0);
  for (size_t i = f.size() / 2 + 1280 * 4 * 4; i < f.size(); i += 4)
    ASSERT_TRUE(f[i] == 51 && f[i + 1] == 0 && f[i + 2] == 51 && f[i + 3] == 0) << i;
  const std::vector<uint8_t> zero(f.size(), 0);
  // Scenes 6 and 7 draw the shipped meshes and scene 2 its floor strips; the others have none
  // of theirs: black, alpha 0.
  EXPECT_NE(frame(7, 3.5f, 2.0f), zero);
  EXPECT_NE(frame(2), zero);
  for (int fx : {1, 3, 4, 5}) EXPECT_EQ(frame(fx), zero) << fx;
  // Outside 0..7 nothing is drawn: the previous picture is read back again.
  f = frame(0);
  EXPECT_EQ(frame(8), f);
  EXPECT_EQ(frame(-1), f);
  EXPECT_EQ(frame(255), f);
}

// A frame's pixels are read back when asked for: GL work of others in between (its own
// framebuffer, a pack buffer bound) changes neither the pixels nor the bindings it left.
TEST_F(ScenePart, PixelsComeBackAcrossOtherGlWork) {
  open_pack();
  if (!context()) GTEST_SKIP() << "no EGL/OpenGL: " << plat_gl_error();
  testing::internal::CaptureStdout();
  ASSERT_EQ(scene_create_part(0, 0), 1);
  testing::internal::GetCapturedStdout();
  const std::vector<uint8_t> want = frame(7, 3.5f, 2.0f);
  ASSERT_NE(want, std::vector<uint8_t>(want.size(), 0));
  testing::internal::CaptureStdout();
  ASSERT_EQ(scene_create_part(0, 0), 1);
  testing::internal::GetCapturedStdout();
  scene_frame(7, 3.5f, 2.0f, 0, 0, 0);
  {
    scene_test_fbo other(16, 16);
    GLuint pack = 0;
    glGenBuffers(1, &pack);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pack);
    glBufferData(GL_PIXEL_PACK_BUFFER, 16 * 16 * 4, nullptr, GL_STREAM_READ);
    GLint read_fb = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fb);
    const uint8_t* p = scene_pixels();
    EXPECT_EQ(std::vector<uint8_t>(p, p + want.size()), want);
    GLint fb_after = 0, pack_after = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &fb_after);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack_after);
    EXPECT_EQ(fb_after, read_fb);
    EXPECT_EQ(pack_after, static_cast<GLint>(pack));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glDeleteBuffers(1, &pack);
  }
  // A frame not asked for is read before the next one draws: a frame that draws nothing
  // still shows it.
  testing::internal::CaptureStdout();
  ASSERT_EQ(scene_create_part(0, 0), 1);
  testing::internal::GetCapturedStdout();
  scene_frame(7, 3.5f, 2.0f, 0, 0, 0);
  EXPECT_EQ(frame(8), want);
}

TEST_F(ScenePart, BeatPulse) {
  EXPECT_EQ(scene_beat_pulse(0), 0.0f);
  EXPECT_NEAR(scene_beat_pulse(15.0f / 85), 1.0f, 1e-6);
  for (float te : {31.0f / 85, 45.0f / 85, 59.0f / 85}) EXPECT_EQ(scene_beat_pulse(te), 0.0f) << te;
  EXPECT_GT(scene_beat_pulse(7.0f / 85), 0.0f);
}

// The output pass shares the context: after a frame of scene 6 (which leaves blending on and
// its own viewport and matrices) the pass gives what it gives without it.
TEST_F(ScenePart, OutputPassIsUntouchedByASceneFrame) {
  testsup::write_file("dat/sormandelix/shaders/invert.glsl", invert_text);
  testsup::write_file("dat/sormandelix/shaders/list.txt", "A \"invert.glsl\" 0 0 0 0\r\n");
  auto run = [&](bool with_scene) {
    std::vector<std::vector<uint32_t>> out;
    if (!context()) return out;
    glout_shaders_init();
    source_ctx line{};
    line.line = "name,invert.glsl";
    glout_shader_event(&line);
    testing::internal::CaptureStdout();
    scene_create_part(0, 0);
    testing::internal::GetCapturedStdout();
    std::vector<uint32_t> blank(64 * 48, 0);
    glout_process_frame(blank.data());
    for (int n = 0; n < 6; ++n) {
      std::vector<uint32_t> f(64 * 48);
      for (size_t i = 0; i < f.size(); ++i) f[i] = 0xFF000000u | ((uint32_t(i * 2654435761u >> 8) ^ uint32_t(n * 0x10203)) & 0xFFFFFFu);
      if (with_scene && n >= 2) scene_frame(6, float(n), float(n), 0.5f, 0.5f, 0.5f);
      glout_pass(0, 1000 * n, f.data(), 1);
      if (n >= 2) out.push_back(f);
    }
    scene_release_part();
    glout_shutdown();
    return out;
  };
  const auto plain = run(false);
  if (plain.empty()) GTEST_SKIP() << "no EGL/OpenGL: " << plat_gl_error();
  const auto mixed = run(true);
  ASSERT_EQ(mixed.size(), plain.size());
  for (size_t n = 0; n < plain.size(); ++n) EXPECT_EQ(mixed[n], plain[n]) << n;
}
