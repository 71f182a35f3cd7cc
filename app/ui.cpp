#include "app/ui.h"

#include "core/input.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/disp.h"
#include "app/engine.h"
#include "app/entry.h"
#include "control/control.h"
#include "core/cfg.h"
#include "core/globals.h"
#include "core/log.h"
#include "gui/gui.h"
#include "platform/plat_video.h"

win_event win_events[win_event_max];
int32_t win_event_count = 0;
key_event key_events[key_event_max];
int32_t key_event_count = 0;
std::mutex app_pump_lock;

std::atomic<uint8_t> app_ui_pumping{0};
std::atomic<uint8_t> app_ui_events_always{0};
std::atomic<uint8_t> app_background{0};
std::atomic<uint8_t> app_esc_count{0};
std::atomic<int32_t> app_last_key{0};
std::atomic<int32_t> app_last_scan{0};

namespace {
// A drop is logged once until the queue is next emptied, so a flood gives one line.
bool win_drop_logged = false;
bool key_drop_logged = false;
bool alt_held = false;  // hook's own view of Alt, for Alt+Tab

// ---- window commands from other threads ----
enum class cmd_state { pending, running, done, abandoned };
struct ui_cmd {
  std::function<void()> fn;
  cmd_state state = cmd_state::pending;
};
std::mutex cmd_lock;
std::condition_variable cmd_cv;
std::deque<std::shared_ptr<ui_cmd>> cmd_queue;

void run_commands() {
  for (;;) {
    std::shared_ptr<ui_cmd> c;
    {
      std::lock_guard<std::mutex> g(cmd_lock);
      while (!cmd_queue.empty() && !c) {
        c = cmd_queue.front();
        cmd_queue.pop_front();
        if (c->state == cmd_state::abandoned) c.reset();
      }
      if (!c) return;
      c->state = cmd_state::running;
    }
    c->fn();
    {
      std::lock_guard<std::mutex> g(cmd_lock);
      c->state = cmd_state::done;
    }
    cmd_cv.notify_all();
  }
}

// ---- frame hand-over, one slot per window ----
struct ui_slot {
  std::mutex lock;
  std::vector<uint32_t> buf[3];
  int back = 0, ready = 1, shown = 2;
  bool fresh = false;
  bool unshown = false;  // the shown buffer has not reached the window yet (UI thread only)
  int32_t w = 0, h = 0;
};
ui_slot slots[plat_max_windows + 1];

ui_slot* slot_at(int window) {
  if (window < 1 || window > plat_max_windows) return nullptr;
  return &slots[window];
}

// On the offscreen driver nobody sees a window: the newest frame waits in the shown buffer and
// reaches the window only when someone reads it back, which saves three frame-sized passes of
// the software renderer per frame.
void present_fresh_frames(bool read_back = false) {
  const bool lazy = !read_back && plat_video_headless();
  for (int i = 1; i <= plat_max_windows; ++i) {
    ui_slot& s = slots[i];
    bool take = false;
    {
      std::lock_guard<std::mutex> g(s.lock);
      if (s.fresh && s.w > 0) {
        std::swap(s.ready, s.shown);
        s.fresh = false;
        take = true;
      }
    }
    // Only the UI thread touches the shown buffer, so the upload needs no lock.
    if (take) s.unshown = true;
    if (s.unshown && !lazy) {
      plat_window_present(i, s.buf[s.shown].data(), s.w, s.h, s.w * 4);
      s.unshown = false;
    }
  }
}

// ---- caption animation while the engine starts ----
std::mutex caption_lock;
std::string caption_text;
bool caption_fresh = false;

void caption_sink(const char* text) {
  std::lock_guard<std::mutex> g(caption_lock);
  caption_text = text ? text : "";
  caption_fresh = true;
}

void apply_caption() {
  std::string t;
  {
    std::lock_guard<std::mutex> g(caption_lock);
    if (!caption_fresh) return;
    caption_fresh = false;
    t = caption_text;
  }
  for (int i = 1; i <= plat_max_windows; ++i)
    if (plat_window_valid(i)) plat_window_set_title(i, t.c_str());
}

uint32_t pack_point(int32_t x, int32_t y) {
  return (static_cast<uint32_t>(y) & 0xFFFFu) << 16 | (static_cast<uint32_t>(x) & 0xFFFFu);
}

void queue_window_message(int32_t window, uint32_t msg, uint32_t wp, uint32_t lp) {
  // Until the engine is ready the window gets the default handling only; the setup launcher,
  // which has no engine, takes them from the start.
  if (!eng_ready.load() && !app_ui_events_always.load()) return;
  app_queue_win_event(win_event{window, msg, wp, lp});
}

void request_quit() { eng_state.store(2); }

// The desktop reports a move of the focus between two of our windows as a loss and a gain. A
// loss is therefore held until the events behind it show where the focus went: only when no
// window of ours takes it within the grace has the focus left the program (UI thread only).
constexpr auto focus_grace = std::chrono::milliseconds(40);
int32_t focus_window = 0;       // our window holding the focus, 0 none
int32_t focus_lost_window = 0;  // the window whose loss waits, with the time it came
bool focus_loss_held = false;
std::chrono::steady_clock::time_point focus_lost_at;

void focus_gained(int32_t window) {
  app_background.store(0);
  // The focus went from one of our windows to another: the loss names where it went.
  if (focus_loss_held && window)
    queue_window_message(focus_lost_window, wm_killfocus, static_cast<uint32_t>(window), 0);
  focus_loss_held = false;
  focus_window = window;
  queue_window_message(window, wm_activate, 1, 0);
}

void focus_lost(int32_t window) {
  // Another window of ours already took it (its gain came first).
  if (focus_window && focus_window != window) {
    queue_window_message(window, wm_killfocus, static_cast<uint32_t>(focus_window), 0);
    return;
  }
  focus_window = 0;
  focus_lost_window = window;
  focus_lost_at = std::chrono::steady_clock::now();
  focus_loss_held = true;
}

// A loss that no gain followed within the grace: the focus left the program.
void settle_focus_loss() {
  if (!focus_loss_held || std::chrono::steady_clock::now() - focus_lost_at < focus_grace) return;
  focus_loss_held = false;
  app_background.store(1);
  queue_window_message(focus_lost_window, wm_killfocus, 0, 0);
}

void handle_event(const plat_event& e) {
  switch (e.kind) {
    case plat_ev_quit:
    case plat_ev_close:
      // The close box and the desktop's quit end the run in order.
      request_quit();
      break;
    case plat_ev_key:
      app_keyboard_hook(static_cast<uint8_t>(e.down), e.vk, e.scan, e.flags);
      break;
    case plat_ev_mouse_move:
      queue_window_message(e.window, wm_mousemove, e.buttons, pack_point(e.x, e.y));
      break;
    case plat_ev_mouse_button: {
      uint32_t msg = 0;
      if (e.button == 1) msg = e.down ? wm_lbuttondown : wm_lbuttonup;
      if (e.button == 2) msg = e.down ? wm_rbuttondown : wm_rbuttonup;
      if (e.button == 3 && e.down) msg = wm_mbuttondown;  // the release is not in the queued range
      if (msg) queue_window_message(e.window, msg, e.buttons, pack_point(e.x, e.y));
      break;
    }
    case plat_ev_wheel: {
      const int32_t delta = e.wheel * 120;
      queue_window_message(e.window, wm_mousewheel,
                           (static_cast<uint32_t>(delta) & 0xFFFFu) << 16 | e.buttons,
                           pack_point(e.x, e.y));
      break;
    }
    case plat_ev_focus_gained:
      focus_gained(e.window);
      break;
    case plat_ev_focus_lost:
      focus_lost(e.window);
      break;
    case plat_ev_moved:
    case plat_ev_exposed:
      gui_full_redraw = 1;
      break;
    case plat_ev_drop_file:
      // The file is read on the engine thread, never here under a reader.
      if (eng_ready.load() && e.text[0]) app_queue_drop_file(e.text);
      break;
    default:
      break;
  }
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
}  // namespace

int app_queue_win_event(const win_event& ev) {
  std::lock_guard<std::mutex> g(app_pump_lock);
  if (win_event_count < 0 || win_event_count > win_event_max) win_event_count = 0;
  if (win_event_count == win_event_max) {
    if (!win_drop_logged) {
      win_drop_logged = true;
      log_msg("!! window event queue full - event dropped !!");
    }
    return 0;
  }
  win_events[win_event_count++] = ev;
  return 1;
}

namespace {
std::deque<std::string> drop_paths;  // guarded by app_pump_lock
}  // namespace

int app_queue_drop_file(const char* path) {
  if (!path || !path[0]) return 0;
  std::lock_guard<std::mutex> g(app_pump_lock);
  if (win_event_count < 0 || win_event_count > win_event_max) win_event_count = 0;
  if (win_event_count == win_event_max) {
    log_msg("!! window event queue full - dropped file %.200s ignored !!", path);
    return 0;
  }
  drop_paths.emplace_back(path);
  win_events[win_event_count++] = win_event{0, wm_dropfiles, 0, 0};
  return 1;
}

int app_take_drop_path(std::string* out) {
  std::lock_guard<std::mutex> g(app_pump_lock);
  if (drop_paths.empty()) return 0;
  if (out) *out = std::move(drop_paths.front());
  drop_paths.pop_front();
  return 1;
}

void app_win_events_clear() {
  std::lock_guard<std::mutex> g(app_pump_lock);
  win_event_count = 0;
  // A path left behind would be taken by the next drop's event.
  drop_paths.clear();
}

int app_queue_key_event(const key_event& ev) {
  std::lock_guard<std::mutex> g(app_pump_lock);
  if (key_event_count < 0 || key_event_count > key_event_max) key_event_count = 0;
  if (key_event_count == key_event_max) {
    if (!key_drop_logged) {
      key_drop_logged = true;
      log_msg("!! key queue full - key dropped !!");
    }
    return 0;
  }
  key_events[key_event_count++] = ev;
  return 1;
}

int app_take_win_events(win_event* out, int max) {
  std::lock_guard<std::mutex> g(app_pump_lock);
  int n = win_event_count;
  if (n < 0 || n > win_event_max) n = 0;
  if (n > max) n = max < 0 ? 0 : max;
  if (n > 0 && out) std::memcpy(out, win_events, sizeof(win_event) * static_cast<size_t>(n));
  win_event_count = 0;
  win_drop_logged = false;
  return n;
}

int app_take_key_events(key_event* out, int max) {
  std::lock_guard<std::mutex> g(app_pump_lock);
  int n = key_event_count;
  if (n < 0 || n > key_event_max) n = 0;
  if (n > max) n = max < 0 ? 0 : max;
  if (n > 0 && out) std::memcpy(out, key_events, sizeof(key_event) * static_cast<size_t>(n));
  key_event_count = 0;
  key_drop_logged = false;
  return n;
}

void app_queue_reset_drop_logs() {
  std::lock_guard<std::mutex> g(app_pump_lock);
  win_drop_logged = key_drop_logged = false;
}

void app_keyboard_hook(uint8_t down, uint8_t vk, uint8_t scan, uint8_t flags) {
  if (vk == 0x12 || vk == 0xA4 || vk == 0xA5) alt_held = down != 0;
  app_last_key.store(vk);
  app_last_scan.store(scan);
  if (vk == 0x09 && alt_held) return;  // Alt+Tab belongs to the desktop
  if (!app_background.load()) app_queue_key_event(key_event{down, scan, uint8_t(flags & 0x0F), vk});
  if (vk == 0x1B) {
    if (eng_ready.load()) {
      eng_state.store(2);
    } else {
      // During start-up: an ordered quit; a start-up that ignores five more ESC presses is
      // ended at once.
      if (app_esc_count.load() >= 5) std::_Exit(1);
      app_esc_count.fetch_add(1);
      eng_state.store(2);
    }
  }
  if (vk == 0x2C && down) app_print_request.store(1);
}

int app_video_init() {
  if (plat_video_ready()) return 1;
  if (!plat_video_init()) {
    log_msg("!! display init failed: %s !!", plat_video_driver());
    return 0;
  }
  if (plat_video_headless()) log_msg("> display < none - offscreen video");
  return 1;
}

int app_ui_call(const std::function<void()>& fn) {
  if (!plat_video_ready() || plat_video_on_main_thread()) {
    run_commands();  // keep the order of anything already asked
    fn();
    return 1;
  }
  auto c = std::make_shared<ui_cmd>();
  c->fn = fn;
  std::unique_lock<std::mutex> g(cmd_lock);
  cmd_queue.push_back(c);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (c->state != cmd_state::done) {
    if (cmd_cv.wait_until(g, until) == std::cv_status::timeout && c->state == cmd_state::pending) {
      c->state = cmd_state::abandoned;
      log_msg("!! ui thread not answering !!");
      return 0;
    }
  }
  return 1;
}

int app_ui_window_open(const char* title, int display, int w, int h, int fullscreen, int tex_w,
                       int tex_h) {
  int id = 0;
  std::string t = title ? title : "";
  app_ui_call([&] {
    id = plat_window_open(t.c_str(), display, w, h, fullscreen, tex_w, tex_h);
    ui_slot* s = slot_at(id);
    if (!s) return;
    std::lock_guard<std::mutex> g(s->lock);
    const size_t n = static_cast<size_t>(tex_w) * static_cast<size_t>(tex_h);
    for (auto& b : s->buf) b.assign(n, 0);
    s->back = 0;
    s->ready = 1;
    s->shown = 2;
    s->fresh = false;
    s->unshown = false;
    s->w = tex_w;
    s->h = tex_h;
  });
  return id;
}

int app_ui_window_resize(int window, int w, int h) {
  if (!slot_at(window)) return 0;
  int ok = 0;
  app_ui_call([&] {
    ok = plat_window_resize(window, w, h);
    if (!ok) return;
    ui_slot* s = slot_at(window);
    std::lock_guard<std::mutex> g(s->lock);
    for (auto& b : s->buf) b.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    s->w = w;
    s->h = h;
    s->fresh = false;
    s->unshown = false;
  });
  return ok;
}

void app_ui_window_close(int window) {
  if (!slot_at(window)) return;
  app_ui_call([window] {
    plat_window_close(window);
    if (focus_window == window) focus_window = 0;  // a closed window reports no loss
    ui_slot* s = slot_at(window);
    std::lock_guard<std::mutex> g(s->lock);
    for (auto& b : s->buf) std::vector<uint32_t>().swap(b);
    s->w = s->h = 0;
    s->fresh = false;
    s->unshown = false;
  });
}

uint32_t* app_ui_frame_back(int window, int32_t* w, int32_t* h) {
  ui_slot* s = slot_at(window);
  if (!s) return nullptr;
  std::lock_guard<std::mutex> g(s->lock);
  if (s->w <= 0) return nullptr;
  if (w) *w = s->w;
  if (h) *h = s->h;
  return s->buf[s->back].data();
}

void app_ui_frame_flip(int window) {
  ui_slot* s = slot_at(window);
  if (!s) return;
  std::lock_guard<std::mutex> g(s->lock);
  if (s->w <= 0) return;
  std::swap(s->back, s->ready);
  s->fresh = true;
}

int app_ui_window_read(int window, uint32_t* out, int w, int h) {
  int ok = 0;
  app_ui_call([&] {
    present_fresh_frames(true);
    ok = plat_window_read(window, out, w, h);
  });
  return ok;
}

void app_ui_pump_once() {
  if (!plat_video_ready()) return;
  plat_event e;
  while (plat_poll_event(&e)) handle_event(e);
  settle_focus_loss();
  plat_joy_update();
  run_commands();
  apply_caption();
  present_fresh_frames();
}

void app_ui_thread_main() {
  app_video_init();
  log_set_caption_sink(caption_sink);
  app_ui_pumping.store(0);
  eng_loop_active.store(0);
  eng_thread_start();
  // Start-up pump: the engine thread waits for app_ui_pumping before it does anything.
  while (eng_state.load() != 2 && eng_loop_active.load() == 0 && !eng_thread_finished.load()) {
    app_ui_pumping.store(1);
    app_ui_pump_once();
    sleep_ms(5);
  }
  if (const int32_t w = gui_window_handle.load()) plat_window_raise(w);
  // Running pump.
  while (eng_state.load() != 2 && !eng_thread_finished.load()) {
    app_ui_pump_once();
    if (lp_redraw_request) lp_draw_page_buttons();
    sleep_ms(5);
  }
  // The engine's shutdown still asks for window changes: keep serving them until it is over.
  while (!eng_thread_finished.load()) {
    app_ui_pump_once();
    sleep_ms(5);
  }
  eng_thread_join();
  log_set_caption_sink(nullptr);
  run_commands();
  for (int i = 1; i <= plat_max_windows; ++i)
    if (plat_window_valid(i)) app_ui_window_close(i);
}
