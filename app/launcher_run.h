// The setup launcher: a start without a display token shows the setup screen in a desktop
// window on the main thread, with no engine thread. The pass functions let tests drive the
// loop one pass at a time on the offscreen driver.
#pragma once
#include <cstdint>
#include <string>

extern uint8_t app_setup_running;  // 1 while the launcher runs (no engine: input skips its steps)
extern int32_t app_setup_window;   // the launcher's window id, 0 when none
extern char app_setup_title[96];
// The launcher's GUI screen and the client sizes of SETUP MAIN alone and of a page.
constexpr int32_t app_setup_screen_w = 960, app_setup_screen_h = 640;
constexpr int32_t app_setup_main_h = 296;

// Replaces the process with the relaunched program; returns only on failure (-1, the reason
// in *error). Tests record the arguments instead.
extern int (*app_setup_exec)(const char* path, const char* args, std::string* error);
// The millisecond clock of the loop (tests set their own).
extern uint32_t (*app_setup_clock_ms)();

// Set-up: the store for the screen ("sormandelix.ini", else the new configuration's lines), the
// window, the GUI and the MIDI inputs. 1 ready, 0 no window (a silent exit).
int app_setup_start(uint8_t new_config);
// One pass of the loop; 0 once the loop has ended (eng_state 2).
int app_setup_pass();
// After the loop: carries out a pending relaunch. 1 when the launcher is over, 0 when the
// relaunch failed (logged) and the loop goes on.
int app_setup_after_loop();
// Teardown: inputs closed, window closed, the shell's state as before.
void app_setup_stop();
// The whole launcher road; returns the exit status.
int app_setup_run(uint8_t new_config);
