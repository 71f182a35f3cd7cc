// Control and automation as the engine shell sees it: the run start and end, the record list,
// triggers, the MIDI and Launchpad hooks and OSC. The least versions: the record list and
// triggers work; MIDI, Launchpad and OSC have no device behind them yet.
#pragma once
#include <cstdint>

#include "control/midi_mapper.h"
#include "core/clock.h"
#include "core/time_text.h"
#include "control/lp_grid.h"

// Who made an event that its line makes again when it plays again (insert, cmd, trigger, launch):
// shared by the line and what it made, counted, so a product knows when its line has played
// since and it was made anew.
struct rec_maker {
  uint32_t plays;  // plays of the line since it first made something
  uint32_t refs;   // the line itself (while in the list), its products, triggers, launches
};
rec_maker* rec_maker_hold(rec_maker* m);  // one more holder; null stays null
void rec_maker_drop(rec_maker* m);        // one holder fewer; the last frees it

// One event of the time-ordered record list.
struct rec_event {
  int32_t time;        // ms
  char* name;
  char* value;         // null when the event has no value
  // Its own flag: whether it played, as of `pass`. A seek after that decides instead (see
  // rec_is_played, the one reader of what played).
  uint8_t played;
  uint8_t origin;      // rec_origin: where the line came from; lines it inserts inherit it
  uint8_t loaded;      // a line of the loaded replay: kept once played, so a seek back replays it
  uint8_t jump;        // rec_jump_kind of its name (known once, so the walk reads no name)
  rec_event* prev;
  rec_event* next;
  // Marks that bound what one line makes within a frame (all zero for a line of its own):
  uint8_t depth;         // inserts nested within the walk it plays in
  uint32_t hold_walk;    // a trigger's event: not played in this walk (0: none)
  int32_t expand_spent;  // of its line's rec_expand_max, what is spent or given to others
  uint32_t family;       // the line whose macros made it (0: none yet)
  // What a seek back replays of it. A line that plays again makes its inserts, cmd parts and
  // trigger events again, so those are `remade` by the line at time `maker`: once that line has
  // played again they are dead (made_by), and once played they are freed unless a seek can land
  // between their maker and them. Everything else (live input, the replay's lines and what their
  // macros made once for good) is made once and replays.
  uint8_t remade;
  uint8_t kept;    // counted in rec_list.kept: a played event held for seeks back
  int32_t maker;   // rec_maker_outside: made again by something outside the list (the timeline)
  uint32_t run;    // the stretch of the list in time order it lies in (see rec_list_t)
  uint32_t pass;   // rec_list.pass when `played` was written
  uint32_t arrived;      // the first walk that could play it: the one under way, or the next
  uint8_t dead;          // never plays again: made anew by its line, or let go ("forget")
  uint8_t late;          // waits in the late queue (unplayed, placed before the playback)
  uint8_t behind;        // placed behind the sweep's mark unplayed: settled once it plays
  rec_maker* made_by;    // the line that makes it again (null: made once)
  uint32_t made_at;      // made_by->plays when it was made
  uint32_t made_slot;    // its place among made_by's products (freed once made anew)
  rec_maker* own;        // its record as a maker, once it made something
  // A line from outside (live input and what it makes, launches): held in arrival order, so the
  // bound on what the list holds of them lets the oldest go first.
  uint8_t held;          // in that order (counted in rec_list.live)
  uint8_t at_jump;       // a live line moved to a loop's jump: it waits to play again there
  uint32_t held_seq;     // its place in it
  rec_event* held_prev;
  rec_event* held_next;
};
// Names that move the clock or arm the replay loop, as rec_event::jump gives them.
enum rec_jump_kind : uint8_t { rec_jump_none = 0, rec_jump_goto, rec_jump_seek, rec_jump_loop };
// The maker of what the timeline posts: it posts its cues again itself.
constexpr int32_t rec_maker_outside = INT32_MAX;
enum rec_origin : uint8_t {
  rec_origin_live = 0,
  rec_origin_file,
  rec_origin_timeline,
  rec_origin_launcher,
  rec_origin_osc,
  rec_origin_midi,
};
// The list: a static first event and the empty spare event at its tail (tail == &head: empty).
// `ordered`: the events are in time order (a loaded file may not be), so the playback may stop
// at the first later one. `cuts` counts removals, so a walk knows its node may be gone.
// A list loaded out of time order is a chain of runs, each in time order; `runs` is the last
// run's number (0 in a list in order). Events inserted later join the run of their place. A
// take's "seek" line that ends a run ends a pass: the runs after it wait until it has played.
// The runs between two such lines play together (a script written out of time order) and are
// one pass; a seek acts on the pass the clock is in, never on the passes before or after it.
// Each run has its own marks (rec_run_marks): where the playback goes on in it, and what the
// sweep of played events has looked at.
// A seek does not touch the events it passes: it notes itself for its pass (a seek back plays
// everything from its target again, a forward jump counts everything before its target as
// played) and the playback reads each event's state through the latest seek over its pass and
// time (rec_is_played), so a seek costs the same whatever the list holds.
struct rec_list_t {
  rec_event head;
  rec_event* tail;
  uint8_t ordered;
  uint32_t cuts;
  int32_t count;  // events in the list
  uint32_t runs;
  int32_t seek_floor;   // the earliest target a non-live goto of the list seeks to (INT32_MAX: none)
  int32_t kept;         // played events held for seeks back (not the replay's own lines)
  uint32_t jumps;       // seeks and list replacements: where the playback stands changed
  uint32_t pass;        // seeks so far: an event whose flag is older reads the latest seek
  int32_t lost_top;     // the latest time of a freed event a seek back would have replayed
  int32_t live;         // lines from outside held (rec_event::held), whatever their state
};
// The marks of a run: `hint`, the playback goes on there (every event of the run before it has
// played, except those in the late queue); `swept`, the events before it were looked at by
// rec_free_played; `aged`, before it none is kept for a live seek only (aged <= swept; a seek
// back may take the hint before swept: the sweep waits until the playback has passed it
// again). Each is an event of the run, or what follows the run when the mark has passed all of
// it (the first event of a later run, or the spare).
struct rec_run_marks {
  const rec_event* hint;
  const rec_event* swept;
  const rec_event* aged;
};
rec_run_marks rec_marks_of(uint32_t run);
extern rec_list_t rec_list;
// Events the list holds at most, so a flood cannot take all memory; past it an event is
// refused, with a log line for each burst of refusals, but for a line from outside, which lets
// the oldest held line from outside go instead. Played events are freed as the run goes on
// (rec_free_played), so what the list holds is what waits to play, the replay's own lines and
// what a seek can reach. Tests lower it.
constexpr int32_t rec_list_max_default = 4 * 1024 * 1024;
extern int32_t rec_list_max;
// The newest played events behind the playback that stay for the displays (the overlay shows
// 32 record lines).
constexpr int rec_keep_recent = 32;
// What a seek back can reach, so played events before it are freed: back to the earliest target
// of the goto lines a script, state or launch put in the list (known as they come in; one whose
// target is a macro or "<realtime>" counts as 0), to the range loop's start while it is on, and
// a minute of engine time for seeks sent live (typed, OSC, MIDI). The replay's own lines are
// always kept. A seek back past what is held says so once in the log.
// The lines from outside the list holds, whatever their state (played and kept for seeks back,
// sent back by a seek and waiting for the clock, stamped ahead), are at most rec_seek_keep_max:
// past it the oldest go, with a log line for each burst, and new input still comes in.
constexpr int32_t rec_seek_window_ms = 60000;
constexpr int32_t rec_seek_keep_max_default = 1 << 20;
extern int32_t rec_seek_keep_max;  // tests lower it
// On at start; the first allocation failure of an insertion turns it off for good.
extern uint8_t rec_recording_on;
// Origin given to events inserted outside a playback walk.
extern uint8_t rec_insert_origin;
// The other marks an inserted event takes (the walk sets them from the event that plays, so
// what a handler inserts inherits them; insert, macros and triggers change them).
struct rec_insert_marks_t {
  uint8_t depth;
  uint8_t held;  // 1: a trigger inserts it: it waits past the walk in progress
  int32_t expand_spent;
  uint32_t family;
  uint8_t remade;  // 1: the line at `maker` makes it again (see rec_event)
  int32_t maker;
  rec_maker* made_by;       // that line's maker record (a trigger's or a launch's)
  rec_event* maker_event;   // else the line that plays now (its record is made when needed)
};
// The maker record of what is inserted now: marks.made_by, or that of marks.maker_event.
rec_maker* rec_insert_maker();
extern rec_insert_marks_t rec_insert_marks;
// Everything one line expands to, its macros' runs and their products' runs together.
constexpr int32_t rec_expand_max = 20480;
// Inserts nested within one walk: an insert at this depth is refused.
constexpr int rec_insert_depth_max = 16;
// Events one walk plays at most: the rest play in the next frame. A show never meets it: the
// built-in show's busiest frame plays 15 events (at 5 frames a second), a whole saved state
// some 1,230 lines at once.
constexpr int32_t rec_walk_budget = 4096;
// The walk in progress (or the last one) and what it played: rec_play_due counts them (a seek
// costs what an event does).
extern uint32_t rec_walk_serial;
extern int32_t rec_walk_played;
extern uint8_t rec_walk_active;
extern int32_t rec_walk_now;
// A refusal that may repeat in every walk logs once while it repeats: true when it was not
// met in this walk or the one before. `s` keeps the walk it was last met in.
struct rec_walk_log_t {
  uint8_t seen;
  uint32_t walk;
};
bool rec_walk_log_due(rec_walk_log_t* s);
// Test hook: the next n allocations of the record list fail.
extern int32_t rec_fail_allocs;

