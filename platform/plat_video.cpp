// SDL2 back-end of the video layer.
#include "platform/plat_video.h"

#include <SDL.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

// Puts SDL's video, events and joystick behind plain functions, built on a fixed table of windows.
// plat_video_init chooses a driver and must succeed before windows can be opened or events polled.
// A window id leads through window_at to a slot, and a picture goes from the caller's pixels into
// the slot's texture, then through its renderer to the window. plat_poll_event translates SDL's
// queue, which the injectors also feed, so injected input takes the same path as real input.
// Joystick readings cross threads only as a copied snapshot under joy_lock.
std::atomic<int> plat_message_box_enabled{1};

namespace {
// A null win marks the slot free. An open slot has all three pointers set, and tex_w x tex_h is
// the only picture size plat_window_present accepts.
struct plat_window {
  SDL_Window* win = nullptr;
  SDL_Renderer* ren = nullptr;
  SDL_Texture* tex = nullptr;
  int tex_w = 0, tex_h = 0;
};

plat_window windows[plat_max_windows + 1];  // index 0 unused
// Atomic because other threads may ask for it. The two plain variables below are written before it
// becomes 1, so a thread that sees 1 also sees their values.
std::atomic<int> video_up{0};
int video_headless = 0;
std::thread::id video_thread;

// A variable set to an empty string counts as not set.
bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

bool env_is(const char* name, const char* value) {
  const char* v = std::getenv(name);
  return v && !std::strcmp(v, value);
}

// Null for an id out of range as well as for a closed window, so callers need just one check.
plat_window* window_at(int id) {
  if (id < 1 || id > plat_max_windows || !windows[id].win) return nullptr;
  return &windows[id];
}

// 0 when the SDL window is not in the table, for instance when an event was still queued as its
// window closed.
int window_id_of(Uint32 sdl_id) {
  for (int i = 1; i <= plat_max_windows; ++i)
    if (windows[i].win && SDL_GetWindowID(windows[i].win) == sdl_id) return i;
  return 0;
}

// Left and right held give 3; left and middle give 0x11.
uint32_t held_buttons(Uint32 state) {
  uint32_t b = 0;
  if (state & SDL_BUTTON_LMASK) b |= 1;
  if (state & SDL_BUTTON_RMASK) b |= 2;
  if (state & SDL_BUTTON_MMASK) b |= 0x10;
  return b;
}

// Takes the pointer as SDL knows it now, not as it was when the event was queued.
void pointer_state(plat_event* ev) {
  int x = 0, y = 0;
  ev->buttons = held_buttons(SDL_GetMouseState(&x, &y));
  ev->x = x;
  ev->y = y;
}

// Goes from child to parent: destroying the renderer first would free its texture and leave tex
// dangling. The null checks let it clean up a half-opened slot, and the reset makes the slot free
// again.
void close_window(plat_window& w) {
  if (w.tex) SDL_DestroyTexture(w.tex);
  if (w.ren) SDL_DestroyRenderer(w.ren);
  if (w.win) SDL_DestroyWindow(w.win);
  w = plat_window{};
}
}  // namespace

// plat_video_init writes the offscreen driver into the environment when it falls back, so from
// then on this answers 0 even with DISPLAY set.
int plat_has_display() {
  if (env_is("SDL_VIDEODRIVER", "offscreen") || env_is("SDL_VIDEODRIVER", "dummy")) return 0;
  return env_set("DISPLAY") || env_set("WAYLAND_DISPLAY");
}

