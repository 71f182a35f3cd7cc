// The toolbar UPBAR: frame rate as number and graph, clock, export counter, tempo lamps and
// the icon buttons (fixed step, test card, export, screenshot, state, pages, quit).
#include <cstdio>
#include <cstring>
#include <ctime>

#include "control/requests.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/eng_settings.h"
#include "core/globals.h"
#include "core/input.h"
#include "core/log.h"
#include "gui/gui.h"
#include "gui/gui_art.h"
#include "console/gui_main.h"
#include "gui/gui_prims.h"
#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "gui/gui_widgets.h"
#include "mixer/mix_frame.h"

// The build allocates it as 80 by 31 pixels; the step function counts on those 31 rows.
image gui_upbar_graph{};
gui_window gui_upbar_window{};

namespace {
// The pic_ images are drawn into and shown; the ico_ images are their sources. Icons that don't
// change are shown directly, without a pic_ of their own.
image pic_fps25{}, pic_record{}, pic_snap{}, pic_state{}, pic_quit{};
image ico_fps25_off{}, ico_fps25_on{}, ico_monoscope{}, ico_rec_on{}, ico_rec_off{};
image ico_snap{}, ico_preset{}, ico_setup{}, ico_structure{}, ico_about{}, ico_off{}, ico_lock{};
// The state each picture was last drawn for. -1 equals neither 0 nor 1, so the first update after
// a build copies an icon in.
int32_t shown_fps25 = -1, shown_export = -1;
// quit_start is the engine time at which the quit prompt opened, -1 while there is none. Level 160
// is the icon's full green.
int32_t quit_start = -1, quit_level = 160, quit_fade = 0, quit_step = 0;

// One colour per whole frame per second from 0 to 32. The last entry is there for blending: a rate
// of 31 reads entries 31 and 32.
const uint8_t fps_colours[33][3] = {
    {255, 0, 0},     {255, 0, 0},     {255, 18, 0},    {255, 37, 0},    {255, 55, 0},
    {255, 73, 0},    {255, 91, 0},    {255, 110, 0},   {255, 127, 0},   {255, 146, 0},
    {255, 164, 0},   {255, 182, 0},   {255, 200, 0},   {255, 219, 0},   {255, 236, 0},
    {255, 255, 0},   {232, 255, 0},   {209, 255, 0},   {186, 255, 0},   {162, 255, 0},
    {139, 255, 0},   {116, 255, 0},   {93, 255, 0},    {70, 255, 0},    {47, 255, 0},
    {23, 255, 0},    {0, 255, 0},     {43, 255, 42},   {85, 255, 85},   {128, 255, 128},
    {170, 255, 170}, {212, 255, 213}, {255, 255, 255}};

bool clicked(int32_t x1, int32_t y1) { return gui_input.left_pressed && gui_mouse_in(0, 0, x1, y1); }

// Byte copy between pictures of one size; a size that differs copies nothing.
void copy_pic(image* to, const image* from) {
  if (!to->pixels || !from->pixels || to->width != from->width || to->height != from->height) return;
  std::memcpy(to->pixels, from->pixels, size_t(img_bytes(to)));
}

// The off-icon into the quit picture with green scaled by level / 160.
void quit_tint(int32_t level) {
  // Each tint starts from a fresh copy of the icon. Scaling the shown pixels again would darken
  // them further on every update.
  copy_pic(&pic_quit, &ico_off);
  if (!pic_quit.pixels) return;
  const int64_t n = int64_t{pic_quit.width} * pic_quit.height;
  for (int64_t i = 0; i < n; ++i) pic_quit.pixels[4 * i + 1] = uint8_t(pic_quit.pixels[4 * i + 1] * level / 160);
}

// Declared ahead because the descriptors below take the addresses of these functions, while some
// of the functions use state defined in between.
void fps_cells(int32_t x, int32_t y, gui_w_custom* d);
const char* fps_text(uintptr_t, uint8_t*);
const char* clock_text(uintptr_t, uint8_t*);
const char* record_count_text(uintptr_t, uint8_t*);
const char* tap_text(uintptr_t, uint8_t*);
const char* beat_text(uintptr_t, uint8_t*);
void tap_click(uintptr_t);
void beat_click(uintptr_t);
void fps_graph(gui_w_picture* d);
void fps25_click(gui_w_picture*);
void fps25_update(gui_w_picture* d);
void monoscope_click(gui_w_picture*);
void record_click(gui_w_picture*);
void record_update(gui_w_picture* d);
void snap_click(gui_w_picture*);
void snap_update(gui_w_picture* d);
void state_click(gui_w_picture*);
void state_update(gui_w_picture* d);
void setup_click(gui_w_picture*);
void structure_click(gui_w_picture*);
void about_click(gui_w_picture*);
void quit_click(gui_w_picture*);
void quit_update(gui_w_picture* d);

gui_w_custom w_fps_cells{-1, fps_cells, nullptr, nullptr, 0};
gui_w_textfn w_fps_text{{}, fps_text, 0, nullptr, "^HELP^", 0};
gui_w_picture w_graph{&gui_upbar_graph, "^HELP^", nullptr, fps_graph, 0};
gui_w_picture w_fps25{&pic_fps25, "^HELP^", fps25_click, fps25_update, 0};
gui_w_picture w_monoscope{&ico_monoscope, "^HELP^", monoscope_click, nullptr, 0};
gui_w_textfn w_clock{{}, clock_text, 0, nullptr, "^HELP^", 0};
gui_w_picture w_record{&pic_record, "^HELP^", record_click, record_update, 0};
gui_w_textfn w_record_count{{}, record_count_text, 0, nullptr, "^HELP^", 0};
gui_w_picture w_snap{&pic_snap, "^HELP^", snap_click, snap_update, 0};
gui_w_picture w_state{&pic_state, "^HELP^", state_click, state_update, 0};
gui_w_picture w_setup{&ico_setup, "^HELP^", setup_click, nullptr, 0};
gui_w_picture w_structure{&ico_structure, "^HELP^", structure_click, nullptr, 0};
gui_w_picture w_about{&ico_about, "^HELP^", about_click, nullptr, 0};
gui_w_picture w_quit{&pic_quit, "^HELP^", quit_click, quit_update, 0};
gui_w_textfn w_tap{{}, tap_text, 0, tap_click, "^HELP^", 0};
gui_w_textfn w_beat{{}, beat_text, 0, beat_click, "^HELP^", 0};
gui_w_number w_bpm{"#00#~169~~170~#02#BPM", 1, 999, &clock_bpm, -1, "^HELP^", -1};
gui_w_toggle w_hold{&clock_bpm_hold, -1, "#01#~135~", "", "#01#~132~", ""};

const gui_layout_row layout[] = {
    {GUI_W_CUSTOM, 0, 4, &w_fps_cells},   {GUI_W_TEXTFN, 0, 4, &w_fps_text},
    {GUI_W_PICTURE, 0, 0, &w_graph},      {GUI_W_PICTURE, 11, 0, &w_fps25},
    {GUI_W_PICTURE, 14, 0, &w_monoscope}, {GUI_W_TEXTFN, 12, 4, &w_clock},
    {GUI_W_PICTURE, 21, 0, &w_record},    {GUI_W_TEXTFN, 20, 2, &w_record_count},
    {GUI_W_PICTURE, 25, 0, &w_snap},      {GUI_W_PICTURE, 29, 0, &w_state},
    {GUI_W_PICTURE, 34, 0, &w_setup},     {GUI_W_PICTURE, 37, 0, &w_structure},
    {GUI_W_PICTURE, 41, 0, &w_about},     {GUI_W_PICTURE, 44, 0, &w_quit},
    {GUI_W_TEXTFN, 31, 3, &w_tap},        {GUI_W_TEXTFN, 33, 3, &w_beat},
    {GUI_W_NUMBER, 34, 3, &w_bpm},        {GUI_W_TOGGLE, 42, 3, &w_hold},
    {-1, 0, 0, nullptr}};

// Marks the first five cells of the frame rate text, which has the same place in the layout. 8
// pixels make one cell, hence the divisions.
void fps_cells(int32_t x, int32_t y, gui_w_custom* d) {
  gui_cells_invalidate(x / 8, y / 8, 5, 1);
  d->pixel_countdown += redraw_count;
}

const char* fps_text(uintptr_t, uint8_t*) {
  // Static, because the caller reads the text after this function has returned. The next call
  // overwrites it; the clock and the export counter work the same way.
  static char out[96];
  gui_format_fps(out, sizeof out, "#05#%s#0d#%s#00#~169~~170~#02#FPS", eng_fps_now);
  return out;
}

const char* clock_text(uintptr_t, uint8_t*) {
  static char out[16];
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  std::snprintf(out, sizeof out, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return out;
}

const char* record_count_text(uintptr_t, uint8_t*) {
  static char out[16];
  // Export states 1 and 2 both show the count. The four blanks are as wide as the four digits, so
  // they wipe the last number once the export is over.
  if (eng_video_export)
    std::snprintf(out, sizeof out, "%04d", eng_video_frames);
  else
    std::strcpy(out, "    ");
  return out;
}

const char* tap_text(uintptr_t, uint8_t*) {
  // The lamp is lit for 80 ms after a tap: one at 1000 shows up to and including 1080.
  return clock_tap_last + 80 >= clock_real_ms ? "#01#~250~" : "#0C#~250~";
}
const char* beat_text(uintptr_t, uint8_t*) {
  // Ticks up to 2 give the first colour, tick 3 the one in between, later ticks the third, so the
  // lamp goes out in two stages.
  const int32_t t = clock_beat_tick;
  return t <= 2 ? "#01#~144~" : t == 3 ? "#04#~144~" : "#0C#~144~";
}
void tap_click(uintptr_t) {
  // Taps do nothing while the tempo is held; the beat lamp's click still restarts the phase, which
  // leaves the held tempo as it is.
  if (gui_input.left_pressed && !clock_bpm_hold) clock_bpm_tap();
}
void beat_click(uintptr_t) {
  if (gui_input.left_pressed) clock_phase_restart();
}

void fps_graph(gui_w_picture* d) {
  // Each update pushes one column into the graph, so its 80 columns cover the last 80 updates and
  // not a fixed stretch of time.
  gui_upbar_fps_graph_step(eng_fps_now);
  d->countdown = redraw_count;
}

void fps25_click(gui_w_picture*) {
  if (!clicked(15, 15)) return;
  eng_fps25 = eng_fps25 ? 0 : 1;
  // Rebased after the switch, so that the clock does it with the new mode already set.
  clock_time_rebase();
}
// Compares with the variable itself and not with clicks, so a change of eng_fps25 made elsewhere
// shows up as well.
void fps25_update(gui_w_picture* d) {
  if (eng_fps25 == shown_fps25) return;
  copy_pic(&pic_fps25, eng_fps25 ? &ico_fps25_on : &ico_fps25_off);
  d->countdown = redraw_count;
  shown_fps25 = eng_fps25;
}

void monoscope_click(gui_w_picture*) {
  if (clicked(31, 23)) mix_monoscope = mix_monoscope ? 0 : 1;
}

void record_click(gui_w_picture*) {
  if (!clicked(15, 15)) return;
  // A click starts an export from state 0 and otherwise asks for its end with state 2. It doesn't
  // go back to 0 here, and further clicks in state 2 change nothing. The counter restarts with
  // each new export.
  if (eng_video_export == 0) {
    eng_video_export = 1;
    eng_video_frames = 0;
  } else {
    eng_video_export = 2;
  }
}
void record_update(gui_w_picture* d) {
  // State 2 still counts as on, so the icon changes back when the export has really ended and not
  // at the click.
  const int32_t on = eng_video_export ? 1 : 0;
  if (on == shown_export) return;
  copy_pic(&pic_record, on ? &ico_rec_on : &ico_rec_off);
  d->countdown = redraw_count;
  shown_export = on;
}

// One step of the shutter: the icon's upper part slides down and comes back.
void shutter(int32_t* step, image* pic, const image* icon, gui_w_picture* d) {
  // 0 is idle. A click sets 1, the step then runs up to 14, goes to -1 for the closing frame and
  // back to 0. Each call draws the frame for the old step before storing the next one.
  int32_t s = *step;
  if (s == 0 || !pic->pixels) return;
  std::memset(pic->pixels, 0, size_t(img_bytes(pic)));
  const bool fits = icon->pixels && icon->width == pic->width && icon->height == pic->height;
  const int32_t w = pic->width;
  // Rows 13 to 15 don't move. They go in first, so the sliding part is drawn over them.
  if (fits) std::memcpy(pic->pixels + int64_t{13} * w * 4, icon->pixels + int64_t{13} * w * 4, size_t(3 * w * 4));
  int32_t next = s + 1, n = 0;
  if (next < 4) {
    n = 11;
  } else if (next < 15) {
    // The strip gets shorter so that it ends at row 14: step 4 copies 10 rows to rows 5 to 14,
    // step 13 a single row to row 14, step 14 none.
    n = 15 - next;
  } else {
    // At step -1 the test above gives 11 rows again and the target is s + 1 + r = r, which puts
    // the strip back at rows 0 to 10. The following step is 0 and ends the run.
    next = -1;
  }
  for (int32_t r = 0; fits && r < n; ++r) {
    const int32_t to = s + 1 + r;
    if (to < 0 || to >= pic->height) continue;
    // Column 0 is left out: the 16 pixels start at column 1 of a picture 17 wide.
    std::memcpy(pic->pixels + (int64_t{to} * w + 1) * 4, icon->pixels + (int64_t{r} * w + 1) * 4, size_t(16) * 4);
  }
  *step = next;
  d->countdown = redraw_count;
}

void snap_click(gui_w_picture*) {
  if (!clicked(16, 15)) return;
  // A pending Print Screen is dropped, as this click already asks for the screenshot.
  app_print_request.store(0, std::memory_order_release);
  snap_screen_request = 1;
  if (gui_present) gui_snap_anim = 1;
}
void snap_update(gui_w_picture* d) { shutter(&gui_snap_anim, &pic_snap, &ico_snap, d); }
// A pending Print Screen stays: its chord is served on its own.
void state_click(gui_w_picture*) {
  if (!clicked(16, 15)) return;
  gui_state_anim = 1;
  snap_state_request = 1;
}
void state_update(gui_w_picture* d) { shutter(&gui_state_anim, &pic_state, &ico_preset, d); }

// Opens one page (closing the others) or closes it. A page closed for another has its cells
// cleared, which paints nothing, and the page that takes its place paints only its own cells:
// the preview is painted once more over what the closed page drew.
void page_flip(uint8_t* flag, gui_window* page) {
  *flag = *flag ? 0 : 1;
  if (*flag) {
    // Flags and pages are matched by index, so a new page needs an entry at the same place in both
    // arrays.
    uint8_t* flags[3] = {&gui_menu_open, &gui_structure_open, &gui_about_open};
    gui_window* pages[3] = {&gui_menu_window, &gui_structure_window, &gui_about_window};
    for (int i = 0; i < 3; ++i)
      if (flags[i] != flag && *flags[i]) {
        gui_window_close(pages[i]);
        *flags[i] = 0;
        gui_preview_repaint = 1;
      }
    // Drawn after the others are closed, so that clearing their cells can't wipe the new page.
    gui_window_draw(page);
  } else {
    gui_window_close(page);
    // The preview comes back under the closed page.
    gui_cells_clear(page->x, page->y, page->w, page->h);
  }
}
void setup_click(gui_w_picture*) {
  if (clicked(16, 15)) page_flip(&gui_menu_open, &gui_menu_window);
}
void structure_click(gui_w_picture*) {
  if (clicked(20, 15)) page_flip(&gui_structure_open, &gui_structure_window);
}
void about_click(gui_w_picture*) {
  if (clicked(16, 16)) page_flip(&gui_about_open, &gui_about_window);
}

void quit_click(gui_w_picture*) {
  if (!gui_input.left_pressed) return;
  // 0 is the normal run, 1 the open prompt, 2 the decision to quit. With "fastquit" set, a click
  // on the icon goes straight to 2.
  const int32_t st = eng_state.load();
  if (st == 0 && gui_mouse_in(0, 0, 23, 16)) {
    eng_state.store(cfg_has("fastquit") ? 2 : 1);
  } else if (st == 1) {
    // These boxes cover the first and third character of the "Y/N" that quit_update writes three
    // rows below the icon, 24 pixels down. Moving the text means moving them too.
    if (gui_mouse_in(0, 24, 7, 31))
      eng_state.store(2);
    else if (gui_mouse_in(16, 24, 23, 31))
      eng_state.store(0);
  }
}

void quit_update(gui_w_picture* d) {
  // One text for each 100 units of p, which is 200 ms. The 14 texts fill one period of 2800 ms,
  // and the sequence plays twice before the plainer blinking takes over.
  static const char* const first[14] = {"  Y", " Y/", "Y/N", "/N ", "N  ", "   ", "Y  ",
                                        " / ", "  N", "   ", "Y/N", "   ", "Y/N", "   "};
  // The quit icon's own column: the window starts at 20 * gui_preview_col + 81 and the layout puts
  // the icon at 44.
  const int32_t col = 20 * gui_preview_col + 125;
  const int32_t st = eng_state.load();
  if (st == 1 && quit_start < 0) {
    quit_start = eng_time_ms;
    quit_fade = 0;
  }
  if (quit_start >= 0) {
    // Engine time may be set back while the prompt is open; a negative value would index before
    // the first text.
    int32_t e = eng_time_ms - quit_start;
    if (e < 0) e = 0;
    // p runs from 0 to 1399 in each period, so 2000 ms gives 1000. The level falls from 160 at p =
    // 0 to 0 at 699, stays 0 at 700 and is back at 160 at 1399, which leaves no jump between
    // periods.
    const int32_t p = (e % 2800) / 2;
    quit_level = p < 700 ? (111840 - 160 * p) / 699 : (160 * p - 112000) / 699;
    const char* t;
    if (e < 5600)
      t = first[p / 100];
    else
      t = p < 100 ? "Y  " : p < 200 ? "Y/ " : p < 1300 ? "Y/N" : "   ";
    gui_text_write(col, 3, t);
    quit_tint(quit_level);
    d->countdown = redraw_count;
  }
  // Brings the green back in seven steps from wherever the pulse stopped. From level 20, step 1
  // gives 40 and step 7 gives 160.
  if (quit_fade) {
    const int32_t level2 = quit_level + (160 - quit_level) * quit_step / 7;
    quit_tint(level2);
    d->countdown = redraw_count;
    if (++quit_step > 7) quit_fade = 0;
  }
  // Runs when the prompt was answered with no. It stands after the fade block, so the fade begins
  // on the next update. In state 2 quit_start stays set and the pulse goes on.
  if (st == 0 && quit_start >= 0) {
    gui_text_write(col, 3, "   ");
    quit_start = -1;
    quit_fade = 1;
    quit_step = 1;
  }
}

void load_icon(const char* name, image* pic) { gui_art_load(name, pic); }

void alloc(image* pic, int32_t w, int32_t h) {
  // The old pixels are freed before the struct is cleared; the other way round their pointer would
  // be lost.
  img_free(pic);
  *pic = image{};
  img_alloc32(pic, w, h);
}
}  // namespace

// On return the caller has a picture of w by h or a fresh allocation of that size in its place.
// The result is still the loader's, so it can report a failure even though a picture was
// allocated.
int gui_icon_load(const char* name, image* pic, int32_t w, int32_t h) {
  const int r = gui_art_load(name, pic);
  if (!pic->pixels || pic->width != w || pic->height != h) alloc(pic, w, h);
  return r;
}

void gui_upbar_fps_graph_step(float f) {
  if (!gui_upbar_graph.pixels) return;
  // The whole part picks the bar's height and the first colour, the fraction in 128ths blends
  // towards the next. For 24.5, i is 24 and t is 64: red goes from 47 towards 23 and becomes 35,
  // green stays 255. Above 31 everything is white.
  int32_t i = static_cast<int32_t>(f);
  if (i < 0) i = 1;
  uint32_t colour = 0xFFFFFF, highlight = 0xFFFFFF;
  int32_t t = 0;
  if (i <= 31) {
    t = static_cast<int32_t>((f - static_cast<float>(i)) * 128.0f);
    if (t < 0) t = 0;
    if (t > 127) t = 127;
    uint8_t c[3], h[3];
    for (int k = 0; k < 3; ++k) {
      const int32_t a = fps_colours[i][k], b = fps_colours[i + 1][k];
      c[k] = uint8_t(a + (b - a) * t / 127);
      // The same fraction blends from the grey background to the bar's colour. This is the pixel
      // on top of the bar, so part of a frame shows as a partly lit row.
      h[k] = uint8_t(0x40 + (c[k] - 0x40) * t / 127);
    }
    colour = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    highlight = uint32_t(h[0]) << 16 | uint32_t(h[1]) << 8 | h[2];
  }
  // Colour 13 is the #0d# in fps_text's format, so that part of the number takes the colour of the
  // newest bar.
  gui_set_fg_colour(13, colour);
  auto* px = reinterpret_cast<uint32_t*>(gui_upbar_graph.pixels);
  const int32_t w = gui_upbar_graph.width;
  // Moves each row one pixel to the left. Source and target overlap, which calls for memmove; the
  // freed last column is filled below.
  for (int32_t r = 0; r < 31; ++r) std::memmove(px + r * w, px + r * w + 1, size_t(w - 1) * 4);
  // The bar is one row taller than the whole rate, so 0 still shows a pixel. 24.5 fills rows 6 to
  // 30 and puts the blended pixel in row 5; from 30 on the column is full.
  const int32_t n = i + 1 < 31 ? i + 1 : 31;
  for (int32_t r = 0; r < 31; ++r) {
    uint32_t v = 0x40404040u;
    if (r >= 31 - n) v = colour | 0xFF000000u;
    else if (i + 1 < 31 && r == 30 - (i + 1)) v = highlight | 0xFF000000u;
    px[r * w + w - 1] = v;
  }
}

void gui_upbar_build() {
  alloc(&gui_upbar_graph, 80, 31);
  // The same grey that the step function writes above a bar, so the empty graph and its new
  // columns match.
  if (gui_upbar_graph.pixels) std::memset(gui_upbar_graph.pixels, 0x40, size_t(img_bytes(&gui_upbar_graph)));
  // These sizes must equal those of the icons. copy_pic and shutter compare them and leave the
  // icon out when they differ.
  alloc(&pic_fps25, 16, 16);
  alloc(&pic_record, 16, 16);
  alloc(&pic_snap, 17, 16);
  alloc(&pic_state, 17, 16);
  alloc(&pic_quit, 24, 17);
  load_icon("ico_fps25_off.tga", &ico_fps25_off);
  load_icon("ico_fps25_on.tga", &ico_fps25_on);
  load_icon("ico_monoscope.tga", &ico_monoscope);
  load_icon("ico_rec_on.tga", &ico_rec_on);
  load_icon("ico_rec_off.tga", &ico_rec_off);
  load_icon("ico_snap.tga", &ico_snap);
  load_icon("ico_preset.tga", &ico_preset);
  load_icon("ico_setup.tga", &ico_setup);
  load_icon("ico_structure.tga", &ico_structure);
  load_icon("ico_tolvek.tga", &ico_about);
  load_icon("ico_off.tga", &ico_off);
  load_icon("ico_lock.tga", &ico_lock);
  // quit_update draws just while the prompt or its fade runs, so the icon has to be put in place
  // here.
  copy_pic(&pic_quit, &ico_off);
  gui_snap_anim = gui_state_anim = 0;
  shown_fps25 = shown_export = -1;
  quit_start = -1;
  quit_level = 160;
  quit_fade = quit_step = 0;
  gui_window_release(&gui_upbar_window);
  gui_window_create(&gui_upbar_window, "UPBAR", 20 * gui_preview_col + 81, 0, 47, 5);
  gui_window_enlist(&gui_upbar_window);
  gui_window_add_layout(&gui_upbar_window, layout);
  gui_window_draw(&gui_upbar_window);
}
