// The per-stage combo state and the table's storage.
#include <cstring>

#include "posteffects/combo/combo.h"

// One element more than the rows that loading and saving fill; combo_count leaves it out.
combo_slot combo_table[combo_rows + 1];
int32_t combo_count = 0;
combo_state pe_combo_state[4];

void pe_combo_state_reset(int32_t stage) {
  if (stage < 0 || stage > 3) return;
  combo_state& c = pe_combo_state[stage];
  std::memset(&c, 0, sizeof c);
  c.time = 1;
  c.step = -1;
  // The cross-fade multiplies this by 10, so 5 gives a length of 50 with half-time switches at 25.
  c.fade_time = 5;
}

// combo_save runs this on its copy, so a row saved during a fade doesn't keep that fade's
// transition marks.
void combo_clear_transitions(pe_settings* b) {
  if (!b) return;
  b->delux_percent = 0;
  b->delux_trashhold = b->delux_dither = b->delux_difference = 0;
  b->delux_flip_hor = b->delux_flip_ver = 0;
  b->delux_mirror_hor = b->delux_mirror_ver = 0;
  b->delux_mirror_hor_cross = b->delux_mirror_ver_cross = 0;
}
