// Combo name labels and icons: the small pictures the COMBO page shows for a slot.
#include "gui/gui_labels.h"

#include <cstring>

#include "core/globals.h"
#include "gui/gui_font.h"

// The old picture is freed before gui_present is tested, so a changed name leaves no stale label
// behind when there is no GUI.
void gui_pfx_make_label(image* label, const char* text) {
  if (!label) return;
  img_free(label);
  if (gui_present) gui_pfx_label_picture(label, text);
}

void gui_pfx_label_picture(image* label, const char* text) {
  if (!label) return;
  img_free(label);
  if (!text || !text[0]) return;
  int32_t w = 0, h = 0;
  // The name is passed as an argument of "%s", so a percent sign in it is measured as text,
  // matching the unformatted print below.
  gui_text_size(&w, &h, GUI_FONT_6X6_PROP, "%s", text);
  if (w <= 0 || !img_alloc8(label, w, 7)) return;
  gui_image_print_text(label, 255, 0, 0, GUI_FONT_6X6_PROP, text);
}

void gui_combo_cut_icon(image* icon, const uint32_t* frame, int32_t fw, int32_t fh, int32_t x, int32_t y) {
  constexpr int32_t w = 64, h = 24;
  // The icon must already be allocated at the right size and kind; anything else is left
  // untouched.
  if (!icon || !icon->pixels || icon->kind != 2 || icon->width != w || icon->height != h) return;
  auto* out = reinterpret_cast<uint32_t*>(icon->pixels);
  std::memset(out, 0, size_t(w) * h * 4);
  if (!frame || fw <= 0 || fh <= 0) return;
  // With fw 320, x 300 becomes 256. With fw 40 the limit is -24, so left becomes 0 and cw 40.
  const int32_t x0 = x > fw - w ? fw - w : x, y0 = y > fh - h ? fh - h : y;
  const int32_t left = x0 < 0 ? 0 : x0, top = y0 < 0 ? 0 : y0;
  const int32_t cw = fw - left < w ? fw - left : w, ch = fh - top < h ? fh - top : h;
  for (int32_t r = 0; r < ch; ++r)
    std::memcpy(out + int64_t{r} * w, frame + int64_t{top + r} * fw + left, size_t(cw) * 4);
}
