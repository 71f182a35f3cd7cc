// The GL tests of the scene: a 64 x 48 screen and cleared settings, the pack opened on request;
// the context and the pack closed and the screen and settings put back afterwards. A part's
// test also works in a scratch folder and releases the part first.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/cfg.h"
#include "core/mem.h"
#include "core/pack.h"
#include "glout/glout.h"
#include "scene/scene.h"
#include "scene/scene_part.h"
#include "tests/test_support.h"

class SceneGlTest : public ::testing::Test {
 protected:
  int32_t saved_w = 0, saved_h = 0;
  bool pack = false;
  void SetUp() override {
    cfg_reset();
    saved_w = screen_width;
    saved_h = screen_height;
    screen_width = 64;
    screen_height = 48;
  }
  void TearDown() override {
    glout_shutdown();
    if (pack) pack_close();
    screen_width = saved_w;
    screen_height = saved_h;
    cfg_reset();
  }
  void open_pack() {
    const std::string p = "\"" + testsup::build_dir() + "/sormandelix.dat\"";
    ASSERT_EQ(pack_open(p.c_str()), 0);
    pack = true;
  }
  // The context as start-up makes it; false (the test skips) without EGL.
  bool context() { return glshaders(screen_width, screen_height) != 0; }
};

class ScenePartTest : public SceneGlTest {
 protected:
  testsup::ScratchDir dir;
  void TearDown() override {
    scene_release_part();
    SceneGlTest::TearDown();
  }
  // The part made as start-up makes it, what it prints left out; null when none was made.
  Prototype_Part_main* make_part() {
    testing::internal::CaptureStdout();
    const int made = scene_create_part(0, 0);
    testing::internal::GetCapturedStdout();
    return made ? static_cast<Prototype_Part_main*>(scene_app_main.part) : nullptr;
  }
};