struct rec_range_loop_t {
  uint8_t active;
  uint8_t on;
  int32_t start;
  int32_t end;
};
extern rec_range_loop_t rec_range_loop;
extern uint8_t rec_recording_off;  // "norecord"

// Output folders and export settings fixed by the run start.
extern char rec_snap_dir[256];
extern char rec_state_dir[256];
extern char rec_avi_dir[256];
struct export_settings_t {
  uint8_t export_mode, no_split, pal, wide;
  int32_t pal_offset;
  int32_t x, y, width, height, pixel_offset;
  char drive;
};
extern export_settings_t export_settings;

// Run start: seed, frame pool, replay with its start and restart times, folders, export
// settings, clocks. Run end: the record list saved to "record", the launcher released.
// The hooks by which the floors below reach control (the mixer's line recorder): the shell
// installs them at start-up and clears them at shutdown.
void control_hooks_install();
void control_hooks_clear();

void rec_startup();
void rec_shutdown();
// The export settings the configuration gives for a frame of that size.
export_settings_t export_settings_from_config(int32_t width, int32_t height);
// Loads the replay file and sets the clock to its "start" event, or to "restart_time".
void replay_start(const char* file);

// The record list.
void rec_insert(int32_t time, const char* name, const char* value, uint8_t played);
// The same, giving the event inserted (null when refused); valid until the list changes.
rec_event* rec_insert_event(int32_t time, const char* name, const char* value, uint8_t played);
void rec_clear();
void rec_cut_after(int32_t time);
int32_t rec_find_time(const char* name);
// Every event not later than `time` counts as played.
void rec_set_played_until(int32_t time);
// Every event from `time` on plays again, except a goto sent live (it seeks once), what its own
// line makes anew and what the timeline posts again. Logs once when the list no longer holds all
// it would replay.
void rec_unmark_from(int32_t time);
// The seeks of a frame at time `now` (a goto, the replay loop): as above, but live lines keep
// to the frame. Back: a live line stamped at `now` or later is not played again by the seek.
// Forward: a live line due at `now` still plays in the frame. Back, the rest plays again up to
// where the clock jumps from (`now`, or eng_time_ms when later): what lies after it and played
// did so before the timeline's start or loop sent the clock back (no seek of the list), and stays
// played, so a later seek back never replays the show by halves.
// A loop's seek back (the replay loop, whose pass ends at `pass_end`; a goto of the list, whose
// pass ends at its own time) moves the live lines of its frame (stamped from the pass's end to
// `now`) to just before the pass's end: the clock never reaches their stamps again, and so they
// play again in the jump's frame of every later pass. A goto sent live ends no pass.
void rec_seek_back(int32_t time, int32_t now, int32_t pass_end = INT32_MIN);
void rec_seek_forward(int32_t time, int32_t now);
// Whether an event has played, all seeks counted.
bool rec_is_played(const rec_event* e);
// Sets or clears an event's played flag as of now.
void rec_event_set_played(rec_event* e, uint8_t played);
// Whether lines of that origin still wait to play (the last of them to play has not).
bool rec_origin_waiting(uint8_t origin);
// The last event in list order not later than `now` (a list in order; else the last event), or
// null: the displays show the lines before it.
const rec_event* rec_last_due(int32_t now);
// "forget": the played lines from outside held for seeks back are let go, so no seek replays
// them (what a loop would otherwise replay every pass), and are freed over the next frames;
// then the memory they took goes back to the system. Lines stamped ahead that wait to play stay.
// Once a frame.
void rec_forget_live();
// Live input: typed or recorded by the engine, OSC and MIDI.
inline bool rec_origin_is_live(uint8_t origin) {
  return origin == rec_origin_live || origin == rec_origin_osc || origin == rec_origin_midi;
}
void rec_drop_played();
// Frees the played events that nothing can play again: not the replay's own lines, not the
// newest rec_keep_recent behind the playback, not what a seek can reach (rec_seek_window_ms) of
// what was made once. Once a frame, after the playback, with the engine time; it goes on from
// where it stopped, so a frame costs what was played since the last.
void rec_free_played(int32_t now);
// A take's pass that has ended (its seek line played) goes a share a frame, so the frame a pass
// starts in costs what any does: at most this many of its events are freed in one. Tests lower it.
constexpr int32_t rec_closed_free_max_default = 16384;
extern int32_t rec_closed_free_max;
// Appends an event at the end whatever its time (the loader's road: no switches apply).
rec_event* rec_append(int32_t time, const char* name, const char* value, uint8_t played);

