/*
 * Keeps up to four off-screen movie players and drives them through a replaceable table of
 * functions. flash_host_init checks the version and creates the instances; after that a movie is
 * loaded, and repeated flash_render calls leave its picture in the block that flash_bits hands
 * out. Calls that take an index look it up with inst(), so a bad index, a missing back end or an
 * instance not created makes them do nothing or give 0 or null. The last drawn frame and a pointer
 * flag, kept per instance, decide whether a render draws at all.
 */
#include "sources/media/flash_host.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/log.h"
#include "platform/plat_flash.h"

namespace {
struct flash_instance {
  // Set before the back end is asked, so an instance whose create failed still passes inst();
  // ready tells the two apart.
  bool created = false;
  bool ready = false;
  std::vector<uint32_t> bits;  // bottom-up
  int32_t width = 0, height = 0;
  int32_t current_frame = 0;
  // -1 matches no frame number from 0 up, so the next render draws.
  int32_t last_drawn = -1;
  // Set by flash_mouse: a movie may react to the pointer without changing frame, so the next
  // render must draw anyway.
  int32_t pointer_input = 0;
};
const flash_backend platform_backend = {
    plat_flash_version,    plat_flash_create,        plat_flash_destroy,    plat_flash_load,
    plat_flash_play,       plat_flash_stop,          plat_flash_current_frame,
    plat_flash_goto_frame, plat_flash_total_frames,  plat_flash_zoom,       plat_flash_pan,
    plat_flash_bgcolor,    plat_flash_mouse,         plat_flash_draw,
    plat_flash_player_version, plat_flash_advance};
const flash_backend* g_backend = &platform_backend;

void log_line(const char* line) { log_msg("%s", line); }
// A quit (a signal, the close box) ends the player's waits: an export frame waits for nothing.
bool engine_quits() { return eng_state.load(std::memory_order_acquire) == 2; }
flash_instance g_inst[flash_instance_count];

flash_instance* inst(int32_t i) {
  if (!g_backend || i < 0 || i >= flash_instance_count || !g_inst[i].created) return nullptr;
  return &g_inst[i];
}
}  // namespace

void flash_set_backend(const flash_backend* backend) { g_backend = backend; }

const flash_backend* flash_platform_backend() { return &platform_backend; }

int32_t flash_host_init(int32_t min_version, int32_t width, int32_t height, int32_t* version_out) {
  // No control, or one too old: there is no way to install one from here, which is the
  // answer "no" to the offer to do so.
  if (!g_backend || !g_backend->version) return 0;
  // The log and quit hooks belong to the platform's player; another back end gets neither.
  if (g_backend == &platform_backend) {
    plat_flash_set_log(log_line);
    plat_flash_set_quit(engine_quits);
  }
  const int32_t v = g_backend->version();
  if (v < 0) return 0;
  if (version_out) *version_out = v;
  // The player's own version counts in its own numbers; what the minimum asks is the Flash
  // Player version of the movies, which the back end tells apart when it differs.
  const int32_t plays = g_backend->flash_version ? g_backend->flash_version() : v;
  // Versions are packed, so a plain compare orders them: 11.2 is 0x000B0002 and lies above 10.9,
  // 0x000A0009.
  if (plays < min_version) {
    log_msg("flash: the player plays movies up to Flash %d.%02d; %d.%02d is needed", plays >> 16,
            plays & 0xFFFF, min_version >> 16, min_version & 0xFFFF);
    return 0;
  }
  int32_t ready = 0;
  for (int32_t i = 0; i < flash_instance_count; ++i) {
    flash_instance& f = g_inst[i];
    f = flash_instance{};
    // A size of zero or less leaves the instances uncreated, so the result is 0.
    if (width <= 0 || height <= 0) continue;
    f.created = true;
    f.width = width;
    f.height = height;
    f.bits.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    f.ready = g_backend->create && g_backend->create(i, width, height) == 1;
    if (f.ready) ++ready;
  }
  return ready == flash_instance_count ? 1 : 0;
}

void flash_host_shutdown() {
  for (int32_t i = 0; i < flash_instance_count; ++i) {
    // The back end is called while the instance still counts as created; the reset afterwards
    // frees its block. The quit hook goes last, so it still holds during these calls.
    if (inst(i)) {
      if (g_backend->stop) g_backend->stop(i);
      if (g_backend->destroy) g_backend->destroy(i);
    }
    g_inst[i] = flash_instance{};
  }
  plat_flash_set_quit(nullptr);
}

