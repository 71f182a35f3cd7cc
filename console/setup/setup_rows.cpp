// The row editors of the setup pages: a switch, a leader and an editor by kind per schema row,
// the option lists, the MIDI device lists, the learn field and the MIDI monitor.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "control/midi_in.h"
#include "core/clock.h"
#include "core/log.h"
#include "gui/gui_font.h"
#include "gui/gui_prims.h"
#include "gui/gui_surface.h"
#include "gui/gui_text.h"
#include "console/setup/setup.h"
#include "platform/plat_midi.h"

// Turns configuration rows into on-screen editors and ties them to live MIDI input. gui_setup_row
// creates a toggle and an editor chosen by the row's type; apart from the text entry, these work
// on the row's own fields through pointers. The widgets come from one arena that
// gui_setup_rows_release frees at once. For MIDI rows a click starts learning, the monitor's
// drawing recognises a repeated controller and stores it in the row, and the learn text shows the
// progress and ends it by time.
uint8_t gui_setup_learn = 0;
int32_t gui_setup_learn_start = 0;
config_key* gui_setup_learn_row = nullptr;
int (*gui_setup_midi_is_open)() = nullptr;

namespace {
// Everything the row setup makes lives until the setup screen is released.
std::vector<std::unique_ptr<uint8_t[]>> arena;
template <class T>
T* make(size_t n = 1) {
  // The trailing () zeroes the bytes and no constructor runs, so T must be a plain record for
  // which zeros are a valid start. Records keep their address when the vector grows, because only
  // the owning pointers move.
  arena.emplace_back(new uint8_t[sizeof(T) * n]());
  return reinterpret_cast<T*>(arena.back().get());
}
char* make_text(const std::string& s) {
  // The extra byte is already zero and serves as the terminator.
  char* p = make<char>(s.size() + 1);
  std::memcpy(p, s.c_str(), s.size());
  return p;
}

}  // namespace
// The label and its text belong to the arena: callers must not free them or use them after the
// release.
gui_w_label* gui_setup_new_label(const std::string& text) {
  auto* d = make<gui_w_label>();
  d->text = make_text(text);
  return d;
}
namespace {
bool midi_open() { return gui_setup_midi_is_open && gui_setup_midi_is_open(); }

// ---- option labels ----------------------------------------------------------------------------

// A label filled out to `width` cells with filler glyphs around it.
std::string padded(const char* text, int width) {
  static const char* const before[4] = {"", "~183~", "~183~~182~", "~183~~182~~181~"};
  static const char* const after[4] = {"", "~182~", "~183~~182~", "~181~~183~~182~"};
  const int n = int(std::strlen(text));
  int pad = width - n;
  if (pad <= 0) return text;
  // The glyph tables hold at most three glyphs per side, so a text more than 6 cells short stays
  // narrower than the width.
  if (pad > 6) pad = 6;
  // An odd cell goes in front, except that a single one goes behind. "gui" at width 6 has pad 3,
  // which gives b = 2 and a = 1.
  const int b = pad == 1 ? 0 : (pad + 1) / 2, a = pad - b;
  std::string s;
  if (b) s = std::string("#0a#") + before[b] + "#00#";
  s += text;
  if (a) s += std::string("#0a#") + after[a];
  return s;
}

struct option_list {
  std::vector<std::string> labels;
  std::vector<gui_option> options;
};
const gui_option* options_of(option_list& l, const char* const* texts, int n, int width, const char* help) {
  // The list is filled on the first call; later calls return the same array and ignore their
  // arguments.
  if (l.options.empty()) {
    // All labels are stored before the first c_str() is taken, since a growing vector may move the
    // strings and leave the options with stale pointers.
    for (int i = 0; i < n; ++i) l.labels.push_back(padded(texts[i], width));
    for (int i = 0; i < n; ++i) l.options.push_back(gui_option{l.labels[size_t(i)].c_str(), help});
  }
  return l.options.data();
}
const char* const display_texts[3] = {"<none>", "gui", "output"};
const char* const core_texts[4] = {"A", "1", "2", "4"};
const char* const sync_texts[2] = {"int", "ext"};
option_list display_list, resolution_list, core_list, output_list, guimode_list, windowed_list, sync_list;

// The function-key choices: records whose first field is the label.
struct fkey_option {
  const char* label;
};
fkey_option fkey_options[21];
std::string fkey_labels[21];
void fkeys_make() {
  // A set first label means the table is built. Entries 1 to 10 are f1 to f10, and 11 to 20 are
  // ctrl-f1 to ctrl-f10.
  if (fkey_options[0].label) return;
  for (int i = 0; i < 21; ++i) {
    char t[16];
    if (i == 0) std::snprintf(t, sizeof t, "<none>");
    else if (i <= 10) std::snprintf(t, sizeof t, "f%d", i);
    else std::snprintf(t, sizeof t, "ctrl-f%d", i - 10);
    fkey_labels[i] = padded(t, 8);
    fkey_options[i].label = fkey_labels[i].c_str();
  }
}

// ---- MIDI devices --------------------------------------------------------------------------------

// One device list: the platform's ports (16 at most), the placeholder when there is none,
// then the names the configuration gives that no port has (a device unplugged now), so a
// save writes the stored name back.
struct device_list {
  int (*port_count)();
  const char* (*port_name)(int);
  // kept remembers the names asked for across port changes; extra is rebuilt from it by relist.
  std::vector<std::string> extra, kept;

