// The take ("record"): what the run played, in the order it played, saved as a records file
// that plays the run again once. A jump of the clock (a goto, the replay loop, the timeline)
// becomes a "seek" line, the one thing that moves the clock when the take plays: what made the
// jump or armed a loop (a goto, a "replay_loop" line, a line whose cmd parts, insert or launch
// held a goto) is kept as a note ("# ..."), and the lines such a line made are written as they
// played. What other lines make again when they play (their inserts, cmd parts, launches) is
// left to them. The lines a seek replays are written again where they replay, so a looped
// run's take holds each pass; the take starts by ending a replay loop ("replay_loop,off") and
// ends with an "end" line where the run ended. The text goes to its file as the run goes (past
// rec_take_flush_bytes) and is finished at the run's end.
#pragma once
#include <cstdint>

struct rec_event;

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
// read in pieces is closed (the run ends).
void rec_take_end();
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
extern int64_t rec_piece_read_step;
// The next piece, when the playback has passed most of the last (from rec_take_walk).
void rec_piece_feed();
// A line that played: where the playback stands in the file's lines.
void rec_piece_played(const rec_event* e);
// Whether a replay is being read in pieces.
bool rec_piece_active();
void rec_piece_close();