// Playback: every due unplayed event once, through `special` (non-zero: consumed) or, its
// first macro expanded, `apply`. The late queue plays first. A take's "seek" line ends the walk
// when it plays, and the lines after it wait for it. The jumps of the frame come first: once
// `now` has reached the replay loop's end, nothing stamped at or after the end plays, nor,
// after a line that jumps, anything stamped at or after its time; but for what arrived for
// this walk (not loaded: live lines, what the frame's lines and triggers made).
using rec_special_fn = int (*)(rec_event* ev);
using rec_apply_fn = void (*)(rec_event* ev);
void rec_play_due(int32_t now, rec_special_fn special, rec_apply_fn apply);
// Expands the first brace macro of the event's value in place; may insert a run of events.
void rec_expand_event(rec_event* ev);

// Time stamps HH:MM:SS.mmm, records files.
constexpr int rec_line_max = 1023;  // characters of one event line, read or written
int rec_load_file(const char* name);
// The loader's body on a text in memory (the file's bytes); 1.
int rec_load_text(const char* text, int32_t size);
void rec_save_file(const char* name);

// Set variables: at most 512, names compared exactly.
constexpr int script_vars_max = 512;
void script_set_var(const char* name, const char* value);
const char* script_get_var(const char* name);  // null when unset
void script_vars_clear();

