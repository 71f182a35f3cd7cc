// banner: two texts typed out in cycles over a black frame, chosen by hot keys, started by S,
// hidden by H. The entries and their load-time pictures are shared; every row sets the typed
// part into pictures of its own, so rows on render threads never write the same picture.
#include "sources/scenes/text/banner.h"

#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/file.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/blitters.h"
#include "gfx/raster.h"
#include "gfx/ttf.h"

// Draws up to two texts, each as a growing prefix set into an 8-bit picture and blitted over a
// cleared frame. Messages enter at banner_proc, which picks the parameter block and passes it to
// the input, save, load or render helper. Loading appends parsed lines to banner_entries and
// raises banner_count; drawing accepts indices below that count. Blocks store an entry's index
// rather than a pointer, so reloading the list can change what a stored index shows.
banner_entry banner_entries[text_list_max];
int32_t banner_count = 0;
banner_params banner_live;

namespace {
// One pair of pictures for each render row. banner_render still clears the frame for a row outside
// 0 .. 5, but draws no text.
constexpr int32_t row_slots = 6;
constexpr int32_t time_max = 9999999;

// A row's picture of one banner.
struct row_picture {
  image img;
};
row_picture row_pictures[row_slots][2];

// The show flags and cycle starts keep their values. With both entries at -1 nothing is drawn,
// whatever the flags say.
void reset(banner_params* p) {
  p->banner = -1;
  p->time_show = 5000;
  p->pos_x = -1;
  p->pos_y = -1;
  p->banner2 = -1;
  p->time2_show = 5000;
  p->pos2_x = -1;
  p->pos2_y = -1;
  p->time_cycle = 60000;
  p->time2_cycle = 60000;
}

// Skips the two bytes that open a Unicode text. The load-time picture and the typed part both go
// through here, so they begin at the same character.
const char* text_start(const text_entry& t) { return reinterpret_cast<const char*>(t.text) + (t.unicode ? 2 : 0); }

// The first n bytes of the entry into the row's picture, reusing its block. The text service
// keeps the block only for a picture no larger than the one the record holds (else it takes a
// new one, which may come back at the same address), so clearing the record's own picture
// clears every byte the next picture can use.
void set_typed(row_picture* rp, const banner_entry& e, int32_t n) {
  if (rp->img.pixels) std::memset(rp->img.pixels, 0, static_cast<size_t>(img_bytes(&rp->img)));
  // A UTF-16 text cut at an odd byte still shows the character that byte begins.
  if (e.t.unicode && (n & 1) && n < e.t.length) ++n;
  gfx_ttf_text(reinterpret_cast<const uint8_t*>(text_start(e.t)), e.t.unicode != 0, n, e.t.font,
               static_cast<uint8_t>(e.t.size), e.t.spacing, e.t.shift, &rp->img, 0, 0, true);
}

// Drawing writes to the parameter block: once a cycle has run out, *start moves to the present
// time. The frame that notices this still uses the old elapsed time, so typing begins again on the
// frame after. A cycle shorter than the show time cuts the typing off: with 101 bytes, a show time
// of 5000 and a cycle of 1000, about 21 bytes appear before the restart.
void draw_one(int32_t index, int32_t* start, int32_t show_ms, int32_t cycle, int32_t x, int32_t y,
              uint32_t* frame, row_picture* rp) {
  if (index < 0 || index >= banner_count) return;
  const banner_entry& e = banner_entries[index];
  if (!e.t.loaded) return;
  const int64_t elapsed = int64_t{eng_time_ms} - *start;
  if (elapsed > cycle) *start = eng_time_ms;
  const int32_t n = banner_typed(e.t.length, elapsed, show_ms);
  if (n <= 0 || e.font_failed) return;
  set_typed(rp, e, n);
  if (!rp->img.pixels) return;
  int32_t px, py;
  banner_place(x, y, rp->img.width, rp->img.height, &px, &py);
  gfx_blit_grey8_alpha(frame, px, py, rp->img.width, rp->img.height, &rp->img, 0, 0, 255);
}

// The first of several entries with the same name wins.
int32_t entry_by_name(const char* name) {
  if (!name[0]) return -1;  // what a save with nothing shown writes
  for (int32_t i = 0; i < banner_count; ++i)
    if (std::strcmp(banner_entries[i].t.name, name) == 0) return i;
  return -1;
}

void input(banner_params* p, const input_record* in) {
  if (!in || in->kind != 2) return;
  const uint8_t k = in->key;
  // Ctrl suppresses the choice of an entry, but S and H below still work with it held.
  if (!in->ctrl) {
    for (int32_t i = 0; i < banner_count; ++i) {
      const banner_entry& e = banner_entries[i];
      if (!e.t.loaded || static_cast<uint8_t>(e.t.key) != k) continue;
      if (in->left_alt) {
        p->banner2 = i;
        // Anything but 1 keeps the banner off the frame, so a newly chosen text waits for S or a
        // "show" line.
        p->show2 = 0;
      } else {
        p->banner = i;
        p->show = 0;
        p->time_show = 5000;
      }
      p->time2_show = 5000;
      break;
    }
  }
  // Tested after the entry keys, not instead of them: an entry whose own key is S is chosen and
  // started by the same press.
  if (k == 'S') {
    p->show = p->show2 = 1;
    p->cycle_start = p->cycle_start2 = eng_time_ms;
  } else if (k == 'H') {
    p->show = p->show2 = 2;
  }
}

void save(const banner_params* p, src_line_writer w) {
  if (!w) return;
  char line[96];
  auto name = [](int32_t i) { return i >= 0 && i < banner_count ? banner_entries[i].t.name : ""; };
  // Entries are saved by name, so they can be found again if their order in the list changes. The
  // two banner lines must come before the positions, because load_line sets a banner's position
  // back to -1 when it reads its name.
  std::snprintf(line, sizeof line, "banner,%s", name(p->banner));
  w(line);
  std::snprintf(line, sizeof line, "banner2,%s", name(p->banner2));
  w(line);
  const struct {
    const char* key;
    int32_t v;
  } values[] = {{"time_show", p->time_show},   {"time2_show", p->time2_show}, {"time_cycle", p->time_cycle},
                {"time2_cycle", p->time2_cycle}, {"pos_x", p->pos_x},         {"pos_y", p->pos_y},
                {"pos2_x", p->pos2_x},         {"pos2_y", p->pos2_y}};
  for (const auto& v : values) {
    std::snprintf(line, sizeof line, "%s,%d", v.key, v.v);
    w(line);
  }
  // Written whatever the flags hold, so reading the lines back starts both cycles at the moment of
  // loading.
  w("show");
  w("show2");
}

void load_line(banner_params* p, const char* line) {
  if (!line) return;
  char key[32], value[text_line_size];
  str_field0(line, key);
  if (std::strlen(key) >= sizeof key - 1) return;  // longer than any key: no key
  str_field1(line, value);
  if (!std::strcmp(key, "load")) {
    if (banner_count < text_list_max) banner_parse_entry(value);
  } else if (!std::strcmp(key, "banner") || !std::strcmp(key, "banner2")) {
    const int32_t i = entry_by_name(value);
    // An empty or unknown name leaves both the chosen entry and its position as they were.
    if (i < 0) return;
    // Index 6 is the terminator of "banner" but the digit of "banner2".
    const bool first = key[6] == 0;
    (first ? p->banner : p->banner2) = i;
    (first ? p->pos_x : p->pos2_x) = -1;
    (first ? p->pos_y : p->pos2_y) = -1;
  } else if (!std::strcmp(key, "show")) {
    p->show = 1;
    p->cycle_start = eng_time_ms;
  } else if (!std::strcmp(key, "show2")) {
    p->show2 = 1;
    p->cycle_start2 = eng_time_ms;
  } else {
    const struct {
      const char* key;
      int32_t* field;
      bool clamped;
    } values[] = {{"time_show", &p->time_show, true},   {"time2_show", &p->time2_show, true},
                  {"time_cycle", &p->time_cycle, true}, {"time2_cycle", &p->time2_cycle, true},
                  {"pos_x", &p->pos_x, false},          {"pos_y", &p->pos_y, false},
                  {"pos2_x", &p->pos2_x, false},        {"pos2_y", &p->pos2_y, false}};
    // Times are held to 0 .. time_max, while positions may be negative, -1 in x being the request
    // for centring.
    for (const auto& v : values)
      if (!std::strcmp(key, v.key)) *v.field = v.clamped ? str_atoi_clamped(value, 0, time_max) : str_atoi(value);
  }
}
}  // namespace

