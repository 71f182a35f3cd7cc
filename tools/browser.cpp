/*
 * Lists a folder in one global list, moves a cursor through it and turns the selected line into a
 * new folder path or a loaded picture. browser_proc passes input records to browser_input and
 * render requests to browser_render, which draws the held picture panned by the pointer. Changing
 * folder just edits the path and frees the list; the panel's update hook then finds present at 0
 * and builds it again. The path, picture and pan sit in a browser_params block, which owns the
 * picture until browser_add_to_pool hands it over.
 */
#include "tools/browser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/file.h"
#include "core/log.h"
#include "core/mem.h"
#include "gfx/blit.h"
#include "gfx/blitters.h"
#include "gfx/imgcache.h"
#include "gfx/picture.h"
#include "platform/plat_file.h"
#include "posteffects/chain/pe_chain.h"
#include "sources/host/source_host.h"

browser_list_t browser_list{};
browser_params browser_live{};

namespace {

// Keeps the name's length because browser_list_free must pass the allocated size, length + 1. On
// failure the slot is untouched and the caller does not advance, so filled entries stay
// contiguous.
bool append_entry(int32_t at, const char* name, uint8_t flags) {
  const size_t n = std::strlen(name);
  char* copy = nullptr;
  if (!mem_alloc(&copy, int64_t(n) + 1, 1)) return false;
  std::memcpy(copy, name, n);
  browser_list.entries[at] = {copy, static_cast<int32_t>(n), flags};
  return true;
}

// Appends `tail` to the folder path when the result still fits; else the path stays (logged).
bool path_append(char* folder, const char* tail) {
  const size_t a = std::strlen(folder), b = std::strlen(tail);
  if (a + b + 1 >= size_t(browser_path_max)) {
    log_fmt("browser: path too long %s", tail);
    return false;
  }
  std::memcpy(folder + a, tail, b + 1);
  return true;
}

void keep_cursor_shown(int32_t j) {
  browser_list.top = std::min(browser_list.top, j);
  if (j >= browser_list.top + browser_shown) browser_list.top = j - (browser_shown - 1);
}

void drop_picture(browser_params* p) {
  if (p->loaded) img_free(&p->picture);
  p->picture = image{};
  p->loaded = 0;
}

}  // namespace

void browser_default_path(browser_params* p) {
  std::memset(p, 0, sizeof *p);
  const uint32_t drives = file_drives();
  // Linux has no drive letters: the mask is 0 and the walk starts at the root.
  if (drives == 0) {
    std::snprintf(p->folder, sizeof p->folder, "/");
    return;
  }
  // Bit 2 stands for C, which is preferred; without it the lowest set bit wins. A mask of 5 gives
  // "C:/", a mask of 9 gives "A:/".
  int letter = 2;
  if (!(drives & (1u << 2)))
    for (letter = 0; letter < 32 && !(drives & (1u << letter)); ++letter) {}
  std::snprintf(p->folder, sizeof p->folder, "%c:/", 'A' + letter);
}

void browser_list_free() {
  // Names go first, since they are reached through the entries array. The array's size comes from
  // capacity, not count, because a build may fill fewer slots than it allocated.
  for (int32_t i = 0; i < browser_list.count; ++i)
    if (browser_list.entries[i].name)
      mem_free(browser_list.entries[i].name, int64_t(browser_list.entries[i].length) + 1);
  if (browser_list.entries) mem_free(browser_list.entries, int64_t(browser_list.capacity) * int64_t(sizeof(browser_entry)));
  browser_list.entries = nullptr;
  browser_list.capacity = 0;
  browser_list.count = 0;
  browser_list.top = 0;
  browser_list.present = 0;
}

void browser_list_build(const char* folder) {
  browser_list_free();
  const uint32_t drives = file_drives();
  int32_t drive_count = 0;
  for (int b = 0; b < 32; ++b) drive_count += (drives >> b) & 1;
  // One listing (names sorted in byte order); the folder's parent comes first, as ".." does
  // in a listing that carries it. "/" has none.
  std::vector<plat_dir_entry> found = plat_list_dir(folder, "*");
  const bool parent = std::strcmp(folder, "/") != 0 && folder[0] != 0;
  const int32_t total = drive_count + int32_t(found.size()) + (parent ? 1 : 0);
  if (total > 0 && !mem_alloc(&browser_list.entries, int64_t(total) * int64_t(sizeof(browser_entry)), 1)) return;
  browser_list.capacity = total;
  browser_list.count = total;
  int32_t n = 0;
  for (int b = 0; b < 32; ++b) {
    if (!((drives >> b) & 1)) continue;
    char drive[8];
    std::snprintf(drive, sizeof drive, "[%c:]", 'A' + b);
    if (append_entry(n, drive, BROWSER_DRIVE)) ++n;
  }
  // Drives come first, so this index marks the parent or the first listed name. The cursor starts
  // there: with two drives, on entry 2. If there are only drives it falls back to entry 0.
  const int32_t first_listed = n;
  if (parent && append_entry(n, "..", BROWSER_PARENT)) ++n;
  for (const plat_dir_entry& e : found)
    if (e.name != "." && append_entry(n, e.name.c_str(), e.is_dir ? BROWSER_FOLDER : 0)) ++n;
  // Drops from total to the slots really filled, as "." is skipped and a failed name copy takes no
  // slot.
  browser_list.count = n;
  browser_list.top = 0;
  browser_list.present = 1;
  browser_list.refresh = 1;
  if (n > first_listed) browser_list.entries[first_listed].flags |= BROWSER_CURSOR;
  else if (n > 0) browser_list.entries[0].flags |= BROWSER_CURSOR;
}