int32_t flash_load(int32_t i, const char* path) {
  flash_instance* f = inst(i);
  if (!f || !path) return 0;
  std::string url = path;
  // A path starting with a dot is made absolute: "./a.swf" in /work becomes "/work/./a.swf". Other
  // paths go through unchanged.
  if (path[0] == '.') {
    std::error_code ec;
    std::string dir = std::filesystem::current_path(ec).string();
    if (dir.empty() || (dir.back() != '/' && dir.back() != '\\')) dir += '/';
    url = dir + path;
  }
  if (g_backend->load_movie) g_backend->load_movie(i, url.c_str());
  if (g_backend->zoom) g_backend->zoom(i, 100);
  if (g_backend->play) g_backend->play(i);
  f->last_drawn = -1;
  f->pointer_input = 0;
  return 1;
}

// The block keeps the old picture until the next flash_render, which last_drawn = -1 makes draw.
void flash_unload(int32_t i) {
  flash_instance* f = inst(i);
  if (!f) return;
  if (g_backend->load_movie) g_backend->load_movie(i, "file://");
  f->last_drawn = -1;
}

void flash_render(int32_t i) {
  flash_instance* f = inst(i);
  if (!f) return;
  f->current_frame = g_backend->current_frame ? g_backend->current_frame(i) : 0;
  // An unchanged frame without pointer input leaves the block as it is. A back end without
  // current_frame reports 0 here, so after the first drawing only the pointer or a new load or
  // unload brings another.
  if (f->current_frame == f->last_drawn && f->pointer_input == 0) return;
  f->pointer_input = 0;
  f->last_drawn = f->current_frame;
  std::fill(f->bits.begin(), f->bits.end(), 0u);
  if (g_backend->draw) g_backend->draw(i, f->bits.data(), f->width, f->height);
}

// The block stays owned by the instance; the pointer is good until the next flash_host_init or
// flash_host_shutdown.
uint32_t* flash_bits(int32_t i) {
  flash_instance* f = inst(i);
  return f ? f->bits.data() : nullptr;
}

int32_t flash_width(int32_t i) {
  flash_instance* f = inst(i);
  return f ? f->width : 0;
}

int32_t flash_height(int32_t i) {
  flash_instance* f = inst(i);
  return f ? f->height : 0;
}

void flash_mouse(int32_t i, int32_t x, int32_t y, int32_t buttons) {
  flash_instance* f = inst(i);
  if (!f) return;
  f->pointer_input = 1;
  if (g_backend->mouse) g_backend->mouse(i, x, y, buttons);
}

void flash_zoom(int32_t i, int32_t factor) {
  if (!inst(i) || !g_backend->zoom) return;
  // In the Flash control's Zoom, 0 goes back to the full view and other values scale the current
  // one, so the reset keeps factors from piling up.
  g_backend->zoom(i, 0);
  g_backend->zoom(i, factor);
}

void flash_pan(int32_t i, int32_t dx, int32_t dy) {
  if (inst(i) && g_backend->pan) g_backend->pan(i, dx, dy);
}

void flash_bgcolor(int32_t i, int32_t rgb) {
  if (inst(i) && g_backend->bgcolor) g_backend->bgcolor(i, rgb);
}

int32_t flash_total_frames(int32_t i) {
  if (!inst(i) || !g_backend->total_frames) return 0;
  return g_backend->total_frames(i);
}

void flash_control(int32_t i, int32_t command) {
  if (!inst(i)) return;
  const flash_backend& b = *g_backend;
  // Read once before the command, as the steps are relative to it: at frame 7, command 2 goes to 6
  // and command 3 to 8. The stop after the jump holds the movie there. The target isn't limited
  // here.
  const int32_t cur = b.current_frame ? b.current_frame(i) : 0;
  switch (command) {
    case 0: if (b.play) b.play(i); break;
    case 1: if (b.stop) b.stop(i); break;
    case 2:
      if (b.goto_frame) b.goto_frame(i, cur - 1);
      if (b.stop) b.stop(i);
      break;
    case 3:
      if (b.goto_frame) b.goto_frame(i, cur + 1);
      if (b.stop) b.stop(i);
      break;
    default: break;
  }
}

int32_t flash_pump() { return 0; }

void flash_advance(int32_t i, int32_t ms) {
  if (inst(i) && g_backend->advance) g_backend->advance(i, ms);
}