int plat_video_init() {
  if (video_up.load()) return 1;
  // Signals belong to the engine (an ordered quit), not to the event queue.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Keeps a fullscreen window on screen when the focus goes to another window.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  video_headless = 0;
  // Only the desktop the environment names is tried: a DISPLAY without a server would
  // otherwise send SDL on to Wayland, whose library prints a line of its own.
  if (!env_set("SDL_VIDEODRIVER") && env_set("DISPLAY") != env_set("WAYLAND_DISPLAY"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, env_set("DISPLAY") ? "x11" : "wayland");
  // Must come before SDL_Init, which reads the driver names. The video driver is overwritten, but
  // an audio driver that was asked for stays.
  if (!plat_has_display()) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!env_set("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    video_headless = 1;
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    // The offscreen driver was already the fallback, so there is nothing left to try.
    if (video_headless) return 0;
    // A desktop that refuses us: go on without it.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!env_set("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    video_headless = 1;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 0;
  }
  // The driver that really runs decides, whatever the environment suggested above.
  const char* drv = SDL_GetCurrentVideoDriver();
  if (drv && (!std::strcmp(drv, "offscreen") || !std::strcmp(drv, "dummy"))) video_headless = 1;
  // Stored before video_up, so that plat_video_on_main_thread never compares against an unset id
  // once video is up.
  video_thread = std::this_thread::get_id();
  video_up.store(1);
  return 1;
}

// Windows go first, while their subsystem still runs. plat_joy_quit runs with video_up still 1 and
// therefore leaves the final SDL_Quit to this function.
void plat_video_quit() {
  if (!video_up.load()) return;
  for (int i = 1; i <= plat_max_windows; ++i) close_window(windows[i]);
  plat_joy_quit();
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  // The last one out also frees the library's own state, and the desktop-bus library's, which
  // the library loads for the desktop but never shuts down (nothing else here uses the bus).
  if (SDL_WasInit(0) == 0) {
    SDL_Quit();
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so nothing is
    // loaded just to be shut down. The handle counts as a reference, which dlclose gives back.
    if (void* bus = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_NOLOAD)) {
      if (auto shutdown = reinterpret_cast<void (*)()>(dlsym(bus, "dbus_shutdown"))) shutdown();
      dlclose(bus);
    }
  }
  video_up.store(0);
}

int plat_video_ready() { return video_up.load(); }
// Before video starts this is a forecast from the environment; afterwards it is what
// plat_video_init found.
int plat_video_headless() { return video_up.load() ? video_headless : !plat_has_display(); }

int plat_video_on_main_thread() {
  return video_up.load() && std::this_thread::get_id() == video_thread;
}

const char* plat_video_driver() {
  const char* d = video_up.load() ? SDL_GetCurrentVideoDriver() : nullptr;
  return d ? d : "none";
}

// SDL's negative error result becomes 0, so range checks against the count refuse every index.
int plat_display_count() {
  if (!video_up.load()) return 0;
  int n = SDL_GetNumVideoDisplays();
  return n > 0 ? n : 0;
}

int plat_display_bounds(int index, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  // Also covers video being down, as the count is then 0.
  if (index < 0 || index >= plat_display_count()) return 0;
  SDL_Rect r;
  if (SDL_GetDisplayBounds(index, &r) != 0) return 0;
  if (x) *x = r.x;
  if (y) *y = r.y;
  if (w) *w = r.w;
  if (h) *h = r.h;
  return 1;
}

