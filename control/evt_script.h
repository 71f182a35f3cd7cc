// Script, time and timeline events of the interpreter.
#pragma once
#include "control/control.h"

void evt_insert(rec_event*);
void evt_insert_plus(rec_event*);
void evt_insert_rand(rec_event*);
void evt_goto(rec_event*);
void evt_module_position(rec_event*);
void evt_module_instrument(rec_event*);
void evt_timeline_delete_up(rec_event*);
void evt_cmd(rec_event*);
void evt_define(rec_event*);
void evt_preset(rec_event*);
