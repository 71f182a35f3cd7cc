// Displays, windows, presenting, events and keys, as the engine sees them.
// The back-end is SDL2; it wants video, windows and the event pump on one thread (the main
// thread), so every call here except plat_has_display, the key table and the injectors
// belongs to the thread that called plat_video_init.
#pragma once
#include <atomic>
#include <cstdint>

// 1 when a desktop is reachable (DISPLAY or WAYLAND_DISPLAY set and no offscreen driver asked).
int plat_has_display();

// Starts video and events; with no display it takes the offscreen video driver and the dummy
// audio driver (unless another audio driver was asked for). 1 done or already done, 0 failed.
int plat_video_init();
void plat_video_quit();
int plat_video_ready();
int plat_video_headless();      // 1 on the offscreen driver
int plat_video_on_main_thread();  // the caller is the thread that started video
const char* plat_video_driver();

int plat_display_count();
// Desktop rectangle of display `index`; 1 done, 0 for an index that names no display.
int plat_display_bounds(int index, int32_t* x, int32_t* y, int32_t* w, int32_t* h);

// Windows are small ids 1..plat_max_windows; 0 is none.
constexpr int plat_max_windows = 4;
// A window of w x h client pixels showing a picture of tex_w x tex_h (stretched when the sizes
// differ). display -1 centres on the primary desktop; fullscreen covers the whole display.
int plat_window_open(const char* title, int display, int w, int h, int fullscreen, int tex_w,
                     int tex_h);
void plat_window_close(int id);
int plat_window_valid(int id);
// Uploads w x h pixels (B, G, R, x in memory, rows pitch bytes apart) and presents them.
int plat_window_present(int id, const uint32_t* pixels, int w, int h, int pitch);
// Reads the client area back as B, G, R, x pixels (w x h must be its size). 1 done.
int plat_window_read(int id, uint32_t* out, int w, int h);
int plat_window_client_size(int id, int32_t* w, int32_t* h);
int plat_window_position(int id, int32_t* x, int32_t* y);
void plat_window_set_title(int id, const char* text);
// New client size w x h (and a picture of the same size), centred on the primary desktop.
// 1 done.
int plat_window_resize(int id, int w, int h);
void plat_window_raise(int id);
void plat_window_set_topmost(int id, int on);

enum plat_event_kind {
  plat_ev_none = 0,
  plat_ev_quit,          // the desktop asks the program to end
  plat_ev_close,         // the close box of a window
  plat_ev_key,
  plat_ev_mouse_move,
  plat_ev_mouse_button,
  plat_ev_wheel,
  plat_ev_focus_gained,
  plat_ev_focus_lost,
  plat_ev_moved,
  plat_ev_exposed,
  plat_ev_drop_file,
};

struct plat_event {
  int32_t kind;
  int32_t window;    // our window id, 0 when none
  int32_t down;      // key or button pressed
  int32_t button;    // 1 left, 2 right, 3 middle
  int32_t x, y;      // pointer in client pixels
  uint32_t buttons;  // held: bit 0 left, bit 1 right, bit 4 middle
  int32_t wheel;     // whole steps, positive away from the user
  int32_t scancode;  // the back-end's key position code
  uint8_t vk, scan, flags, ch;  // from the key table; flags bit 0 = extended key
  char text[260];    // dropped file path
};
// Takes the next pending event; 1 when one was taken.
int plat_poll_event(plat_event* ev);

// Key table: a key position (USB usage code, which the back-end uses) to the virtual-key code,
// the hardware scan code, the extended-key flag and the unshifted character (0 for none).
struct plat_key {
  uint8_t vk, scan, flags, ch;
};
int plat_key_lookup(int scancode, plat_key* out);  // 1 known, 0 unknown (out zeroed)

// Put input into the event queue as if it came from the desktop (tests, the setup screen).
int plat_inject_key(int scancode, int down);
int plat_inject_quit();
// A pointer event on a window: button 0 a move (down: left held), 1 left, 2 right, 3 middle.
int plat_inject_pointer(int window, int x, int y, int button, int down);
// The desktop's report that a window gained (1) or lost (0) the keyboard focus.
int plat_inject_focus(int window, int gained);

// Frees the back-end's per-thread state (its error text); a thread the engine starts that
// called into video or audio calls this as its last act.
void plat_thread_exit();

// Message boxes are shown only with a real display, never while this is 0 (tests) or while
// the environment has SORM_NO_MESSAGE_BOX. 1 when a box was shown.
extern std::atomic<int> plat_message_box_enabled;
int plat_message_box(const char* title, const char* text);

// The first joystick. The UI thread reads it (plat_joy_update, with the event pump) and
// publishes a snapshot that any thread takes with plat_joy_read. Axes are 0..65535 with the
// centre at 32768; buttons bit n - 1 for button n.
struct plat_joy_snapshot {
  int32_t present;
  int32_t x, y;
  uint32_t buttons;
};
// Opens the first joystick when none is open (the subsystem starts on the first call), reads
// it and publishes it; a joystick that went away publishes "none". UI thread.
void plat_joy_update();
// 1 with a joystick in the snapshot, 0 without (out then holds present 0).
int plat_joy_read(plat_joy_snapshot* out);
// Closes the joystick and its subsystem (the thread of plat_joy_update).
void plat_joy_quit();
// A virtual joystick of two axes and 32 buttons for tests, on the thread of plat_joy_update:
// 1 attached. Axis 0 is X, 1 is Y, values -32768..32767; buttons 1..32.
int plat_joy_test_attach();
int plat_joy_test_set(int32_t x, int32_t y, uint32_t buttons);
void plat_joy_test_detach();
