// Cross-fade modes: the mode table, the message protocol every mode answers, the two input
// getters of the running fader, mode selection by name or key with its eight-entry history,
// the input path through which a mode edits its parameter text, and the copies of the mixer
// inputs that sources read (`mix_input_frame`).
#pragma once
#include <cstdint>

struct input_record;
struct image;

// Message numbers; a mode switches on the low byte and ignores the rest.
enum : int32_t {
  XFADE_MSG_RENDER = 0,  // ctx: position, param, fader_slot
  XFADE_MSG_SELECT = 1,  // ctx: param (empty on entry); the mode may leave a default there
  XFADE_MSG_LEAVE = 2,   // ctx: param
  XFADE_MSG_INPUT = 3,   // ctx: param, input; the mode may rewrite param
};

constexpr int xfade_text_len = 30;  // mode names and parameter texts: 29 characters + 0
constexpr int xfade_mode_count = 26;
constexpr int xfade_history_len = 8;

// Lives on the sender's stack and is not cleared: a mode reads only the fields of its message.
struct xfade_ctx {
  int32_t position;             // 0 input A alone .. 255 input B alone
  char param[xfade_text_len];   // the fader's parameter text, zero-terminated
  uint8_t fader_slot;           // 1 for faders 1 and 2, 2 for fader 3 (luma-key slot 4 + this)
  input_record* input;          // the current input record (input message)
};

using xfade_proc = int (*)(int32_t msg, xfade_ctx* ctx);

struct xfade_mode {
  xfade_proc proc;  // null ends the table
  const char* name;
  uint32_t key;     // key character, compared exactly with the input record's key
};

// 26 modes in their fixed order, then a row with a null procedure. The index is the mode number.
// Not const so that tests can watch a row's messages through a stand-in procedure.
extern xfade_mode xfade_modes[xfade_mode_count + 1];

// Input getters of the fader that is running: the frame of input A (which also receives the
// mode's result) and of input B (only read). The mixer frame points them at the fader's
// getters before each render message; a getter may render its row and exchange frame pointers.
using xfade_getter = uint32_t* (*)();
extern xfade_getter xfade_fetch_a;
extern xfade_getter xfade_fetch_b;
uint32_t* xfade_fetch_none();  // returns no frame (null); the getters' value between frames
// The pointer variable that holds input A's frame (&frame_target, or the output frame's
// variable while fader 3 runs after the master stage), for modes that exchange a work frame
// into the result. The mixer frame sets it with the getters; &frame_target by default.
extern uint32_t** xfade_result;

// The modes. Each lives in mixer/xfade/mode_<name>.cpp and is reached through its table row.
int xfade_cross_proc(int32_t msg, xfade_ctx* ctx);
int xfade_strobo_proc(int32_t msg, xfade_ctx* ctx);
int xfade_stripe_proc(int32_t msg, xfade_ctx* ctx);
int xfade_fatstripe_proc(int32_t msg, xfade_ctx* ctx);
int xfade_shift1_proc(int32_t msg, xfade_ctx* ctx);
int xfade_shift2_proc(int32_t msg, xfade_ctx* ctx);
int xfade_map_proc(int32_t msg, xfade_ctx* ctx);
int xfade_lumakey_proc(int32_t msg, xfade_ctx* ctx);
int xfade_lumashade_proc(int32_t msg, xfade_ctx* ctx);
int xfade_1hstripe_proc(int32_t msg, xfade_ctx* ctx);
int xfade_1vstripe_proc(int32_t msg, xfade_ctx* ctx);
int xfade_mapalfa_proc(int32_t msg, xfade_ctx* ctx);
int xfade_mapalfarot_proc(int32_t msg, xfade_ctx* ctx);
int xfade_movebox_proc(int32_t msg, xfade_ctx* ctx);
int xfade_hstripes_proc(int32_t msg, xfade_ctx* ctx);
int xfade_vstripes_proc(int32_t msg, xfade_ctx* ctx);
int xfade_flash_proc(int32_t msg, xfade_ctx* ctx);
int xfade_lumacut_proc(int32_t msg, xfade_ctx* ctx);
int xfade_lumacutinv_proc(int32_t msg, xfade_ctx* ctx);
int xfade_add_proc(int32_t msg, xfade_ctx* ctx);
int xfade_addsatur_proc(int32_t msg, xfade_ctx* ctx);
int xfade_dif_proc(int32_t msg, xfade_ctx* ctx);
int xfade_offset_proc(int32_t msg, xfade_ctx* ctx);
int xfade_colorkey_proc(int32_t msg, xfade_ctx* ctx);
int xfade_colorize_proc(int32_t msg, xfade_ctx* ctx);
int xfade_alfa_proc(int32_t msg, xfade_ctx* ctx);