  int ports() const {
    const int n = port_count();
    return n < 0 ? 0 : n > 16 ? 16 : n;
  }
  int count() const { return ports() + int(extra.size()); }
  // Live ports come first, then extra, so with two ports extra[0] has index 2 and moves when ports
  // come or go. An index outside the list gives an empty string.
  const char* name(int i) const {
    if (i >= 0 && i < ports()) return port_name(i) ? port_name(i) : "";
    i -= ports();
    return i >= 0 && i < int(extra.size()) ? extra[size_t(i)].c_str() : "";
  }
  int find(const char* text) const {
    for (int i = 0; i < count(); ++i)
      if (!std::strcmp(name(i), text)) return i;
    return -1;
  }
  // The placeholder goes in first and so has index 0. find also sees the extras already added, so
  // a name kept twice is listed once.
  void relist() {
    extra.clear();
    if (!ports()) extra.emplace_back("midi not found");
    for (const std::string& k : kept)
      if (find(k.c_str()) < 0) extra.push_back(k);
  }
  // An unlisted name is remembered and added, so it gets an index of its own: with two ports and
  // no extras it becomes 2. Null or empty text selects index 0.
  int index_of(const char* text) {
    if (!text || !text[0]) return 0;
    int i = find(text);
    if (i < 0) {
      kept.emplace_back(text);
      relist();
      i = find(text);
    }
    return i < 0 ? 0 : i;
  }
};
device_list midi_in{plat_midi_port_count, plat_midi_port_name, {}, {}};
device_list midi_out{plat_midi_out_port_count, plat_midi_out_port_name, {}, {}};

// 25 cells of a name, blanks after; the text screen's code characters are shown as '_'.
const char* device_label(const char* name, char (&out)[32]) {
  int i = 0;
  for (; name && name[i] && i < 25; ++i) out[i] = std::strchr("#~^%", name[i]) ? '_' : name[i];
  for (; i < 25; ++i) out[i] = ' ';
  out[25] = 0;
  return out;
}
}  // namespace

int gui_setup_midi_in_count() { return midi_in.count(); }
int gui_setup_midi_out_count() { return midi_out.count(); }
const char* gui_setup_midi_in_name(int i) { return midi_in.name(i); }
const char* gui_setup_midi_out_name(int i) { return midi_out.name(i); }
// The ports are refreshed first because relist compares the kept names with the current port
// names.
void gui_setup_midi_names() {
  plat_midi_refresh_ports();
  midi_in.relist();
  midi_out.relist();
}
// Only kept is emptied; the names stay in extra, and so in the count, until the next relist.
void gui_setup_midi_forget_kept() {
  midi_in.kept.clear();
  midi_out.kept.clear();
}
int gui_setup_midi_in_index(const char* name) { return midi_in.index_of(name); }
int gui_setup_midi_out_index(const char* name) { return midi_out.index_of(name); }
const char* gui_setup_midi_in_label(int32_t i) {
  // The text is valid until the next input label is asked for; output labels have a buffer of
  // their own.
  static char t[32];
  return device_label(gui_setup_midi_in_name(i), t);
}
const char* gui_setup_midi_out_label(int32_t i) {
  static char t[32];
  return device_label(gui_setup_midi_out_name(i), t);
}