// Triggers: a list with a static first node and a spare node at its tail.
struct trigger_entry {
  int32_t time;
  int32_t type;        // 0 time .. 7 joy_analog
  char* data;          // condition, event name, event value
  uint8_t fired;
  uint8_t origin;      // of the line that made it: its event is inserted with this origin
  rec_maker* maker;    // that line, when it makes the trigger again as it plays again
  trigger_entry* prev;
  trigger_entry* next;
};
extern trigger_entry trig_first;
extern trigger_entry* trig_tail;
extern const char* const trigger_type_words[8];
void trigger_add(int32_t time, const char* type_word, const char* data);
void trigger_remove(int32_t time, const char* type_word, const char* data);
int trigger_remove_entry(trigger_entry* t);
using trig_check_fn = uint8_t (*)(trigger_entry* t);
void trig_fire(uint8_t type, trig_check_fn check);
// The one check every caller passes: inserts the trigger's event when its condition holds.
uint8_t trig_test(trigger_entry* t);
void trig_free_all();

// What the trigger check reads besides the engine time and the key of `app_input`.
struct module_instrument_slot {
  int32_t on, volume, note;
  uint8_t hit;
};
constexpr int module_instruments = 256;
struct module_state_t {
  int32_t position, row;
  module_instrument_slot instruments[module_instruments];
};
extern module_state_t module_state;
// The input record's joystick button states: 0 unchanged, 1 went down, 2 went up.
extern int32_t (&joy_button_state)[32];
// Reads the first joystick: the stick moves cross_fade (Y) and cross_fade2 (X) at a rate, the
// buttons that changed fire the joystick triggers. Once a frame, before the time triggers.
void joy_poll();

// The handlers the frame update passes to the playback.
int evt_special(rec_event* ev);
void evt_apply_entry(rec_event* ev);

// Other names for the same operations.
inline void rec_skip_until(int32_t time) { rec_set_played_until(time); }
inline void rec_delete_after(int32_t time) { rec_cut_after(time); }
inline int rec_load(const char* name) { return rec_load_file(name); }
inline void rec_save(const char* name) { rec_save_file(name); }
inline void trig_add(int32_t time, const char* type_word, const char* data) {
  trigger_add(time, type_word, data);
}
inline void trig_remove(int32_t time, const char* type_word, const char* data) {
  trigger_remove(time, type_word, data);
}
inline constexpr trig_check_fn trig_check = trig_test;

// Input and devices.
// The mixer row 0..3 named by its word ("down", "up", "right", "master") or short word
// ("s1", "s2", "s3", "mst"); -1 when none.
int32_t row_by_word(const char* text);
void evt_key_down();
void evt_key_up();
void evt_record_mixer_changes();
void osc_close();
// A state file dropped on a window (engine thread): its text becomes the launcher's pending
// launch; anything but ".crs" is ignored.
void state_preset_drop(const char* path);
