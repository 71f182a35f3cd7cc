// The take ("record"): what the run played, in the order it played, saved as a records file
// that plays the run again once. A jump of the clock (a goto, the replay loop, the timeline)
// becomes a "seek" line; what a line makes again when it plays (its inserts, cmd parts,
// launches) is left to that line; the lines a seek replays are written again where they
// replay, so a looped run's take holds each pass and ends where the run ended. The text goes
// to its file as the run goes (past rec_take_flush_bytes) and is finished at the run's end.
#pragma once
#include <cstdint>

struct rec_event;

// A take into `name` under dat/ (numbered, never over a file; the working folder when dat/
// takes nothing). The constants the replay defined come first.
void rec_take_begin(const char* name);
bool rec_take_active();
// Lines the take holds so far.
int64_t rec_take_lines();
// The playback's walk begins at `now` (seeks since the last are written first).
void rec_take_walk(int32_t now);
// A line the playback played (offered to the handlers).
void rec_take_played(const rec_event* e);
// Live input inserted as played (keys, mixer values, MIDI).
void rec_take_recorded(const rec_event* e);
// The rest written with "EOF" and the file named in the log; no take afterwards.
void rec_take_end();
// Text held before it is written (tests lower it).
extern int64_t rec_take_flush_bytes;
// Text that waits for a file that took no more, at most (then lines are left out).
constexpr int64_t rec_take_held_max = int64_t{256} << 20;
