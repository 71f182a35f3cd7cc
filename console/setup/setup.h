// The setup screen: the first window (SETUP MAIN), the configuration-key schema, the five
// pages of row editors and the report, the configuration writer, the question line, the
// relaunch and the MIDI learn fields with their monitor.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "gfx/image.h"
#include "gui/gui_widgets.h"
#include "platform/plat_file.h"

// ---- schema -----------------------------------------------------------------------------------

enum config_key_type : uint32_t {
  CFG_KEY_BOOL = 0, CFG_KEY_INT, CFG_KEY_STRING, CFG_KEY_COMMENT, CFG_KEY_MIDI_CC,
  CFG_KEY_MIDI_BUTTON, CFG_KEY_DISPLAY_PRIMARY, CFG_KEY_DISPLAY_SECONDARY, CFG_KEY_SOURCE,
  CFG_KEY_RESOLUTION, CFG_KEY_RENDER_CORES, CFG_KEY_OUTPUT_MODE, CFG_KEY_GUI_MODE,
  CFG_KEY_GUI_WINDOWED_TYPE, CFG_KEY_TOOL, CFG_KEY_BPM_SYNC, CFG_KEY_MIDI_IN, CFG_KEY_MIDI_OUT,
  CFG_KEY_MONITOR = 255
};
constexpr uint32_t CFG_KEY_F_LAYOUT_1 = 0x01, CFG_KEY_F_LAYOUT_2 = 0x02, CFG_KEY_F_LAYOUT_4 = 0x04;
constexpr uint32_t CFG_KEY_F_SECTION_START = 0x08, CFG_KEY_F_SECTION_END = 0x10;
constexpr uint32_t CFG_KEY_F_CAPS = 0x40, CFG_KEY_F_GROUP = 0x80, CFG_KEY_F_ACTIVE = 0x100;

struct config_key {
  uint32_t flags;  // bits 8..15: the active byte
  const char* name;
  uint32_t type;
  const char* section;
  const char* format;
  gui_w_toggle* active_switch;
  void* value_widget;
  gui_w_textfn* learn_widget;
  uint32_t value_widget_type;
  int32_t value;  // the option selectors edit its low byte
  const char* config_text;
  uint8_t hit, learning;
  int32_t hit_time;
  uint8_t active;  // the row's active byte (0 / 1), filled from flags and the store
};

extern config_key config_keys_main[];
extern config_key config_keys_sources[];
extern config_key config_keys_midi_mixer[];
extern config_key config_keys_midi_misc[];
// The four tables in page and file order.
extern config_key* const gui_setup_tables[4];

config_key* gui_config_key_find(config_key* table, const char* name);
config_key* gui_config_key_find_active(const char* name);
void gui_setup_load_fkeys();
// Every row back to its table state, then filled from the configuration store (or left at
// the defaults when `defaults` is set: a new configuration).
void gui_setup_rows_load(uint8_t defaults);
// Integer rows: minimum, maximum and default of the format text; 0 when it has no four fields.
int gui_config_int_format(const char* format, char* print, int print_size, int32_t* lo,
                          int32_t* hi, int32_t* def);
// The text of a string row: its editor's text, else the stored or default text.
const char* gui_config_row_text(const config_key* row);

// ---- option lists and devices -------------------------------------------------------------------

extern const char* const gui_setup_resolutions[5];
extern const char* const gui_setup_output_modes[29];
extern const char* const gui_setup_gui_modes[22];
extern const char* const gui_setup_windowed_types[3];
// Device lists: the MIDI inputs and outputs the platform names, then the placeholders.
int gui_setup_midi_in_count();
int gui_setup_midi_out_count();
const char* gui_setup_midi_in_name(int i);
const char* gui_setup_midi_out_name(int i);
void gui_setup_midi_names();
// The list entry of a stored device name. A name no port has is kept, listed after the ports
// (a device unplugged now), so saving writes it back; an empty name is entry 0.
int gui_setup_midi_in_index(const char* name);
int gui_setup_midi_out_index(const char* name);
// Drops the kept names (before the rows are loaded anew; the lists follow at the next
// gui_setup_midi_names).
void gui_setup_midi_forget_kept();
const char* gui_setup_midi_in_label(int32_t i);
const char* gui_setup_midi_out_label(int32_t i);