// The first byte shows at once and the last one when the show time is reached. For 11 bytes over
// 5000 ms, 0 ms gives 1, 2500 ms gives 10 * 2500 / 5000 + 1 = 6, and 4999 ms gives 10. The product
// is taken in 64 bits because a long text and a long time would overflow 32.
int32_t banner_typed(int32_t length, int64_t elapsed, int32_t show_ms) {
  if (length <= 0) return 0;
  int64_t n = length;
  if (elapsed < show_ms) n = show_ms > 0 ? int64_t{length - 1} * elapsed / show_ms + 1 : length;
  // The lower bound matters when the clock stands before the cycle's start: the elapsed time is
  // then negative and one byte is still shown.
  return static_cast<int32_t>(n < 1 ? 1 : n > length ? length : n);
}

// x alone makes the choice, so y is ignored when x is -1. A 400 x 50 picture on a 1920 x 1080
// frame then goes to 760, 1029.
void banner_place(int32_t x, int32_t y, int32_t w, int32_t h, int32_t* out_x, int32_t* out_y) {
  if (x == -1) {
    *out_x = (screen_width - w) / 2;
    *out_y = screen_height - h - 1;
  } else {
    *out_x = x;
    *out_y = y;
  }
}

void banner_render(banner_params* p, uint32_t* frame, int32_t row) {
  gfx_clear(frame);
  if (row < 0 || row >= row_slots) return;
  if (p->banner != -1 && p->show == 1)
    draw_one(p->banner, &p->cycle_start, p->time_show, p->time_cycle, p->pos_x, p->pos_y, frame,
             &row_pictures[row][0]);
  if (p->banner2 != -1 && p->show2 == 1)
    draw_one(p->banner2, &p->cycle_start2, p->time2_show, p->time2_cycle, p->pos2_x, p->pos2_y, frame,
             &row_pictures[row][1]);
}