// Shared steps of the modes. At position 0 only input A is fetched, at 255 only input B
// (the getter then leaves B in A's frame); both return 1 when the render ends there.
int xfade_ends_only(int32_t position);
// Fetches A then B, once each; false when either getter gives no frame.
bool xfade_fetch_both(uint32_t** a, const uint32_t** b);
// Fetches input B with `frame_target` (and the result frame's variable, when that is another)
// pointed at scratch frames of the modes, so that a getter which leaves B in the current or
// output frame (its fader at 255) can neither cover input A nor write into a row's buffer.
// Used by the modes that need A whatever the position (alfa, colorkey). Falls back to a plain
// fetch when a scratch frame cannot be had.
const uint32_t* xfade_fetch_b_aside();
// Empties the parameter text on select (modes without a parameter).
void xfade_select_empty(int32_t msg, xfade_ctx* ctx);

// Lookups: the first row whose name equals the text exactly (case-sensitive) / whose key
// equals the character; -1 when none does.
int fader_mode_find(const char* name);
int fader_mode_find_key(uint32_t key);

// Selection (fader 1, 2, 3): leave message to the current mode, select message to the new one,
// then the name and the parameter text it left go into the fader's state and history.
// An unknown name leaves the fader as it was (its current mode has already been told to leave).
void fader_set_mode(const char* name);
void fader2_set_mode(const char* name);
void fader3_set_mode(const char* name);
void fader_set_mode_n(int fader, const char* name);  // fader 1..3

// Input path: hands the current input record to the fader's mode; a changed parameter text is
// stored, recorded as "fader_param" / "fader2_param" / "fader3_param" and put into the
// fader's newest history entry.
void fader1_mode_input();
void fader2_mode_input();
void fader3_mode_input();
void fader_mode_input_n(int fader);  // fader 1..3
// (fader_mode_input(view), declared in mixer/mixer.h, dispatches views 1, 2, 0 here.)

// Selection by key for the fader whose view has the focus: when a row's key equals `key`,
// selects it, records "fader" / "fader2" / "fader3" ("name" or "name,param") and returns 1.
int fader_mode_key(int fader, uint32_t key);
// The played "fader" / "fader2" / "fader3" line of the fader's current mode ("name" or
// "name,param") at the current engine time, so a saved record replays a mode change.
void fader_mode_record(int fader);

// The render message of one fader (the mixer frame's step): finds the row named `mode_name`
// (the fader's mode, or the history entry its sequencer plays), fills the context with the
// position, `param` and the fader's slot, puts the mouse of the fader's render view (1, 2, 6)
// into the input record and sends XFADE_MSG_RENDER. The caller has set xfade_fetch_a/b and put
// faders 2 and 3's settings under the fader-1 names. Returns 0 when no row has that name
// (the fader's mode step is skipped).
int xfade_render(int fader, const char* mode_name, const char* param, int32_t position);

// Puts fader 2's or 3's own settings under the fader-1 names (fader_map_3rd 0) and keeps
// fader 1's; `xfade_settings_restore` writes a changed key level back to the fader's own
// field and puts fader 1's values back. Fader 1 does nothing. Used around the render and input
// messages of faders 2 and 3.
struct xfade_fader1_settings {
  int32_t map, map_3rd, mix, outline, outline_fade, outline_fade_dir, rotate, rotate_pos,
      key_level;
  uint8_t outline_colour[3];
};
void xfade_settings_present(int fader, xfade_fader1_settings* keep);
void xfade_settings_restore(int fader, const xfade_fader1_settings* keep);

// The colour-key mode's state, shared by the three faders: one byte per colour class
// (1 keyed), the pending pick in frame pixels ((-1, -1) none) and pick mode.
constexpr int32_t xfade_colour_classes = 262144;
extern uint8_t xfade_colorkey_set[xfade_colour_classes];
extern int32_t xfade_colorkey_pick[2];
extern int32_t xfade_colorkey_pick_mode;

// Engine flag: while set, the information overlay draws its cursor at the mouse; the
// colour-key pick switches it with pick mode.
extern uint8_t osd_mouse_cursor;

// A source in `row` (0..3) reads mixer input k through input -1 - k (the copy of the frame
// the row step kept, entry 4 + k of mix_input_buffers) and raises its request flag; input 0
// or more copies `other` into `out` when `copy` is set. 1 when out now describes a frame.
int mix_input_frame(int32_t row, int32_t input, image* out, const image* other, int32_t copy);
