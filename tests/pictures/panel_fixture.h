// The picture sources' panel tests: a GUI surface, a 64 x 48 screen and a few 64 x 48 pictures
// cached under one group, with the named pools emptied and the pictures freed afterwards.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/mem.h"
#include "gfx/image.h"
#include "gfx/imgcache.h"
#include "gui/gui_widgets.h"
#include "tests/gui/gui_fixture.h"
#include "tests/test_support.h"

namespace pictest {

// The window's widget of this type at this cell, or null.
inline gui_widget* widget_at(gui_window* w, int32_t type, int32_t col, int32_t row) {
  for (gui_widget* g = w->widgets; g; g = g->next)
    if (g->type == type && g->col == col && g->row == row) return g;
  return nullptr;
}

class PanelPictures : public GuiSurfaceTest {
 protected:
  PanelPictures(int count, const char* group, std::initializer_list<void (*)()> releases)
      : pics(static_cast<size_t>(count)), group_(group), releases_(releases) {}
  testsup::ScratchDir dir;
  std::vector<image> pics;

  void SetUp() override {
    GuiSurfaceTest::SetUp();
    imgcache_clear();
    screen_width = 64;
    screen_height = 48;
    for (size_t i = 0; i < pics.size(); ++i) {
      img_alloc32(&pics[i], 64, 48);
      imgcache_add(&pics[i], ("p" + std::to_string(i)).c_str(), group_);
    }
  }
  void TearDown() override {
    for (void (*release)() : releases_) release();
    imgcache_clear();
    for (image& p : pics) img_free(&p);
    GuiSurfaceTest::TearDown();
  }

 private:
  const char* group_;
  std::vector<void (*)()> releases_;
};

}  // namespace pictest
