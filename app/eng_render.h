// Render workers: up to three threads that render mixer rows in lock-step with the engine
// thread, once per pass of the frame loop.
#pragma once
#include <cstdint>

// Starts the workers of the current render mode (none in mode 0), each seeded from the run seed.
void eng_render_start();
// One pass of row rendering on the engine thread: swaps the rows' channel buffers, releases the
// workers, renders the engine's own rows and returns once every worker has finished.
void eng_render_rows();
// Ends and joins every worker (in every mode; none renders after this).
void eng_render_stop();
int eng_render_worker_count();
// While the workers are up, whole-frame loops the engine thread starts between passes run in
// fixed bands over them (core/bands.h).