int plat_window_open(const char* title, int display, int w, int h, int fullscreen, int tex_w,
                     int tex_h) {
  if (!video_up.load() || w <= 0 || h <= 0 || tex_w <= 0 || tex_h <= 0) return 0;
  // At the cap a picture takes 16384 * 16384 * 4 = 2^30 bytes, which still fits an int.
  if (w > 16384 || h > 16384 || tex_w > 16384 || tex_h > 16384) return 0;
  int id = 0;
  // Takes the lowest free slot, so the id of a closed window is handed out again; a caller must
  // forget an id once it closes it.
  for (int i = 1; i <= plat_max_windows && !id; ++i)
    if (!windows[i].win) id = i;
  if (!id) return 0;
  if (display >= plat_display_count()) return 0;
  // Any negative display means the primary one. The one value serves for both x and y.
  int pos = display < 0 ? static_cast<int>(SDL_WINDOWPOS_CENTERED)
                        : static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
  Uint32 flags = SDL_WINDOW_SHOWN;
  // Desktop fullscreen takes the display's own size, so w and h do not decide the visible size and
  // the picture is stretched to fit.
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
  plat_window& pw = windows[id];
  pw.win = SDL_CreateWindow(title ? title : "", pos, pos, w, h, flags);
  if (!pw.win) return 0;
  // The frame is finished on the CPU: a software renderer uploads it without a GL context
  // (none exists on the offscreen driver, and the engine's own GL context stays its own).
  pw.ren = SDL_CreateRenderer(pw.win, -1, SDL_RENDERER_SOFTWARE);
  if (pw.ren) {
    // SDL reads this hint when a texture is created, so it has to be set before the next call. It
    // smooths a picture whose size differs from the window's.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    pw.tex = SDL_CreateTexture(pw.ren, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               tex_w, tex_h);
  }
  // The slot already holds whatever was created, so close_window can release it and free the id.
  if (!pw.ren || !pw.tex) {
    close_window(pw);
    return 0;
  }
  pw.tex_w = tex_w;
  pw.tex_h = tex_h;
  // The colour stays with the renderer: the later clears in present, read and resize use this
  // black too.
  SDL_SetRenderDrawColor(pw.ren, 0, 0, 0, 255);
  SDL_RenderClear(pw.ren);
  SDL_RenderPresent(pw.ren);
  return id;
}

void plat_window_close(int id) {
  plat_window* w = window_at(id);
  if (w) close_window(*w);
}