// The pointer leads into shared storage: the row's next render changes the picture, and
// banner_entries_free releases its pixels.
const image* banner_row_picture(int32_t row, int32_t which) {
  if (row < 0 || row >= row_slots || which < 0 || which > 1) return nullptr;
  return &row_pictures[row][which].img;
}

// Fills the slot just past the counted entries. A line that fails to parse or load is not counted,
// so the next line takes the same slot.
void banner_parse_entry(const char* line) {
  if (banner_count >= text_list_max) return;
  banner_entry& e = banner_entries[banner_count];
  // Must come before the assignment, which would otherwise drop the pointer to the picture's
  // block.
  img_free(&e.picture);
  e = banner_entry{};
  if (text_list_parse(line, "banner", "> banner <", &e.t) != 0) return;
  if (text_entry_load(&e.t) < 0) {
    log_fmt("> banner < error loading text file: %s", e.t.path);
    return;
  }
  // An empty text gets no picture but still counts as an entry, and so does one whose font was
  // refused.
  if (e.t.length > 0 &&
      gfx_ttf_text(reinterpret_cast<const uint8_t*>(text_start(e.t)), e.t.unicode != 0, e.t.length, e.t.font,
                   static_cast<uint8_t>(e.t.size), e.t.spacing, e.t.shift, &e.picture, 0, 0, false) != 0)
    e.font_failed = 1;
  e.t.loaded = 1;
  ++banner_count;
}

int banner_load_list(source_ctx* ctx) {
  banner_entries_free();
  if (text_list_read("banner/list.txt", banner_parse_entry, &banner_count) != 0) {
    log_msg("Banner: error load dat\\banner\\list.txt");
    if (ctx) ctx->init_error = 1;
    return -1;
  }
  return 0;
}

void banner_entries_free() {
  // Walks the whole array rather than the counted part, so a slot filled by an uncounted line is
  // emptied too. The file size is needed to release the text, hence the reset comes last.
  for (banner_entry& e : banner_entries) {
    if (e.t.text) file_free(e.t.text, e.t.file_size);
    img_free(&e.picture);
    e = banner_entry{};
  }
  for (auto& slots : row_pictures)
    for (row_picture& rp : slots) {
      img_free(&rp.img);
      rp = row_picture{};
    }
  banner_count = 0;
}

// Works on the context's block if it has one, otherwise on the live block. Input, render, save and
// load-line messages read ctx directly and need it non-null.
int banner_proc(int32_t msg, source_ctx* ctx) {
  banner_params* p = ctx && ctx->params ? static_cast<banner_params*>(ctx->params) : &banner_live;
  switch (msg & 0xFF) {
    case SRC_MSG_INIT:
      banner_load_list(ctx);
      break;
    case SRC_MSG_RESET:
    case SRC_MSG_CLOSE:
      // Acts on the live block even when the context carries another one.
      reset(&banner_live);
      break;
    case SRC_MSG_INPUT:
      input(p, ctx->input);
      break;
    case SRC_MSG_RENDER:
      if (ctx->frame && *ctx->frame) banner_render(p, *ctx->frame, ctx->row);
      break;
    case SRC_MSG_SAVE:
      save(p, ctx->write_line);
      break;
    case SRC_MSG_LOAD_LINE:
      load_line(p, ctx->line);
      break;
    case SRC_MSG_BUILD_PANEL:
      banner_panels_build(ctx);
      break;
    default:
      break;
  }
  // Answered for each message, unknown ones included, so the host learns the block's address and
  // size from whichever comes first.
  if (ctx) {
    ctx->live_block = &banner_live;
    ctx->block_size = sizeof banner_live;
  }
  return 0;
}
