// "INFO LINE": the key focus (a click or the wheel moves it), the MIDI touch-pad's target and,
// while fader 3 has no window, a bar of the master fade.
#include <cstdio>

#include "core/midi_controls.h"
#include "core/input.h"
#include "console/gui_main.h"
#include "console/mixer_panel.h"
#include "console/mixer_widgets.h"
#include "sources/host/source_host.h"

namespace {
// Shows in a one-row window what the touch-pad and the keys act on, with a fade bar beside them.
// The two text widgets call their getter functions for the current words, and the key text also
// has a click handler that moves the focus. The widgets live in one static struct because the
// window is given their addresses; the old window is therefore released before the struct is reset
// and filled again.
struct info_line {
  char pad_label[16];
  gui_w_label pad;
  gui_w_textfn pad_text;
  gui_w_label key;
  gui_w_textfn key_text;
  gui_w_slider fade3;
};
info_line line;

// The focus steps through the mixes, the sources, the master and the tool row.
constexpr int32_t focus_ring[8] = {5, 6, 7, 0, 1, 2, 3, 8};

// Value 4 has no name and no place in the ring, so it reads "none" like any unknown value.
const char* focus_name(int32_t focus) {
  switch (focus) {
    case 0: return "#80#src1";
    case 1: return "#90#src2";
    case 2: return "#A0#src3";
    case 3: return "#F7#mstr";
    case 5: return "#10#mix1";
    case 6: return "#20#mix2";
    case 7: return "#E7#mix3";
    case 8: return "#17#tool";
    default: return "none";
  }
}
}  // namespace

// Trigger mode and the GUI's key grab outrank the focus; the same two conditions stop
// gui_key_focus_next from moving it.
const char* gui_key_focus_text(uintptr_t, uint8_t*) {
  if (key_trigger_mode) return "#C4#TRIG";
  if (gui_key_grab) return "#B7#IGUI";
  return focus_name(input_focus);
}

// A click steps forward by one; a wheel movement steps by its signed amount and wins over the
// click.
void gui_key_focus_next(uintptr_t) {
  if (!gui_input.left_pressed && gui_input.wheel == 0) return;
  if (key_trigger_mode || gui_key_grab) return;
  int32_t at = -1;
  for (int32_t i = 0; i < 8; ++i)
    if (focus_ring[i] == input_focus) at = i;
  // A focus that is not in the ring has no neighbour and stays as it is.
  if (at < 0) return;
  const int32_t step = gui_input.wheel != 0 ? gui_input.wheel : 1;
  // Adding 8 after the first remainder keeps the index positive: wheel -1 from focus 5 at index 0
  // gives -1, then 7, which is focus 8. A click there wraps to index 0 and focus 5.
  input_focus = focus_ring[(((at + step) % 8) + 8) % 8];
}

// Empty while no touch-pad is configured. Modes 10 to 13 have two wordings, chosen by whether the
// mouse target is -1.
const char* gui_pad_focus_text(uintptr_t, uint8_t*) {
  if (!midi_touchpad.configured.load()) return "";
  const bool pfx = midi_touchpad.mouse_target.load() == -1;
  switch (midi_touchpad.mode) {
    case 0: return "       ";
    case 1: return "#10#mx1#00#-#20#mx2";
    case 2: return "#27#con-brt";
    case 3: return "#37#col-clr";
    case 4: return "#47#blr-tds";
    case 5: return "#57#mouse#00#  ";
    case 6: return "#67#keycols";
    case 7: return "#77#hvshift";
    case 8: return "#87#row#00    ";
    case 9: return "#E7#mix#01# #00#MST";
    case 10: return pfx ? "#80#src1#01#pfx" : "#80#src1#00#    ";
    case 11: return pfx ? "#90#src2#01#pfx" : "#90#src2#00#    ";
    case 12: return pfx ? "#A0#src3#01#pfx" : "#A0#src3#00#    ";
    case 13: return pfx ? "#F7#mst#01# pfx" : "#F7#mst#00# #F7#src";
    default: return "undefed";
  }
}

void gui_info_line_release() {
  gui_window* w = &gui_info_line_window;
  // A window without widgets was not built or has been released already, so a second call does
  // nothing. Resetting the window at the end keeps that test true.
  if (!w->widgets) return;
  gui_window_destroy_widgets(w);
  gui_window_release(w);
  *w = gui_window{};
}

void gui_info_line_build() {
  gui_info_line_release();
  gui_window* w = &gui_info_line_window;
  gui_window_create(w, "INFO LINE", 0, 95, 256, 1);
  gui_window_enlist(w);
  // With the preview at column 0 the texts move 20 cells left, so the pad label sits at cell 96
  // instead of 116. The fade bar stays at cell 85 in both layouts.
  const int32_t shift = gui_preview_col == 0 ? 20 : 0;
  line = info_line{};
  std::snprintf(line.pad_label, sizeof line.pad_label, "PADfocus:");
  line.pad = gui_w_label{line.pad_label};
  line.pad_text.get = gui_pad_focus_text;
  line.key = gui_w_label{"KEYfocus:"};
  line.key_text.get = gui_key_focus_text;
  line.key_text.click = gui_key_focus_next;
  line.fade3 = gui_mixer_bar(1, "#06#CF#f7#~3~#00#~166~", 8, 1, gui_mixer_param("cross_fade3"));
  gui_window_add(w, 116 - shift, 0, &line.pad, GUI_W_LABEL);
  gui_window_add(w, 125 - shift, 0, &line.pad_text, GUI_W_TEXTFN);
  gui_window_add(w, 135 - shift, 0, &line.key, GUI_W_LABEL);
  gui_window_add(w, 144 - shift, 0, &line.key_text, GUI_W_TEXTFN);
  gui_window_add(w, 85, 0, &line.fade3, GUI_W_SLIDER);
  gui_window_create_widgets(w);
  // Hiding comes after the widgets are created and before the window is drawn, so the pad texts do
  // not appear even once.
  if (!midi_touchpad.configured.load()) {
    line.pad_label[0] = 0;
    gui_widget_hide(w, &line.pad);
    gui_widget_hide(w, &line.pad_text);
  }
  // The bar is kept for the layout with the preview at column 0.
  if (gui_preview_col != 0) gui_widget_hide(w, &line.fade3);
  gui_window_draw(w);
}
