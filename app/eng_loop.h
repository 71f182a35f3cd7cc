// The frame loop's parts, for the engine thread and the tests.
#pragma once
#include <cstdint>

// 0 while an engine run has no UI thread (a headless driven run): input and presents skipped.
extern uint8_t eng_ui_attached;

void eng_frame_pass();     // one pass of the loop
void eng_limiter();        // waits out the rest of the frame period
void eng_limiter_reset();
void eng_video_frame();    // writes frame_output to the export file while export is on
void eng_video_finish();   // finalises a file being written (shutdown)
// An export stops, its file closed whole, when its folder has less than this left.
constexpr int64_t eng_export_min_free = int64_t{1} << 30;
// The free-space probe of the export folder (the platform's; tests put in their own).
extern int64_t (*eng_export_free_bytes)(const char* folder);
// The row step of a pass: clears the rows' rendered bytes, exchanges each row's buffers, counts
// the mixer-input requests and, with render workers, renders the rows.
void eng_row_step();
// A pass whose work held the frame for eng_long_frame_ms or more (a stall the audience sees) is
// named in the log with the show time it fell on; the long passes of the next 10 s are counted
// into the next such line, so an overloaded machine does not fill the log. The loop leaves out
// its first pass (start-up) and exports (not watched live).
constexpr uint32_t eng_long_frame_ms = 1000;
constexpr uint32_t eng_long_frame_quiet_ms = 10000;
void eng_long_frame_note(uint32_t began_ms, uint32_t ended_ms, int32_t show_ms);
// A run's start: the next pass is its first, and the next long one is named.
void eng_long_frame_reset();