int32_t browser_selected_index() {
  for (int32_t i = 0; i < browser_list.count; ++i)
    if (browser_list.entries[i].flags & BROWSER_CURSOR) return i;
  return -1;
}

void browser_move_cursor(int32_t delta) {
  const int32_t i = browser_selected_index();
  if (i < 0) return;
  browser_list.entries[i].flags &= uint8_t(~BROWSER_CURSOR);
  // An entry was found above, so count is at least 1 and the clamp's bounds are valid. At either
  // end of the list j equals i and the flag cleared above is simply set again.
  const int32_t j = std::clamp(i + delta, 0, browser_list.count - 1);
  browser_list.entries[j].flags |= BROWSER_CURSOR;
  keep_cursor_shown(j);
  browser_list.refresh = 1;
}

void browser_toggle_tag() {
  const int32_t i = browser_selected_index();
  if (i >= 0 && !(browser_list.entries[i].flags & BROWSER_FOLDER)) browser_list.entries[i].flags ^= BROWSER_TAGGED;
  browser_list.refresh = 1;
}

void browser_open_selected(browser_params* p) {
  browser_list.refresh = 1;
  const int32_t i = browser_selected_index();
  if (i < 0) return;
  // The entry is copied but its name still points into the list, so each branch below must use the
  // name before it calls browser_list_free.
  const browser_entry e = browser_list.entries[i];
  if (e.flags & BROWSER_FOLDER) {
    if (path_append(p->folder, e.name)) path_append(p->folder, "/");
    browser_list_free();
    return;
  }
  if (e.flags & BROWSER_PARENT) {
    const int32_t len = static_cast<int32_t>(std::strlen(p->folder));
    // Starts at len - 2 to step over the closing slash: "/a/b/" has length 5, the scan finds the
    // slash at index 2 and cuts the path to "/a/". For "/" the loop does not run and the path
    // stays.
    for (int32_t j = len - 2; j >= 0; --j)
      if (p->folder[j] == '/') {
        p->folder[j + 1] = 0;
        break;
      }
    browser_list_free();
    return;
  }
  if (e.flags & BROWSER_DRIVE) {
    std::snprintf(p->folder, sizeof p->folder, "%c:/", e.name[1]);
    browser_list_free();
    return;
  }
  char path[browser_path_max];
  if (std::snprintf(path, sizeof path, "%s%s", p->folder, e.name) >= int(sizeof path)) {
    log_fmt("browser: path too long %s", e.name);
    return;
  }
  image img{};
  if (img_load_stb_file(path, &img) == 0 && img.pixels) {
    // The decoder's block is uncounted; img_free takes it off again.
    mem_total.fetch_add(img_bytes(&img), std::memory_order_relaxed);
    if (img.kind == 1) img_grey8_to_rgb32(&img);
  } else {
    // JPEG and TGA pictures, which that decoder leaves to the engine's own readers, load as
    // every source loads them (counted, 32-bit).
    img = image{};
    if (img_load32(path, &img) != 0 || !img.pixels) {
      log_fmt("browser: no pic file %s", path);
      return;
    }
  }
  if (img.kind != 2) {
    img_free(&img);
    log_fmt("browser: no pic file %s", path);
    return;
  }
  // The decoder marks every picture of more than one channel as carrying alpha; only a
  // picture with some transparency is drawn blended over the background.
  const int64_t count = int64_t(img.width) * img.height;
  bool transparent = false;
  // Byte 3 of a pixel is its alpha, and the scan stops at the first value other than 255. It
  // relies on the kind check above to have turned away pictures that are not 32-bit.
  for (int64_t k = 0; k < count && !transparent; ++k) transparent = img.pixels[k * 4 + 3] != 255;
  img.alpha_mode = transparent ? 2 : 0;
  // The old picture is dropped only now, when the new one is complete, so a failed load leaves it
  // on show.
  drop_picture(p);
  p->picture = img;
  std::memcpy(p->picture_path, path, std::strlen(path) + 1);
  p->loaded = 1;
}

