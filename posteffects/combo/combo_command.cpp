// The "combo" commands of a stage: select, apply and the automatic change's options.
#include <cstring>

#include "core/log.h"
#include "core/rng.h"
#include "core/str.h"
#include "posteffects/combo/combo.h"
#include "sources/host/source_host.h"

namespace {
// The default row fails this test, because the loader gives it settings but never sets its used
// flag; that is why "def" in apply skips the check.
bool usable(int32_t row) { return combo_table[row].used && combo_table[row].settings; }

// A row number of an event line: any row of the table (its numbers past the end clamp).
int32_t row_number(const char* value) { return str_atoi_clamped(value, 0, combo_rows - 1); }

void log_empty(int32_t stage, const char* what, int32_t row) {
  log_msg("combo > %s row %d of stage %d: the row is empty", what, row, stage);
}

// A random used (and for rnd_sel selected) row, at most 100 draws; -1 when none was hit.
int32_t random_row(const combo_state& cs, bool need_selected) {
  // The cap on draws keeps a table with no matching row from looping forever. The price is that a
  // sparsely filled table can miss a row that does match.
  for (int draw = 0; draw < 100; ++draw) {
    const int32_t r = eng_rand() % combo_rows;
    if (usable(r) && (!need_selected || cs.selected[r])) return r;
  }
  return -1;
}

void apply(int32_t stage, const char* value) {
  const combo_state& cs = pe_combo_state[stage];
  int32_t row = -1;
  if (!value[0]) return;
  if (!std::strcmp(value, "rnd")) row = random_row(cs, false);
  else if (!std::strcmp(value, "rnd_sel")) row = random_row(cs, true);
  else if (!std::strcmp(value, "def")) row = combo_def_row;
  else {
    row = row_number(value);
    if (!usable(row)) {
      log_empty(stage, "apply", row);
      row = -1;
    }
  }
  // A random miss and an empty numbered row both arrive here as -1 and change nothing; only the
  // numbered one has been logged.
  if (row >= 0) combo_apply(stage, row);
}
}  // namespace

void combo_command(source_ctx* ctx) {
  if (!ctx || !ctx->line || ctx->row > 3) return;
  const int32_t stage = ctx->row;
  combo_state& cs = pe_combo_state[stage];
  char cmd[64], value[64], second[64];
  // Case is kept and the comparisons below are exact, so command words match only in lower case.
  str_field_keep_case(ctx->line, 0, cmd, sizeof cmd);
  str_field_keep_case(ctx->line, 1, value, sizeof value);
  str_field_keep_case(ctx->line, 2, second, sizeof second);
  if (!std::strcmp(cmd, "select")) {
    const uint8_t on = static_cast<uint8_t>(str_parse_onoff(second));
    if (!std::strcmp(value, "all")) {
      // "all" passes over unused rows silently, while a single empty row is logged below.
      for (int32_t r = 0; r < combo_rows; ++r)
        if (combo_table[r].used) cs.selected[r] = on;
    } else {
      const int32_t r = row_number(value);
      if (combo_table[r].used) cs.selected[r] = on;
      else log_empty(stage, "select", r);
    }
  } else if (!std::strcmp(cmd, "apply")) {
    apply(stage, value);
  } else if (!std::strcmp(cmd, "autochange")) {
    cs.autochange = static_cast<uint8_t>(str_parse_onoff(value));
  } else if (!std::strcmp(cmd, "autochange_time")) {
    // Clamped to 1..255, so "0" is stored as 1 and "300" as 255.
    cs.time = str_atoi_clamped(value, 1, 255);
  } else if (!std::strcmp(cmd, "autochange_mode")) {
    static const char* const modes[] = {"upward", "downward", "pingpong", "rand"};
    // The stored mode is the word's index, so "pingpong" gives 2; an unknown word leaves the
    // current mode as it was.
    for (int32_t m = 0; m < 4; ++m)
      if (!std::strcmp(value, modes[m])) cs.mode = m;
  } else if (!std::strcmp(cmd, "autochange_fade")) {
    cs.fade = static_cast<uint8_t>(str_parse_onoff(value));
  } else if (!std::strcmp(cmd, "autochange_fade_delux")) {
    cs.fade_delux = static_cast<uint8_t>(str_parse_onoff(value));
  }
}
