// Fuzzes the text screen's printer and measure with texts full of inline codes (labels carry
// file names and values from outside): any start cell, then the visible length, the digit
// preparation and the pixel printers. Checks that the screen's empty cells stay in place
// outside the printed row.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/mem.h"
#include "gui/gui_font.h"
#include "gui/gui_text.h"

namespace {
void check(bool ok) {
  if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    gui_textscreen_init(64, 48);  // 8 x 6 cells
    ready = true;
  }
  if (size < 2 || !gui_cell.chr) return 0;
  const int32_t col = static_cast<int8_t>(data[0]) / 8;
  const int32_t row = static_cast<int8_t>(data[1]) / 16;
  std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  text = text.c_str();  // up to the first zero, as a C text
  gui_cells_clear(0, 0, gui_cols, gui_rows);
  gui_text_write(col, row, text.c_str());
  for (int32_t r = 0; r < gui_rows; ++r)
    if (r != row)
      for (int32_t c = 0; c < gui_cols; ++c) check(gui_cell.chr[r * gui_cols + c] == 255);
  check(gui_text_len(text.c_str()) <= static_cast<int32_t>(text.size()));
  std::vector<char> copy(text.begin(), text.end());
  copy.push_back(0);
  gui_text_prepare(copy.data());
  check(std::strlen(copy.data()) <= text.size());
  const int32_t sw = screen_width, sh = screen_height;
  screen_width = 32;
  screen_height = 16;
  std::vector<uint32_t> frame(32 * 16, 0);
  gui_frame_print_text(frame.data(), col, row, data[0] % gui_font_count, text.c_str());
  image pic{};
  if (img_alloc8(&pic, 20, 10)) {
    gui_image_print_text(&pic, 255, col, row, data[1] % gui_font_count, text.c_str());
    img_free(&pic);
  }
  int32_t w = 0, h = 0;
  gui_text_size(&w, &h, data[0] % gui_font_count, "%s", text.c_str());
  check(w >= 0 && h > 0);
  screen_width = sw;
  screen_height = sh;
  return 0;
}