int plat_window_resize(int id, int w, int h) {
  plat_window* pw = window_at(id);
  if (!pw || w <= 0 || h <= 0 || w > 16384 || h > 16384) return 0;
  // The new texture is made before the old one goes, so a failure leaves the window and its
  // picture as they were.
  SDL_Texture* tex =
      SDL_CreateTexture(pw->ren, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
  if (!tex) return 0;
  SDL_DestroyTexture(pw->tex);
  pw->tex = tex;
  pw->tex_w = w;
  pw->tex_h = h;
  SDL_SetWindowSize(pw->win, w, h);
  SDL_SetWindowPosition(pw->win, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  // Nothing has been uploaded to the new texture yet, so the window is only cleared. After a
  // change from 640x480 to 800x600, a present of 640x480 pixels is refused.
  SDL_RenderClear(pw->ren);
  SDL_RenderPresent(pw->ren);
  return 1;
}

int plat_window_valid(int id) { return window_at(id) != nullptr; }

int plat_window_present(int id, const uint32_t* pixels, int w, int h, int pitch) {
  plat_window* pw = window_at(id);
  // The size must match the texture, not the window. Rows may be padded but not short: a width of
  // 640 needs a pitch of at least 2560.
  if (!pw || !pixels || w != pw->tex_w || h != pw->tex_h || pitch < w * 4) return 0;
  if (SDL_UpdateTexture(pw->tex, nullptr, pixels, pitch) != 0) return 0;
  SDL_RenderClear(pw->ren);
  // Null rectangles stretch the whole texture over the whole window.
  SDL_RenderCopy(pw->ren, pw->tex, nullptr, nullptr);
  SDL_RenderPresent(pw->ren);
  return 1;
}

int plat_window_read(int id, uint32_t* out, int w, int h) {
  plat_window* pw = window_at(id);
  if (!pw || !out || w <= 0 || h <= 0) return 0;
  int ow = 0, oh = 0;
  // Compares with the renderer's output, not the texture, so a stretched picture is read back at
  // its stretched size. out must hold w * h pixels.
  if (SDL_GetRendererOutputSize(pw->ren, &ow, &oh) != 0 || ow != w || oh != h) return 0;
  // The back buffer after a present is undefined: draw the last upload again, then read.
  SDL_RenderClear(pw->ren);
  SDL_RenderCopy(pw->ren, pw->tex, nullptr, nullptr);
  int r = SDL_RenderReadPixels(pw->ren, nullptr, SDL_PIXELFORMAT_RGB888, out, w * 4);
  SDL_RenderPresent(pw->ren);
  return r == 0;
}

int plat_window_client_size(int id, int32_t* w, int32_t* h) {
  plat_window* pw = window_at(id);
  if (!pw) return 0;
  int a = 0, b = 0;
  SDL_GetWindowSize(pw->win, &a, &b);
  if (w) *w = a;
  if (h) *h = b;
  return 1;
}

int plat_window_position(int id, int32_t* x, int32_t* y) {
  plat_window* pw = window_at(id);
  if (!pw) return 0;
  int a = 0, b = 0;
  SDL_GetWindowPosition(pw->win, &a, &b);
  if (x) *x = a;
  if (y) *y = b;
  return 1;
}

void plat_window_set_title(int id, const char* text) {
  plat_window* pw = window_at(id);
  if (pw && text) SDL_SetWindowTitle(pw->win, text);
}

void plat_window_raise(int id) {
  plat_window* pw = window_at(id);
  if (pw) SDL_RaiseWindow(pw->win);
}

void plat_window_set_topmost(int id, int on) {
  plat_window* pw = window_at(id);
  if (pw) SDL_SetWindowAlwaysOnTop(pw->win, on ? SDL_TRUE : SDL_FALSE);
}

// Loops until an event can be translated; each continue below drops the current one and takes the
// next. ev is meaningful only when 1 is returned, since a skipped event may have filled part of
// it.
int plat_poll_event(plat_event* ev) {
  if (!ev || !video_up.load()) return 0;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    std::memset(ev, 0, sizeof *ev);
    switch (e.type) {
      case SDL_QUIT:
        ev->kind = plat_ev_quit;
        return 1;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        ev->kind = plat_ev_key;
        ev->window = window_id_of(e.key.windowID);
        // Auto-repeat arrives as further presses, and nothing in ev marks them as repeats.
        ev->down = e.type == SDL_KEYDOWN;
        ev->scancode = e.key.keysym.scancode;
        plat_key k;
        if (!plat_key_lookup(ev->scancode, &k)) continue;  // keys the engine has no code for
        ev->vk = k.vk;
        ev->scan = k.scan;
        ev->flags = k.flags;
        ev->ch = k.ch;
        return 1;
      }
      case SDL_MOUSEMOTION:
        ev->kind = plat_ev_mouse_move;
        ev->window = window_id_of(e.motion.windowID);
        ev->x = e.motion.x;
        ev->y = e.motion.y;
        ev->buttons = held_buttons(e.motion.state);
        return 1;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT &&
            e.button.button != SDL_BUTTON_MIDDLE)
          continue;
        ev->kind = plat_ev_mouse_button;
        ev->window = window_id_of(e.button.windowID);
        ev->down = e.type == SDL_MOUSEBUTTONDOWN;
        // SDL numbers the middle button 2 and the right one 3, the reverse of the engine's order.
        ev->button = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_RIGHT ? 2 : 3;
        ev->x = e.button.x;
        ev->y = e.button.y;
        // The event's own button decides its bit: an event pushed by a test (or read before
        // SDL's state caught up) still carries what it says.
        ev->buttons = held_buttons(SDL_GetMouseState(nullptr, nullptr));
        {
          // With right held, a left press gives 2 | 1 = 3 and its release gives 3 & ~1 = 2, even
          // if SDL's state does not show the left button.
          const uint32_t bit = ev->button == 1 ? 1u : ev->button == 2 ? 2u : 0x10u;
          ev->buttons = ev->down ? (ev->buttons | bit) : (ev->buttons & ~bit);
        }
        return 1;
      case SDL_MOUSEWHEEL:
        ev->kind = plat_ev_wheel;
        ev->window = window_id_of(e.wheel.windowID);
        // With a flipped ("natural") wheel SDL reports the opposite sign; turning it back keeps
        // positive as away from the user.
        ev->wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        pointer_state(ev);
        return 1;
      case SDL_WINDOWEVENT:
        ev->window = window_id_of(e.window.windowID);
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE: ev->kind = plat_ev_close; return 1;
          case SDL_WINDOWEVENT_FOCUS_GAINED: ev->kind = plat_ev_focus_gained; return 1;
          case SDL_WINDOWEVENT_FOCUS_LOST: ev->kind = plat_ev_focus_lost; return 1;
          case SDL_WINDOWEVENT_MOVED: ev->kind = plat_ev_moved; return 1;
          case SDL_WINDOWEVENT_EXPOSED: ev->kind = plat_ev_exposed; return 1;
          default: continue;
        }
      case SDL_DROPFILE:
        ev->kind = plat_ev_drop_file;
        ev->window = window_id_of(e.drop.windowID);
        if (e.drop.file) {
          // Copies at most 259 bytes; the memset above supplies the terminating zero. SDL hands
          // the string over with the event, so it is freed here.
          std::strncpy(ev->text, e.drop.file, sizeof ev->text - 1);
          SDL_free(e.drop.file);
        }
        return 1;
      default:
        continue;
    }
  }
  return 0;
}