// ---- row setup ------------------------------------------------------------------------------------

namespace {
constexpr size_t label_size = 256;
// Label text cut to its 256-byte buffer (room for the terminator); a cut is logged.
char* label_text(const std::string& s) {
  char* p = make<char>(label_size);
  const size_t n = s.size() < label_size - 1 ? s.size() : label_size - 1;
  std::memcpy(p, s.data(), n);
  return p;
}
// The format is stored as a pointer, not copied, so it must be a literal or arena text. The value
// pointer must stay valid as long as the editor does.
gui_w_numberfmt* number_editor(const char* format, int32_t lo, int32_t hi, int32_t width, int32_t* value) {
  auto* d = make<gui_w_numberfmt>();
  d->format = format;
  d->minimum = lo;
  d->maximum = hi;
  d->width = width;
  d->value = value;
  d->shown = -1;
  d->help = "^DESC^";
  d->anchor = -1;
  return d;
}
}  // namespace

// Adds one row's widgets to the window: the toggle at col, the editor after the label and, for
// MIDI rows, the learn field. The row keeps pointers to them and they point back into r, so r must
// not move while they are in use.
void gui_setup_row(config_key* r, const gui_setup_column& column, gui_window* w, int32_t col, int32_t row_cell) {
  if (!r || r->type == CFG_KEY_MONITOR || !r->name) return;
  const bool midi = r->type == CFG_KEY_MIDI_CC || r->type == CFG_KEY_MIDI_BUTTON;
  std::string name = r->name;
  // MIDI names lose their first five characters here; match_rows skips the same five for the
  // monitor.
  if (midi && name.size() > 5) name = name.substr(5);
  if (r->flags & CFG_KEY_F_CAPS)
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
  std::string leader;
  // These two types reach the default case below and get no editor, so there is nothing for a
  // leader to lead to.
  if (r->type != CFG_KEY_BOOL && r->type != CFG_KEY_TOOL) {
    leader = "#02#~170~";
    for (int i = int(name.size()); i < column.label_w; ++i) leader += "~167~";
    leader += "~212~";
  }
  // A key's own '#', '~' or '^' (the comment rows are made of them) are shown as glyphs, not codes.
  std::string shown;
  // A '#' becomes "~35~", four characters in the string but one cell on screen, which is why the
  // column arithmetic uses name.size() and not shown.size().
  for (char c : name) shown += std::strchr("#~^", c) && c ? "~" + std::to_string(int(uint8_t(c))) + "~" : std::string(1, c);
  const std::string off = "#05#~200~~201~~166~" + shown + leader;
  const std::string on = "#01#~210~~211~#05#~166~" + shown + leader;
  if (off.size() >= label_size || on.size() >= label_size)
    log_msg("error setup %s %d %d", r->name, int(off.size()), int(on.size()));
  auto* sw = make<gui_w_toggle>();
  sw->value = &r->active;
  sw->shown = -1;
  sw->off_label = label_text(off);
  sw->on_label = label_text(on);
  sw->off_help = sw->on_help = "^DESC^";
  r->active_switch = sw;
  gui_window_add(w, col, row_cell, sw, GUI_W_TOGGLE);
  // A name longer than the label column pushes the editor right. With col 10, label_w 20 and a
  // 12-character name that has a leader, it starts at 10 + 3 + 20 + 2 = 35.
  const int32_t editor_col = col + 3 + (int(name.size()) > column.label_w ? int(name.size()) : column.label_w) +
                             (leader.empty() ? 0 : 2);
  // The first byte is the low one on a little-endian machine. The upper bytes stay as they are, so
  // selector rows need values from 0 to 255.
  auto* value_byte = reinterpret_cast<uint8_t*>(&r->value);  // the selectors edit the low byte
  void* editor = nullptr;
  int32_t type = -1;
  auto choice = [&](option_list& l, const char* const* texts, int n, int width, const char* help) {
    auto* d = make<gui_w_choice>();
    d->n = n;
    d->value = value_byte;
    d->shown = -1;
    d->options = options_of(l, texts, n, width, help);
    editor = d;
    type = GUI_W_CHOICE;
  };
  switch (r->type) {
    case CFG_KEY_INT: {
      char print[16] = "%d";
      int32_t lo = 0, hi = 0, def = 0;
      gui_config_int_format(r->format, print, sizeof print, &lo, &hi, &def);
      // An inactive row starts from the default; an active one keeps its configured number.
      if (!r->active) r->value = def;
      // print is a local array, so the editor gets an arena copy that outlives this call.
      editor = number_editor(make_text(print), lo, hi, 3, &r->value);
      type = GUI_W_NUMBERFMT;
      break;
    }
    case CFG_KEY_STRING: {
      auto* d = make<gui_w_entry>();
      d->label = "";
      d->text = make<char>(129);  // 128 characters and the terminator
      d->max_len = 128;
      d->view_w = column.col_w - column.label_w - 11;
      if (d->view_w < 1) d->view_w = 1;
      // An inactive row, or one without text, starts with its format string. The field gets a
      // buffer of its own, so config_text is not edited in place.
      const char* t = r->active && r->config_text ? r->config_text : (r->format ? r->format : "");
      // The whole stored text (up to the buffer): the field shows its tail, and a save must
      // not write back a path cut to the field's width.
      size_t n = std::strlen(t);
      if (n > 128) n = 128;
      std::memcpy(d->text, t, n);
      d->help = "^DESC^";
      editor = d;
      type = GUI_W_ENTRY;
      break;
    }
    case CFG_KEY_MIDI_CC:
    case CFG_KEY_MIDI_BUTTON:
      // Keeps the value within the editor's limits and its width of 6: 64 reads as "064 40".
      r->value = gui_clamp(r->value, 0, 255);
      editor = number_editor("%03d %02x", 0, 255, 6, &r->value);
      type = GUI_W_NUMBERFMT;
      break;
    case CFG_KEY_DISPLAY_PRIMARY:
    case CFG_KEY_DISPLAY_SECONDARY:
      // Without a configured value the primary display starts at "gui" and the secondary at
      // "output".
      if (!r->active) r->value = r->type == CFG_KEY_DISPLAY_PRIMARY ? 1 : 2;
      choice(display_list, display_texts, 3, 6, "^DESC^");
      break;
    case CFG_KEY_SOURCE: {
      fkeys_make();
      auto* d = make<gui_w_choiceref>();
      d->n = 21;
      d->value = value_byte;
      d->shown = -1;
      // The widget takes the addresses of the label pointers, so fkey_options has to stay in
      // static storage.
      for (int i = 0; i < 21; ++i) d->options[i] = &fkey_options[i].label;
      editor = d;
      type = GUI_W_CHOICEREF;
      break;
    }
    case CFG_KEY_RESOLUTION: choice(resolution_list, gui_setup_resolutions, 5, 9, "^DESC^"); break;
    case CFG_KEY_RENDER_CORES: choice(core_list, core_texts, 4, 1, "^DESC^"); break;
    case CFG_KEY_OUTPUT_MODE: {
      static const char* shown[29];
      for (int i = 0; i < 29; ++i) shown[i] = i == 8 ? "1152|864" : gui_setup_output_modes[i];
      choice(output_list, shown, 29, 9, "_HELP_");
      break;
    }
    case CFG_KEY_GUI_MODE: choice(guimode_list, gui_setup_gui_modes, 22, 9, "_HELP_"); break;
    case CFG_KEY_GUI_WINDOWED_TYPE: choice(windowed_list, gui_setup_windowed_types, 3, 6, "_HELP_"); break;
    case CFG_KEY_BPM_SYNC: choice(sync_list, sync_texts, 2, 3, "_HELP_"); break;
    case CFG_KEY_MIDI_IN:
    case CFG_KEY_MIDI_OUT: {
      auto* d = make<gui_w_choicelbl>();
      const bool in = r->type == CFG_KEY_MIDI_IN;
      // The count is taken once, so the ports and the configured names must be listed before the
      // row is set up. An index past the end falls back to the first entry.
      d->n = in ? gui_setup_midi_in_count() : gui_setup_midi_out_count();
      if (r->value >= d->n) r->value = 0;
      d->value = value_byte;
      d->shown = -1;
      d->label = in ? gui_setup_midi_in_label : gui_setup_midi_out_label;
      editor = d;
      type = GUI_W_CHOICELBL;
      break;
    }
    default: break;
  }
  r->value_widget = editor;
  // Type 0 is also stored when there is no editor, so test value_widget for null instead of the
  // type.
  r->value_widget_type = type < 0 ? 0 : uint32_t(type);
  if (editor) gui_window_add(w, editor_col, row_cell, editor, type);
  if (midi) {
    auto* d = make<gui_w_textfn>();
    d->get = gui_setup_learn_text;
    d->click = gui_setup_learn_click;
    d->arg = reinterpret_cast<uintptr_t>(r);
    d->help = "^DESC^";
    r->learn_widget = d;
    // The number editor is 6 cells wide, so an offset of 7 leaves one blank cell.
    gui_window_add(w, editor_col + 7, row_cell, d, GUI_W_TEXTFN);
  }
}