void browser_input(browser_params* p, int32_t kind, uint8_t key, uint8_t ctrl, uint8_t enter,
                   int32_t x, int32_t y, uint8_t left) {
  if (kind == 2 && !ctrl) {
    switch (key) {
      case 'Q': browser_move_cursor(-1); break;
      case 'A': browser_move_cursor(1); break;
      case 'O': browser_move_cursor(-19); break;
      case 'P': browser_move_cursor(19); break;
      case 'R':
        browser_list_free();
        browser_list.refresh = 1;
        break;
      case ' ':
        browser_toggle_tag();
        browser_move_cursor(1);
        break;
      default: break;
    }
  }
  if (enter) browser_open_selected(p);
  if (kind == 3 && left) {
    p->pan_x = x;
    p->pan_y = y;
  }
}

void browser_render(const browser_params* p, uint32_t* frame) {
  if (!frame) return;
  const int32_t sw = screen_width, sh = screen_height;
  std::memset(frame, 0, size_t(sw) * size_t(sh) * 4);
  if (!p->loaded || !p->picture.pixels) return;
  const int32_t pw = p->picture.width, ph = p->picture.height;
  const int32_t pan_x = std::clamp(p->pan_x, 0, sw - 1), pan_y = std::clamp(p->pan_y, 0, sh - 1);
  // Maps the pointer's 0 to sw - 1 onto offsets 0 to pw - sw, so both edges can be reached. A
  // picture 1000 wide in a 640 wide frame with the pointer at 320 gives 360 * 320 / 639 = 180. A
  // narrower picture stays at 0, and sw > 1 keeps the divisor above zero.
  const int32_t ox = pw >= sw && sw > 1 ? int32_t(int64_t(pw - sw) * pan_x / (sw - 1)) : 0;
  const int32_t oy = ph >= sh && sh > 1 ? int32_t(int64_t(ph - sh) * pan_y / (sh - 1)) : 0;
  if (p->picture.alpha_mode == 2) {
    gfx_fill_screen(frame, 255, 192, 0);
    gfx_blit(frame, 0, 0, -1, -1, &p->picture, ox, oy, 1, 0, 255);
  } else {
    gfx_blit_copy(frame, 0, 0, -1, -1, &p->picture, ox, oy);
  }
}

int browser_add_to_pool(browser_params* p) {
  if (!p->loaded || !p->picture.pixels) return 0;
  image* item = nullptr;
  if (!mem_alloc(&item, sizeof(image), 1)) return 0;
  *item = p->picture;
  if (!imgcache_add(item, p->picture_path, "browser")) {
    // Handing it on would leave a picture no one owns: it stays shown here.
    mem_free(item, sizeof(image));
    log_fmt("browser: picture pool full, %s kept", p->picture_path);
    return 0;
  }
  src_broadcast_pool_add(0, item);
  pe_refresh_picture_list();
  // The pool's item now holds the same pixel pointer, so the browser forgets its copy without
  // img_free; freeing here would leave the pool pointing at released pixels.
  p->picture = image{};
  p->loaded = 0;
  return 1;
}

void browser_shown_name(const char* name, uint8_t flags, char* out, int32_t out_size) {
  const int32_t n = static_cast<int32_t>(std::strlen(name));
  char shown[32];
  // Up to 21 bytes are shown whole. The 30-byte "abcdefghijklmnopqrstuvwxyz.png" becomes
  // "abcdefghij..uvwxyz.png", 22 bytes; a folder's name is also put in capitals and cut to 21.
  if (n < 22) std::snprintf(shown, sizeof shown, "%s", name);
  else std::snprintf(shown, sizeof shown, "%.10s..%s", name, name + n - 10);
  if (flags & BROWSER_FOLDER) {
    for (char* c = shown; *c; ++c)
      if (*c >= 'a' && *c <= 'z') *c = char(*c - 32);
    shown[21] = 0;
  }
  std::snprintf(out, size_t(out_size), "%s", shown);
}

namespace {
browser_params* block_of(source_ctx* ctx) {
  return ctx->params ? static_cast<browser_params*>(ctx->params) : &browser_live;
}
}  // namespace

int browser_proc(int32_t msg, source_ctx* ctx) {
  switch (msg) {
    case SRC_MSG_INIT: browser_default_path(&browser_live); break;
    case SRC_MSG_INPUT:
      if (ctx->input) {
        const input_record& in = *ctx->input;
        browser_input(block_of(ctx), in.kind, in.key, in.ctrl, in.enter, in.mouse_x, in.mouse_y, in.left);
      }
      break;
    case SRC_MSG_RENDER:
      if (ctx->frame) browser_render(block_of(ctx), *ctx->frame);
      break;
    case SRC_MSG_BUILD_PANEL: browser_build_panels(ctx); break;
    default: break;
  }
  ctx->live_block = &browser_live;
  ctx->block_size = static_cast<int32_t>(sizeof browser_live);
  return 0;
}
