// The hooks by which the floors below reach control.
#include "control/control.h"

#include "mixer/mixer.h"

namespace {
void record_played(int32_t time_ms, const char* name, const char* value) { rec_insert(time_ms, name, value, 1); }
}  // namespace

void control_hooks_install() { mix_record_hook = record_played; }

void control_hooks_clear() { mix_record_hook = nullptr; }