// ---- learn field -----------------------------------------------------------------------------------

void gui_setup_learn_click(uintptr_t p) {
  auto* r = reinterpret_cast<config_key*>(p);
  // gui_setup_learn is 0 when idle, 1 while waiting for a controller and 2 after learn_detect has
  // taken one. A click counts only in state 0, so one row learns at a time.
  if (!r || !midi_open() || !gui_input.left_held || gui_setup_learn != 0) return;
  if (!gui_mouse_in(16, 0, 40, 7)) return;
  gui_setup_learn = 1;
  gui_setup_learn_row = r;
  r->learning = 1;
  gui_setup_learn_start = eng_time_ms;
}

const char* gui_setup_learn_text(uintptr_t p, uint8_t* force) {
  // Shared by all rows, so the returned text must be used before the next call.
  static char t[128];
  auto* r = reinterpret_cast<config_key*>(p);
  if (!r) return "";
  if (!midi_open()) return "    ^+^0#07#~221~";
  char icon[64];
  std::snprintf(icon, sizeof icon, "#09#^0~213~~214~~215~");
  if (r->learning) {
    const int32_t e = eng_time_ms - gui_setup_learn_start;
    if (gui_setup_learn == 1) {
      static const char* const colours[5] = {"01", "04", "09", "04", "00"};
      // The double modulo keeps the index in 0 to 4 even for a negative e; e = 250 gives 50 / 20 =
      // 2, which is "09".
      std::snprintf(icon, sizeof icon, "#%s#^0^+~213~~214~~215~", colours[(e % 100 + 100) % 100 / 20]);
    } else if (gui_setup_learn == 2) {
      std::snprintf(icon, sizeof icon, "#0d#^0^+~213~~214~~215~");
      const uint32_t red = uint32_t(255 - (e % 128 + 128) % 128), green = uint32_t(96 + (e / 2 % 128 + 128) % 128),
                     blue = uint32_t((e / 4 % 256 + 256) % 256);
      // Redefines colour 13 on each call, with red falling from 255 to 128 while green and blue
      // change more slowly. The report box sets the same colour entry.
      gui_set_fg_colour(13, red << 16 | green << 8 | blue);
      if (force) *force = 1;
    }
    // Both limits count from the click, so a controller taken after 3 s is shown for about 4 s
    // more. Learning times out only when the text of the learning row is asked for.
    if ((gui_setup_learn == 1 && e > 4000) || (gui_setup_learn == 2 && e > 7000)) {
      r->learning = 0;
      gui_setup_learn = 0;
    } else if (gui_setup_learn == 2) {
      const bool a = e % 300 < 150;
      std::snprintf(t, sizeof t, "#%s#~%s~#0F# %s", a ? "01" : "04", a ? "144" : "147", icon);
      return t;
    }
  }
  const char* inactive = "  ^+^0#07#~221~";
  if (r->hit) {
    const int32_t h = eng_time_ms - r->hit_time;
    // This call still draws the hit; the next one returns the idle text.
    if (h > 250) r->hit = 0;
    static const char* const colours[3] = {"01", "04", "09"};
    // At h = 45 the colour is "09" with glyph 128; at h = 70 it is "01" with glyph 147.
    std::snprintf(t, sizeof t, "#%s#~%s~#0F# %s", colours[(h % 60 + 60) % 60 / 20], h < 50 ? "128" : "147",
                  r->active ? icon : inactive);
    return t;
  }
  std::snprintf(t, sizeof t, "#0F#~147~ %s", r->active ? icon : inactive);
  return t;
}

