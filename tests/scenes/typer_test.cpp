// The typer: the two fields' lines, the font from the configuration, a missing font, the size
// limits, centring and the pad's place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/cfg.h"
#include "core/log.h"
#include "tests/scenes/text_fixture.h"

namespace {
class Typer : public TextScene {
 protected:
  typer_params row{};
  void SetUp() override {
    TextScene::SetUp();
    cfg_remove("typer_font");
    source_ctx ctx{};
    typer_proc(SRC_MSG_INIT, &ctx);
    typer_proc(SRC_MSG_RESET, &ctx);
    row = typer_live;
  }
  void TearDown() override {
    cfg_remove("typer_font");
    TextScene::TearDown();
  }
  void type(const char* a, const char* b) {
    std::strcpy(typer_text1, a);
    std::strcpy(typer_text2, b);
    typer_render_text();
  }
  void render() { send(typer_proc, SRC_MSG_RENDER, &row); }
  // The reference: the same text set directly with the default face.
  std::vector<uint8_t> reference(const char* text, int size) {
    image img{};
    gfx_ttf_text(reinterpret_cast<const uint8_t*>(text), false, static_cast<int32_t>(std::strlen(text)),
                 "fonts/default.ttf", static_cast<uint8_t>(size), 1.0f, 1.3f, &img, 0, 0, false);
    std::vector<uint8_t> v(img.pixels, img.pixels + img_bytes(&img));
    v.push_back(static_cast<uint8_t>(img.width));
    v.push_back(static_cast<uint8_t>(img.height));
    img_free(&img);
    return v;
  }
  std::vector<uint8_t> picture() const {
    std::vector<uint8_t> v(typer_picture.pixels, typer_picture.pixels + img_bytes(&typer_picture));
    v.push_back(static_cast<uint8_t>(typer_picture.width));
    v.push_back(static_cast<uint8_t>(typer_picture.height));
    return v;
  }
};

TEST_F(Typer, FieldsMakeLines) {
  render();
  EXPECT_TRUE(black());  // nothing typed yet
  type("AB|CD", "EF");
  ASSERT_NE(typer_picture.pixels, nullptr);
  EXPECT_EQ(picture(), reference("AB\nCDEF", 32));
  typer_set_size(12);
  EXPECT_EQ(picture(), reference("AB\nCDEF", 12));
  render();
  // Not centred: the picture's corner at the pad's place, read from the live block.
  const std::vector<int> at0 = lit_box();
  typer_live.text_x = 5;
  typer_live.text_y = 3;
  render();
  const std::vector<int> at5 = lit_box();
  EXPECT_EQ(at5[0], at0[0] + 5);
  EXPECT_EQ(at5[1], at0[1] + 3);
}

TEST_F(Typer, CentredBox) {
  typer_set_size(16);
  type("HH", "");
  row.centered = 1;
  render();
  // The picture's box sits in the middle within a pixel (halves rounded down), copied grey.
  const int32_t w = typer_picture.width, h = typer_picture.height;
  const int32_t x0 = (kW - w) >> 1, y0 = (kH - h) >> 1;
  EXPECT_LE(std::abs(x0 - (kW - x0 - w)), 1);
  EXPECT_LE(std::abs(y0 - (kH - y0 - h)), 1);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool in = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
      const uint32_t v = in ? typer_picture.pixels[(y - y0) * w + (x - x0)] : 0;
      ASSERT_EQ(px(x, y), v * 0x010101u) << x << "," << y;
    }
  EXPECT_FALSE(black());
  // Wider than the frame: the middle of the text shows.
  type("HHHHHHHHHHHHHHHHHHHH", "HHHHHHHHHHH");
  ASSERT_GT(typer_picture.width, kW);
  render();
  EXPECT_FALSE(black());
}

TEST_F(Typer, FontsAndSizes) {
  // Without the key: fonts/default.ttf; with it, the named file under fonts/.
  cfg_add_line("typer_font=missing.ttf");
  const int mark = log_count();
  type("AB", "");
  EXPECT_TRUE(testsup::log_has_since(mark, "!! freetype: can't load fonts/missing.ttf font !!"));
  EXPECT_EQ(typer_picture.pixels, nullptr);
  render();
  EXPECT_TRUE(black());
  cfg_remove("typer_font");
  cfg_add_line("typer_font=arial.ttf");
  type("AB", "");
  EXPECT_NE(typer_picture.pixels, nullptr);
  cfg_remove("typer_font");
  // The operator's own font by its absolute path (case kept), not joined under fonts/.
  testsup::write_file("My Fonts/Sans.TTF", testsup::read_file("dat/fonts/default.ttf"));
  const std::string own = dir.path() + "/My Fonts/Sans.TTF";
  cfg_add_line(("typer_font=" + own).c_str());
  const int own_mark = log_count();
  type("AB", "");
  EXPECT_NE(typer_picture.pixels, nullptr);
  EXPECT_EQ(testsup::log_lines_since(own_mark), std::vector<std::string>{});
  cfg_remove("typer_font");
  const struct {
    int32_t set, got;
  } sizes[] = {{4, 8}, {8, 8}, {64, 64}, {128, 128}, {300, 128}, {-5, 8}};
  for (const auto& s : sizes) {
    typer_set_size(s.set);
    EXPECT_EQ(typer_get_size(), s.got);
  }
  // Reset puts the text back at (0, 0) and keeps the size.
  typer_live.text_x = 9;
  source_ctx ctx{};
  typer_proc(SRC_MSG_RESET, &ctx);
  EXPECT_EQ(typer_live.text_x, 0);
  EXPECT_EQ(typer_live.font_size, 8);
}
}  // namespace
