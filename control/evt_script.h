// Events that work on the record list itself and on time: script and state files inserted as
// events, inline command lists, clock jumps, cutting the rest of the list, constants, preset
// launches by name and the music-module position. Each takes the due event.
#pragma once
#include "control/control.h"

void evt_insert(rec_event*);
void evt_insert_plus(rec_event*);
void evt_insert_rand(rec_event*);
void evt_goto(rec_event*);
// A take's jump of the clock: the clock only, nothing played again or passed over.
void evt_seek(rec_event*);
// The played live lines held for seeks back are let go.
void evt_forget(rec_event*);
// "replay_loop,<start>,<end>": at its end the clock goes back to its start and what played
// between plays again; "replay_loop,off" ends it. Times as a goto takes them (relative ones from
// the line's own time). False, logged, when the text gives no loop.
bool rec_range_loop_set(const rec_event* ev, const char* text);
void evt_replay_loop(rec_event*);
// The earliest time a goto line at `own` seeks to: its target held to the clock's range, or 0
// when it is known only as the line plays (a macro in it, "<realtime>").
int32_t evt_goto_reach(int32_t own, const char* value);
void evt_module_position(rec_event*);
void evt_module_instrument(rec_event*);
void evt_timeline_delete_up(rec_event*);
void evt_cmd(rec_event*);
void evt_define(rec_event*);
void evt_preset(rec_event*);
