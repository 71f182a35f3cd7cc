// The take ("record"): what the run played, in the order it played, saved as a records file
// that plays the run again once. A jump of the clock (a goto, the replay loop, the timeline)
// becomes a "seek" line, the one thing that moves the clock when the take plays: what made the
// jump or armed a loop (a goto, a "replay_loop" line, a line whose cmd parts, insert or launch
// held a goto) is kept as a note ("# ..."), and the lines such a line made are written as they
// played. What other lines make again when they play (their inserts, cmd parts, launches) is
// left to them. The lines a seek replays are written again where they replay, so a looped
// run's take holds each pass; the take starts with its heading line (rec_take_heading), then
// ends a replay loop ("replay_loop,off", at 0), and ends with an "end" line where the run ended. The
// timeline's start and loop are seek lines too, each after a note saying so ("# <time> the
// timeline loops"), by which the timeline's music follows them when the take is replayed. The
// text goes to its file as the run goes (past rec_take_flush_bytes) and is finished at the run's
// end.
#pragma once
#include <cstdint>

struct rec_event;

// A take's first line, a comment: a replay whose first line it is is a take.
inline constexpr char rec_take_heading[] = "# sormandelix take";
// The note before a seek line the timeline made: "# <time>" and one of these.
inline constexpr char rec_take_timeline_loops[] = " the timeline loops";
inline constexpr char rec_take_timeline_starts[] = " the timeline starts again";

// A take into `name` under dat/ (numbered, never over a file; the working folder when dat/
// takes nothing). The constants the replay defined come first.
void rec_take_begin(const char* name);
bool rec_take_active();
// Lines the take holds so far.
int64_t rec_take_lines();
// The playback's walk begins at `now`: seeks since the last are written first, and a replay
// read in pieces reads its next piece when the playback nears it.
void rec_take_walk(int32_t now);
// A line a playing line made (a cmd part, an inserted file's line), as it goes into the list.
void rec_take_made(const rec_event* e);
// A line the playback played (offered to the handlers).
void rec_take_played(const rec_event* e);
// Live input inserted as played (keys, mixer values, MIDI).
void rec_take_recorded(const rec_event* e);
// The rest written with "EOF" and the file named in the log; no take afterwards. A replay
// read in pieces is closed and no longer counts as a take (the run ends, or the list goes).
void rec_take_end();
// The timeline moved the clock (its start, `loop` its loop): the seek line this seek becomes
// gets the note that the timeline made it.
void rec_take_timeline_seek(bool loop);
// Text held before it is written (tests lower it).
extern int64_t rec_take_flush_bytes;
// Text that waits for a file that took no more, at most (then lines are left out).
constexpr int64_t rec_take_held_max = int64_t{256} << 20;

// A replay file larger than rec_whole_max bytes that holds no goto or replay_loop line (a take:
// an all-night loop's grows far past what the list may hold at once) is read in pieces of
// rec_piece_lines lines as the playback nears them; its lines are freed once played, as any
// line made once. Any other file that large is refused. Tests lower these, and the bytes one
// read of the file takes.
extern int64_t rec_whole_max;
extern int32_t rec_piece_lines;
// Lines of a piece read in one frame at most while the playback has lines to play (a piece is
// read over frames; one the playback waits for is read at once).
extern int32_t rec_piece_frame_lines;
extern int64_t rec_piece_read_step;
// The next piece, when the playback has passed most of the last (from rec_take_walk).
void rec_piece_feed();
// A line that played: where the playback stands in the file's lines.
void rec_piece_played(const rec_event* e);
// A seek over the runs first..last (a live goto, the take's own seek line, the loop): forward,
// what a later piece brings of the run being read before `target` is passed over, as the list's
// own lines were; back to `target`, what it brings from there on plays again.
void rec_piece_seek(uint32_t first_run, uint32_t last_run, int32_t target, bool forward);
// Whether a replay is being read in pieces.
bool rec_piece_active();
void rec_piece_close();

// Whether the replay loaded is a take (its first line is rec_take_heading), from its load until
// a load of another or the end of the replay (rec_take_end, the timeline's stop emptying the
// list). The timeline then posts no cues and makes no jumps of its own: the take holds them.
// A take ends the run once its last line (or an "end" line) has played or a jump passed it,
// as an "end" line would: one cut short does not play on for ever.
bool rec_replay_is_take();
void rec_replay_take_end();
// The clock_seek_count of the last seek line of a take replayed that the timeline's start or
// loop made in the run (0: none yet), and its target: the timeline's music follows it.
uint32_t rec_replay_timeline_seek(int32_t* target);