// No window is named, so the key comes out of plat_poll_event with window 0. The result is 1 only
// if SDL queued the event: its push gives 0 when filtered and a negative value on error.
int plat_inject_key(int scancode, int down) {
  if (!video_up.load() || scancode <= 0 || scancode >= SDL_NUM_SCANCODES) return 0;
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
  e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
  return SDL_PushEvent(&e) == 1;
}

// Only queues an event and leaves SDL's own mouse state alone, which is why plat_poll_event sets
// the button's bit itself.
int plat_inject_pointer(int window, int x, int y, int button, int down) {
  plat_window* pw = window_at(window);
  if (!video_up.load() || !pw || !pw->win) return 0;
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  const Uint32 id = SDL_GetWindowID(pw->win);
  if (button == 0) {
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = down ? SDL_BUTTON_LMASK : 0;
  } else {
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = id;
    e.button.button = static_cast<Uint8>(button == 1 ? SDL_BUTTON_LEFT : button == 2 ? SDL_BUTTON_RIGHT : SDL_BUTTON_MIDDLE);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
  }
  return SDL_PushEvent(&e) == 1;
}

// Queues the report alone; the desktop's real focus does not move.
int plat_inject_focus(int window, int gained) {
  plat_window* pw = window_at(window);
  if (!video_up.load() || !pw || !pw->win) return 0;
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(pw->win);
  e.window.event = static_cast<Uint8>(gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
  return SDL_PushEvent(&e) == 1;
}

int plat_inject_quit() {
  if (!video_up.load()) return 0;
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_QUIT;
  return SDL_PushEvent(&e) == 1;
}

void plat_thread_exit() { SDL_TLSCleanup(); }

// Does not need plat_video_init, because SDL can show a simple box before it is initialised. The
// call blocks until the box is dismissed.
int plat_message_box(const char* title, const char* text) {
  if (!plat_message_box_enabled.load() || env_set("SORM_NO_MESSAGE_BOX") || !plat_has_display())
    return 0;
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title ? title : "", text ? text : "",
                                  nullptr) == 0;
}

// ---- Joystick ----

namespace {
std::mutex joy_lock;
plat_joy_snapshot joy_published{};  // under joy_lock
// The reading side: the thread of plat_joy_update only.
int joy_subsystem = 0;  // 1 up, -1 failed (not tried again)
SDL_Joystick* joy_open = nullptr;
int joy_virtual_index = -1;
// A second open of the test device, apart from joy_open; SDL returns the same pointer for both and
// counts the opens.
SDL_Joystick* joy_virtual = nullptr;

// The lock covers just the copy, so readers never wait for a call into the joystick library.
void joy_publish(const plat_joy_snapshot& s) {
  std::lock_guard<std::mutex> g(joy_lock);
  joy_published = s;
}

// 0 means not tried yet. A failure is remembered until plat_joy_quit resets it, so the regular
// updates do not retry each time.
bool joy_subsystem_up() {
  if (!joy_subsystem) joy_subsystem = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0 ? 1 : -1;
  return joy_subsystem == 1;
}
}  // namespace