// A label widget's descriptor with its own copy of the text, kept until the setup screen is
// released.
gui_w_label* gui_setup_new_label(const std::string& text);
void gui_setup_rows_release();

// ---- rows, learn and monitor --------------------------------------------------------------------

struct gui_setup_column {
  int32_t col_w, label_w;
};
// Builds the row's switch, editor and learn field and adds them to `w` at (col, row).
void gui_setup_row(config_key* row, const gui_setup_column& column, gui_window* w, int32_t col,
                   int32_t row_cell);
extern uint8_t gui_setup_learn;
extern int32_t gui_setup_learn_start;
extern config_key* gui_setup_learn_row;
void gui_setup_learn_click(uintptr_t row);
const char* gui_setup_learn_text(uintptr_t row, uint8_t* force);
extern gui_w_custom gui_setup_monitor;
void gui_setup_monitor_translate();
// Draws the monitor whole (its strip and body too) on the next `passes` passes.
void gui_setup_monitor_refill(int32_t passes);
// The name the monitor gave entry i of the MIDI monitor list (empty: none).
const char* gui_setup_monitor_translation(int i);
// 1 while MIDI inputs are open (the shell's answer).
extern int (*gui_setup_midi_is_open)();

// ---- SETUP MAIN, pages, keys --------------------------------------------------------------------

extern uint8_t gui_setup_page;
extern uint8_t gui_setup_prompt;
extern uint8_t gui_setup_answer;
extern int32_t gui_setup_prompt_time;
extern uint8_t gui_setup_reconnect;
extern uint8_t gui_setup_frame_clear;
extern uint8_t gui_launch_fullscreen;
extern uint8_t gui_launch_hdr;
extern uint8_t gui_launch_gpu;
extern uint8_t gui_setup_pages_built;
extern gui_window gui_setup_main_window;
extern gui_window gui_setup_pages[5];
extern image gui_setup_wallpaper;
extern gui_w_tabs gui_setup_tabs;
extern gui_w_custom gui_setup_frame;
// The local date the banner is decided by (tests set another).
extern plat_local_time (*gui_setup_clock)();
// The shell's page-size hook: 1 when a page is shown (the window grows to the whole screen).
extern void (*gui_setup_page_shown)();

void gui_setup_keys();
void gui_setup_select_page(int32_t page);
void gui_setup_show_page(int32_t page);
const char* gui_setup_banner(uintptr_t, uint8_t*);
void gui_setup_reconnect_step(int32_t);
// Builds the five page windows (rows loaded first); once.
void gui_setup_pages_build();
// Forgets everything the setup screen built (tests, a second bring-up).
void gui_setup_release();

// ---- report ---------------------------------------------------------------------------------------

extern char gui_setup_report[4096];
extern uint8_t gui_setup_error_count;
extern uint8_t gui_setup_box_height;
extern int32_t gui_setup_report_time;
void gui_config_report_build();
void gui_setup_report_box(int32_t col, int32_t row, gui_w_custom* d);

// ---- writer, questions, relaunch ------------------------------------------------------------------

// Writes one table to `out` (CR LF lines).
void gui_config_write_table(std::string* out, const config_key* table);
// The whole file's text.
std::string gui_config_text();
// The same, followed by every line of the old file's text that no row writes (keys the screen
// has no row for, comments, blank lines), in their order.
std::string gui_config_text_keeping(const std::string& old_text);
// Writes the file through a temporary, keeping the old one as ".bak". 1 done; 0 with the
// reason in gui_setup_save_error (the old file and its ".bak" stay as they were).
int gui_config_save();
extern char gui_setup_save_error[128];
const char* gui_setup_prompt_line(uintptr_t, uint8_t*);
// The tokens a relaunch passes ("fs hdr fgpu" with the start values).
std::string gui_setup_launch_tokens();
void gui_setup_relaunch();
// The launch the shell carries out after the loop: tokens, or empty when none is asked.
extern char gui_setup_pending_launch[64];
