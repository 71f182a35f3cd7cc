// Stand-ins for the script, time and timeline events: each logs what it was asked to do.
#include "control/evt_script.h"
#include "core/log.h"

namespace {
void not_yet(const char* what, const rec_event* ev) {
  log_msg("%s not handled yet: %.128s", what, ev && ev->value ? ev->value : "");
}
}  // namespace

void evt_insert(rec_event* ev) { not_yet("insert", ev); }
void evt_insert_plus(rec_event* ev) { not_yet("insert+", ev); }
void evt_insert_rand(rec_event* ev) { not_yet("insert_rand", ev); }
void evt_goto(rec_event* ev) { not_yet("goto", ev); }
void evt_module_position(rec_event* ev) { not_yet("module_position", ev); }
void evt_module_instrument(rec_event* ev) { not_yet("module_instrument", ev); }
void evt_timeline_delete_up(rec_event* ev) { not_yet("timeline_delete_up", ev); }
void evt_cmd(rec_event* ev) { not_yet("cmd", ev); }
void evt_define(rec_event* ev) { not_yet("$define", ev); }
void evt_preset(rec_event* ev) { not_yet("preset", ev); }
