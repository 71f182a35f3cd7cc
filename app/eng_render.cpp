// The hand-over is the board of core/bands.h: row_bands_open starts a pass, which every
// worker waiting in bands_crew_wait sees once; a worker that starts late still sees the pass it
// was released for, so the first pass cannot be missed, and no pass can be rendered twice.
// Each thread of the pass calls row_bands_help after its rows, and the engine thread's call
// returns once every worker has done its rows and every band posted in the pass is done.
#include "app/eng_render.h"

#include <thread>

#include "app/engine.h"
#include "core/bands.h"
#include "core/clock.h"
#include "core/mem.h"
#include "core/rng.h"
#include "glout/glout.h"
#include "mixer/mix_frame.h"
#include "mixer/mixer.h"
#include "mixer/xfade/fader_map_writes.h"
#include "sources/host/source_host.h"

namespace {
struct render_worker {
  std::thread thread;
  int rows[2] = {0, 0};
  int row_count = 0;
};

render_worker workers[3];
int worker_count = 0;

void render_row(int r) { mix_render_row(r, &mix_row_buffer(r)); }

void worker_main(const render_worker* w, uint32_t seed) {
  eng_fp_setup();
  eng_srand(seed);
  uint64_t seen = 0;
  // Between passes the worker takes the bands of the engine thread's whole-frame loops.
  while (bands_crew_wait(&seen)) {
    for (int i = 0; i < w->row_count; ++i) render_row(w->rows[i]);
    // Bands of the rows still rendering, until every row of the pass is done.
    row_bands_help();
  }
}
}  // namespace

int eng_render_worker_count() { return worker_count; }

void eng_render_start() {
  eng_render_stop();
  if (eng_render_mode == 4) {
    worker_count = 3;
    for (int k = 0; k < 3; ++k) {
      workers[k].rows[0] = k + 1;
      workers[k].row_count = 1;
    }
  } else if (eng_render_mode == 2) {
    worker_count = 1;
    workers[0].rows[0] = 1;
    workers[0].rows[1] = 3;
    workers[0].row_count = 2;
  } else {
    worker_count = 0;
  }
  // The crew is up before its first worker starts: a pass opened meanwhile is seen on its start.
  bands_crew_open(worker_count, bands_spare_cores(worker_count));
  for (int k = 0; k < worker_count; ++k)
    workers[k].thread = std::thread(worker_main, &workers[k], eng_run_seed + static_cast<uint32_t>(k) + 1u);
}

// Fader 1 takes row 0's picture as input A in the current frame: a copy in the frame to mix in.
bool row0_copy_wanted() {
  return frame_target && mix_row_buffer(0) && frame_target != mix_row_buffer(0) && screen_width > 0 &&
         screen_height > 0;
}

// Nothing draws on row 0's picture after its render: no chained pass of its own and no GL pass
// at its point.
bool row0_final() {
  if (src_chained_pass_pending(0)) return false;
  return !(glout_on && glout_state.glout_shader_on && glout_state.mix_point == 4);
}

void eng_render_rows() {
  if (!worker_count) return;
  src_defer_chained_passes(1);
  // Rows on other threads read the fader maps: writes into them wait for the pass's end.
  fader_map_writes_hold(1);
  row_bands_open(worker_count + 1);  // releases the workers
  // Row 0 draws into its own buffer like every row, so it sees its own picture of two frames
  // before rather than the last mix.
  render_row(0);
  if (eng_render_mode == 2) render_row(2);
  // A final picture is copied while the other rows still render, in bands the threads with no
  // row left share; no row reads or writes the frame it goes to.
  const bool copied = row0_copy_wanted() && row0_final();
  if (copied) row_bands_copy_pixels(frame_target, mix_row_buffer(0), screen_width, screen_height);
  row_bands_help();
  src_defer_chained_passes(0);
  // The maps take the writes of the pass before the chained passes and the faders read them.
  fader_map_writes_hold(0);
  // Chained passes in row order, now that no row renders; row 0's before its copy.
  for (int r = 0; r < 4; ++r) src_run_chained_pass(r);
  if (glout_on) glout_pass(4, eng_time_ms, mix_row_buffer(0), 0);
  if (!copied && row0_copy_wanted())
    bands_copy_pixels(frame_target, mix_row_buffer(0), int64_t{screen_width} * screen_height);
}

void eng_render_stop() {
  bands_crew_close();
  for (int k = 0; k < worker_count; ++k)
    if (workers[k].thread.joinable()) workers[k].thread.join();
  worker_count = 0;
}
