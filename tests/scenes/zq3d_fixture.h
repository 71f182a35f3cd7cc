// The 3D viewer's test fixture: a scratch data folder of small models, four rows' parameter
// copies, stage frames and a frame of 64 x 48.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/clock.h"
#include "core/input.h"
#include "core/mem.h"
#include "sources/scenes/zq3d/zq3d.h"
#include "tests/test_support.h"

// A ".3d" cube of half side 50.
std::string zq3d_cube_model();

class Zq3dTest : public ::testing::Test {
 protected:
  testsup::ScratchDir dir;
  int32_t old_w = screen_width, old_h = screen_height, old_time = eng_time_ms;
  uint32_t* old_stage[4];
  std::vector<uint32_t> stage[4];
  std::vector<uint32_t> frame;
  zq3d_params params[4]{};
  uint8_t last_init_error = 0;

  void SetUp() override;
  void TearDown() override;
  // Models a..d (grids of 12 vertices whose x grow with the letter) and a cube, then init.
  void write_models(const std::string& list);
  int send(int32_t msg, uint8_t row = 0, const char* line = nullptr, input_record* in = nullptr);
  void reset(uint8_t row = 0);
  std::vector<std::string> save(uint8_t row = 0);
  void load(const char* line, uint8_t row = 0);
  static std::vector<std::string>& lines();
};