// ---- MIDI monitor ------------------------------------------------------------------------------------

namespace {
char translation[midi_monitor_list_max][128];
uint32_t monitor_seen = 0;
int monitor_open_drawn = -1;
int32_t monitor_refill = 0;
image monitor_line{};

void match_rows(config_key* table, int entry, bool mark) {
  // The table ends at a row with a null name. If several active rows use the controller, the last
  // one supplies the translation, but with mark set each of them is flagged as hit.
  for (config_key* r = table; r->name; ++r) {
    if (!r->active || r->value != midi_monitor.list[entry].controller) continue;
    if (r->type != CFG_KEY_MIDI_CC && r->type != CFG_KEY_MIDI_BUTTON) continue;
    std::snprintf(translation[entry], sizeof translation[entry], "%s", r->name + 5);
    if (mark) {
      r->hit = 1;
      r->hit_time = eng_time_ms;
    }
  }
}

void small_text(int32_t x, int32_t y, const char* text, const uint8_t* rgb) {
  // The image is allocated on first use; if that fails, the text is skipped and the next call
  // tries again.
  if (!monitor_line.pixels && !img_alloc8(&monitor_line, 208, 6)) return;
  // One image serves all texts, so the remains of a longer one have to be cleared.
  std::memset(monitor_line.pixels, 0, size_t(208) * 6);
  gui_image_print_text(&monitor_line, 255, 0, 0, 1, text);
  if (rgb) gui_blit_ramp(x, y, 208, 6, &monitor_line, 0, 0, rgb);
  else gui_blit_grey(x, y, 208, 6, &monitor_line, 0, 0);
}

// Accepts a controller when the last seven entries agree. With n = 10, entry 3 gives c, and
// entries 4 to 9 must match it and be later than the click, so messages from before the click
// cannot complete a learn.
void learn_detect() {
  const int n = midi_monitor.list_count;
  if (gui_setup_learn != 1 || n < 7 || !gui_setup_learn_row) return;
  const uint8_t c = midi_monitor.list[n - 7].controller;
  for (int i = n - 6; i < n; ++i)
    if (midi_monitor.list[i].controller != c || midi_monitor.list[i].time <= gui_setup_learn_start) return;
  // State 2 ends the detection, so further messages cannot change the learned value.
  gui_setup_learn = 2;
  gui_setup_learn_row->value = c;
}

void monitor_draw(int32_t x, int32_t y, gui_w_custom*) {
  if (x != 728 || y != 72) return;
  static const uint8_t blue[3] = {128, 192, 255}, black[3] = {0, 0, 0}, orange[3] = {192, 64, 32},
                       grey[3] = {128, 128, 128};
  const int open = midi_open() ? 1 : 0;
  // A stored -1 matches neither state, so the first pass paints the background. After that it is
  // repainted when MIDI opens or closes, or while refill passes are left.
  if (open != monitor_open_drawn || monitor_refill > 0) {
    if (monitor_refill > 0) --monitor_refill;
    gui_fill_rect(x, y, 223, 8, blue);
    gui_fill_rect(x, y + 16, 223, 520, black);
    monitor_open_drawn = open;
  }
  if (!open) {
    small_text(x + 6, y + 21, "NO MIDI DEVICE FOUND - PLUG YOUR", orange);
    small_text(x + 6, y + 28, "MIDI CONTROLLER & PRESS KEY 'M'", orange);
    small_text(x + 6, y + 35, "TO RECONNENT MIDI DEVICE(S).", orange);
    return;
  }
  small_text(x + 8, y + 2, "\a\a\a\acc\a\a\a\a\a\a \a\adata\a\a\a dv  \a\atranslation", black);
  gui_fill_rect(x + 8, y + 14, 208, 1, black);
  for (int i = 0; i < midi_monitor.list_count && i < midi_monitor_list_max; ++i) {
    const midi_monitor_entry& e = midi_monitor.list[i];
    const int32_t ly = y + 21 + 7 * i;
    char t[16];
    std::snprintf(t, sizeof t, "%02X", e.controller);
    small_text(x + 11, ly, t, nullptr);
    std::snprintf(t, sizeof t, "%02X", e.value);
    small_text(x + 38, ly, t, blue);
    std::snprintf(t, sizeof t, "%01X", e.device & 15);
    small_text(x + 60, ly, t, grey);
    if (translation[i][0]) {
      small_text(x + 80, ly, translation[i], nullptr);
    } else {
      // The background is not repainted on each pass, so an old translation has to be blanked
      // here.
      gui_fill_rect(x + 80, ly, 140, 6, black);
    }
  }
  // Detection is part of drawing, so a learn can succeed only while the monitor is drawn with MIDI
  // open.
  learn_detect();
  const uint8_t* colour = gui_setup_page == 3 ? reinterpret_cast<const uint8_t*>("\xB2\xFB\xFF")
                                              : reinterpret_cast<const uint8_t*>("\xBE\xEB\xFF");
  for (int32_t dx : {28, 58, 70}) gui_line_dotted(x + dx, y - 2, x + dx, y + 545, 2, colour);
}
}  // namespace

