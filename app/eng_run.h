// Driving an engine run from code (tests, tools): start it headless or with displays, run a
// number of frames, read frame_output and the log, shut it down in order. While frames are
// not requested the engine thread is parked between passes, so the caller may read the
// engine's state after eng_run_frames returns.
#pragma once
#include <atomic>
#include <cstdint>

struct eng_run_options {
  const char* tokens = "fs";   // display tokens, as on the command line
  int displays = 0;            // 1: the UI side runs too (displays, windows, input queues)
  void (*idle)() = nullptr;    // called on the caller's thread while it waits (the UI pump)
  int drop_frame_pool = 0;     // start-up loses its frame pool (to test that path)
  int quit_after_step = 0;     // a quit arrives once start-up step n is done (0: none)
  // 1: the built-in configuration's show plays (its replay script, timeline cues and music).
  // Driven runs leave it out by default, so a run that tests one thing is not overlaid by the
  // show; a "replay" or "timeline" that names another file plays either way.
  int builtin_show = 0;
  // Called on the engine thread every frame right after the sound analysis, with
  // sound_spectrum (count bins) and the frames this run has passed before this one, so a test
  // shows its sources a spectrum of its own. Null: the analysis stands.
  void (*spectrum)(float* bins, int32_t count, int64_t frame) = nullptr;
  // 1: a light start for a test of one thing: the built-in "source_" lines are left out (the
  // sources the ini names still load) and the timeline starts without the 2-second pause.
  // Tests of the built-in configuration keep the full start.
  int light = 0;
  // 1: with "timeline_play" the 2-second pause and the second start run as in a real start.
  // Driven runs leave them out by default: their tests name "timeline_play" to start at once.
  int play_pause = 0;
};

// Applies the tokens, fills the configuration ("sormandelix.ini" of the working folder
// first), sets the output size and starts the engine thread; returns once the frame loop is
// about to run (1) or start-up ended in shutdown (0).
int eng_run_start(const eng_run_options& opt);
// Runs n passes of the frame loop; returns how many ran (fewer when the engine quit).
int eng_run_frames(int n);
// Asks for the quit, waits for the ordered shutdown, joins the engine thread and releases
// the run's buffers. Safe to call when nothing runs.
void eng_shutdown();

// Engine-thread side of a driven run.
bool eng_run_driven();
bool eng_run_drop_frame_pool();
// Called after start-up step n: asks for the quit when the driven run's options say so.
void eng_run_startup_step(int n);
void eng_run_ready();
// True while a driven run with the light start runs.
bool eng_run_light();
// True while a driven run leaves out the start-up pause that follows "timeline_play".
bool eng_run_no_play_pause();
// The options' spectrum hook, after snd_spectrum_update (nothing outside a driven run).
void eng_run_spectrum_fill();
bool eng_run_wait_pass();   // false when the run should end instead
// Test seam where a quit meets the engine thread's wait for the next pass (null in normal
// runs): a test that yields there widens the windows in which a quit stored outside the run's
// lock is a wake-up the engine thread never sees.
enum class eng_run_seam_at {
  loop_tested,  // engine thread: the frame loop found no quit, before it waits for a pass
  pass_tested,  // engine thread, under the run's lock: no pass nor quit, before it sleeps
  quit_asked,   // eng_shutdown: the quit asked for and the lock let go, before the wake-up
};
extern std::atomic<void (*)(eng_run_seam_at)> eng_run_seam;
void eng_run_seam_pass(eng_run_seam_at at);
void eng_run_pass_done();
void eng_run_finished();
