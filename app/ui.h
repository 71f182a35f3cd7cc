// The UI thread (the process's main thread): it owns every window and the event pump, turns
// desktop input into the key and window-event queues, runs the window changes the engine
// thread asks for and presents the frames the engine hands over.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

// One queued window message, as the engine's replay reads it.
struct win_event {
  int32_t window;   // platform window id
  uint32_t message;
  uint32_t wparam;
  uint32_t lparam;
};
// One queued key transition.
struct key_event {
  uint8_t down;   // 1 pressed, 0 released
  uint8_t scan;   // low byte of the scan code
  uint8_t flags;  // bit 0 extended key
  uint8_t key;    // virtual-key code
};

constexpr int win_event_max = 1024;
constexpr int key_event_max = 128;
// Both queues and their counts are guarded by app_pump_lock.
extern win_event win_events[win_event_max];
extern int32_t win_event_count;
extern key_event key_events[key_event_max];
extern int32_t key_event_count;
extern std::mutex app_pump_lock;

// Window messages the queue carries.
constexpr uint32_t wm_activate = 0x0006, wm_killfocus = 0x0008, wm_syscommand = 0x0112;
constexpr uint32_t wm_mousemove = 0x0200, wm_lbuttondown = 0x0201, wm_lbuttonup = 0x0202;
constexpr uint32_t wm_rbuttondown = 0x0204, wm_rbuttonup = 0x0205, wm_mbuttondown = 0x0207;
constexpr uint32_t wm_mousewheel = 0x020A, wm_appcommand = 0x0319, wm_dropfiles = 0x0233;
constexpr uint32_t sc_restore = 0xF120, sc_close = 0xF060;

extern std::atomic<uint8_t> app_ui_pumping;
// Window events are queued before eng_ready too (the setup launcher runs no engine).
extern std::atomic<uint8_t> app_ui_events_always;
extern std::atomic<uint8_t> app_background;
extern std::atomic<uint8_t> app_esc_count;
extern std::atomic<int32_t> app_last_key;
extern std::atomic<int32_t> app_last_scan;

// Appends under app_pump_lock; a full queue drops the entry and logs that once per run.
// 1 queued, 0 dropped.
int app_queue_win_event(const win_event& ev);
int app_queue_key_event(const key_event& ev);
// A file dropped on a window: its path waits beside the queue for the event's replay on the
// engine thread. 1 queued, 0 dropped (full queue).
int app_queue_drop_file(const char* path);
// The path of the oldest queued drop (engine thread, replaying wm_dropfiles); 0 when none.
int app_take_drop_path(std::string* out);
// Empties the window-event queue and the dropped paths that wait beside it.
void app_win_events_clear();
// Takes every queued entry at once (under the lock) and empties the queue.
int app_take_win_events(win_event* out, int max);
int app_take_key_events(key_event* out, int max);
// Test helper: forget that a drop was already logged.
void app_queue_reset_drop_logs();

// The key hook: queues one key transition and applies ESC, Print Screen and the last-key
// record at once.
void app_keyboard_hook(uint8_t down, uint8_t vk, uint8_t scan, uint8_t flags);

// Starts video on the calling thread (idempotent). With no display it logs
// "> display < none - offscreen video" and the engine goes on. 1 ready, 0 failed.
int app_video_init();
// One pass of the UI: event pump into the queues, pending window commands, newest frames.
void app_ui_pump_once();
// The UI thread's body: starts the engine thread, pumps until the quit, waits for the engine
// thread's shutdown and joins it, then closes every window.
void app_ui_thread_main();

// Runs fn on the UI thread and waits for it; on the UI thread itself it runs at once.
// 1 run, 0 when the UI thread did not take it in time.
int app_ui_call(const std::function<void()>& fn);

// Frame hand-over per window (triple buffered, no copies): the engine fills the back buffer,
// flips it to ready, the UI takes the newest ready buffer and presents it.
int app_ui_window_open(const char* title, int display, int w, int h, int fullscreen, int tex_w,
                       int tex_h);   // window id or 0; any thread
void app_ui_window_close(int window);  // any thread
// New client size and picture size w x h, centred (any thread). 1 done.
int app_ui_window_resize(int window, int w, int h);
uint32_t* app_ui_frame_back(int window, int32_t* w, int32_t* h);  // engine side
void app_ui_frame_flip(int window);                                // engine side
// Reads the window's client area (any thread). 1 done.
int app_ui_window_read(int window, uint32_t* out, int w, int h);