gui_w_custom gui_setup_monitor{0, monitor_draw, nullptr, nullptr, 0};

void gui_setup_monitor_translate() {
  if (!midi_open() || midi_monitor.count == monitor_seen) return;
  // Unsigned subtraction gives the right difference even when the counter wraps.
  const uint32_t fresh = midi_monitor.count - monitor_seen;
  monitor_seen = midi_monitor.count;
  gui_setup_monitor.pixel_countdown = redraw_count;
  const int n = midi_monitor.list_count;
  for (int i = 0; i < n; ++i) {
    translation[i][0] = 0;
    // With n = 10 and fresh = 3, entries 7, 8 and 9 are new. If more messages arrived than are
    // listed, every entry counts as new.
    const bool is_new = uint32_t(n - i) <= fresh;
    // The misc table comes second, so its match replaces a translation from the mixer table.
    match_rows(config_keys_midi_mixer, i, is_new);
    match_rows(config_keys_midi_misc, i, is_new);
  }
}

void gui_setup_monitor_refill(int32_t passes) {
  monitor_refill = passes;
  // A refill needs draws to take effect, so the countdown is raised to the same number of passes;
  // a larger one is left alone.
  if (gui_setup_monitor.pixel_countdown < passes) gui_setup_monitor.pixel_countdown = passes;
}

const char* gui_setup_monitor_translation(int i) {
  return i >= 0 && i < midi_monitor_list_max ? translation[i] : "";
}

// Part of gui_setup_release: the row setup's records.
void gui_setup_rows_release() {
  // Frees the widgets that the rows and the window still point to, so none may be used until
  // gui_setup_row has run again. The option lists, function-key labels and kept device names are
  // not in the arena and survive.
  arena.clear();
  std::memset(translation, 0, sizeof translation);
  monitor_seen = 0;
  monitor_open_drawn = -1;
  monitor_refill = 0;
  gui_setup_learn = 0;
  gui_setup_learn_row = nullptr;
  img_free(&monitor_line);
}