// The update comes first so that the attached check is current. A lost joystick is closed and
// device 0 may take its place in the same call; otherwise the empty snapshot is published.
void plat_joy_update() {
  if (!joy_subsystem_up()) return;
  SDL_JoystickUpdate();
  if (joy_open && !SDL_JoystickGetAttached(joy_open)) {
    SDL_JoystickClose(joy_open);
    joy_open = nullptr;
  }
  if (!joy_open && SDL_NumJoysticks() > 0) joy_open = SDL_JoystickOpen(0);
  plat_joy_snapshot s{};
  if (joy_open) {
    s.present = 1;
    // Shifts SDL's -32768..32767 to 0..65535, with rest at 32768. SDL gives 0 for an axis that
    // does not exist, which then reads as centred.
    s.x = SDL_JoystickGetAxis(joy_open, 0) + 32768;
    s.y = SDL_JoystickGetAxis(joy_open, 1) + 32768;
    // The mask has 32 bits, and a shift by 32 or more would be undefined.
    const int buttons = std::min(SDL_JoystickNumButtons(joy_open), 32);
    for (int b = 0; b < buttons; ++b)
      if (SDL_JoystickGetButton(joy_open, b)) s.buttons |= 1u << b;
  }
  joy_publish(s);
}

int plat_joy_read(plat_joy_snapshot* out) {
  std::lock_guard<std::mutex> g(joy_lock);
  *out = joy_published;
  return out->present ? 1 : 0;
}

void plat_joy_quit() {
  // Comes first because it closes joy_open too when that is the virtual device; the close below
  // then handles a real joystick only.
  plat_joy_test_detach();
  if (joy_open) SDL_JoystickClose(joy_open);
  joy_open = nullptr;
  if (joy_subsystem == 1) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  // Also clears a remembered failure, so a later plat_joy_update may start the subsystem again.
  joy_subsystem = 0;
  // Without video (tests) the joystick was the library's last user.
  if (!video_up.load() && SDL_WasInit(0) == 0) SDL_Quit();
  // Without this, readers would keep getting the last state of a closed joystick.
  joy_publish(plat_joy_snapshot{});
}

int plat_joy_test_attach() {
  if (joy_virtual) return 1;
  if (!joy_subsystem_up()) return 0;
  // Two axes, 32 buttons and no hats; the result is a device index, or negative on failure.
  joy_virtual_index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 32, 0);
  if (joy_virtual_index < 0) return 0;
  joy_virtual = SDL_JoystickOpen(joy_virtual_index);
  if (!joy_virtual) {
    SDL_JoystickDetachVirtual(joy_virtual_index);
    joy_virtual_index = -1;
    return 0;
  }
  return 1;
}

// The values show up only after the next plat_joy_update, when SDL applies them. An x of 40000 is
// clamped to 32767 and is then published as 65535.
int plat_joy_test_set(int32_t x, int32_t y, uint32_t buttons) {
  if (!joy_virtual) return 0;
  SDL_JoystickSetVirtualAxis(joy_virtual, 0, static_cast<Sint16>(std::clamp(x, -32768, 32767)));
  SDL_JoystickSetVirtualAxis(joy_virtual, 1, static_cast<Sint16>(std::clamp(y, -32768, 32767)));
  for (int b = 0; b < 32; ++b)
    SDL_JoystickSetVirtualButton(joy_virtual, b, (buttons >> b) & 1u ? SDL_PRESSED : SDL_RELEASED);
  return 1;
}

void plat_joy_test_detach() {
  if (!joy_virtual) return;
  // Both opens hold the one device: each is closed.
  if (joy_open == joy_virtual) {
    SDL_JoystickClose(joy_open);
    joy_open = nullptr;
  }
  SDL_JoystickClose(joy_virtual);
  joy_virtual = nullptr;
  // Detached only after both opens are closed, using the index kept from the attach.
  SDL_JoystickDetachVirtual(joy_virtual_index);
  joy_virtual_index = -1;
}
