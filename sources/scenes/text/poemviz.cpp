// poemviz: the poems' words, their layouts and drift, keys, mouse and parameter lines. Words
// belong to their entry and are moved only on the engine thread (layouts, drift); each row
// keeps its own per-frame word fields and scratch picture (the renderer).
#include "sources/scenes/text/poemviz.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/file.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/rng.h"
#include "sources/scenes/scene_colours.h"
#include "core/str.h"
#include "gfx/ttf.h"

// Cuts each poem into a linked list of words, each with its own picture and a place in a cube of
// -512 .. 512, then moves those words by layouts and drift. poemviz_proc routes the messages;
// p->banner selects the poem that layouts and drift act on. Words belong to the entry, not to a
// parameter block, so blocks showing the same poem share its positions. poemviz_entries_free
// releases them, and no word pointer may be kept across a reload.
poem_entry poem_entries[text_list_max];
int32_t poem_count = 0;
poemviz_params poemviz_live;

namespace {
constexpr int32_t time_max = 9999999;

// The parameter lines after "banner": name and field, in the order they are saved.
struct key_row {
  const char* name;
  size_t offset;
  uint8_t byte;  // 1: a byte field (the low 8 bits of the value)
};
// The field's own name becomes the key in saved lines, so renaming a field breaks the reading of
// older saves.
#define INT_KEY(f) {#f, offsetof(poemviz_params, f), 0}
#define BYTE_KEY(f) {#f, offsetof(poemviz_params, f), 1}
// A field missing from this table is neither saved nor loaded, apart from banner, the colours and
// show, which have code of their own.
const key_row keys[] = {
    INT_KEY(time_show),     INT_KEY(x),           INT_KEY(y),          INT_KEY(alfa_max),
    INT_KEY(alfa_freq),     INT_KEY(alfa_fmul),   INT_KEY(alfa_amp),   INT_KEY(scale),
    INT_KEY(scale_time),    INT_KEY(scale_fmul),  INT_KEY(scale_amp),  INT_KEY(hor_s),
    INT_KEY(hor_e),         INT_KEY(pos_x),       INT_KEY(pos_xs),     INT_KEY(pos_xa),
    INT_KEY(pos_y),         INT_KEY(pos_ys),      INT_KEY(pos_ya),     INT_KEY(pos_z),
    INT_KEY(pos_zs),        INT_KEY(pos_za),      INT_KEY(rot_x),      INT_KEY(rot_xs),
    INT_KEY(rot_xa),        INT_KEY(rot_xadd),    INT_KEY(rot_y),      INT_KEY(rot_ys),
    INT_KEY(rot_ya),        INT_KEY(rot_yadd),    INT_KEY(rot_z),      INT_KEY(rot_zs),
    INT_KEY(rot_za),        INT_KEY(rot_zadd),    INT_KEY(shift_x),    INT_KEY(shift_y),
    INT_KEY(shift_z),       BYTE_KEY(global_z),   BYTE_KEY(line),      BYTE_KEY(circ),
    BYTE_KEY(circ_full),    BYTE_KEY(alfa_inv),   BYTE_KEY(alfa_mid),  BYTE_KEY(line_alfa_glob),
    BYTE_KEY(circ_alfa_glob), INT_KEY(line_alfa), INT_KEY(circ_alfa),  INT_KEY(line_n),
    INT_KEY(line_scale),    INT_KEY(circ_scale),  INT_KEY(mid_x),      INT_KEY(mid_y),
    INT_KEY(mid_x_freq),    INT_KEY(mid_x_fmul),  INT_KEY(mid_x_amp),  INT_KEY(mid_y_freq),
    INT_KEY(mid_y_fmul),    INT_KEY(mid_y_amp),   INT_KEY(font_scale), INT_KEY(font_scale_freq),
    INT_KEY(font_scale_fmul), INT_KEY(font_scale_amp), BYTE_KEY(col_grad), BYTE_KEY(grad_type),
    BYTE_KEY(grad_swap),    INT_KEY(param1),      INT_KEY(param2)};
#undef INT_KEY
#undef BYTE_KEY

// The offset must belong to a 32-bit field. Used on a byte field, it would also read or overwrite
// the bytes that follow.
int32_t& int_at(poemviz_params* p, size_t off) {
  return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(p) + off);
}
uint8_t& byte_at(poemviz_params* p, size_t off) { return *(reinterpret_cast<uint8_t*>(p) + off); }

float clamp_cube(float v) { return v < -512.0f ? -512.0f : v > 512.0f ? 512.0f : v; }
// A non-negative draw gives -512 .. 511.
float random_coord() { return static_cast<float>(eng_rand() % 1024 - 512); }

// Into -512 .. 512 by whole turns of 1024; 512 and -512 stay.
float wrap_cube(float v) {
  // An infinite or NaN value has no whole number of turns to take off, so the word goes back to
  // the middle.
  if (!std::isfinite(v)) return 0.0f;
  if (v > 512.0f || v < -512.0f) {
    // Counts the turns at once instead of looping. 600 is 88 beyond the edge, so one turn takes it
    // to -424; -1600 is 1088 beyond, so two turns take it to 448.
    const double turns = std::ceil((std::fabs(v) - 512.0) / 1024.0);
    v = static_cast<float>(v > 0 ? v - turns * 1024.0 : v + turns * 1024.0);
  }
  return v;
}

// Other marks, such as tabs, hyphens and semicolons, stay part of the word.
bool separator(uint16_t c) {
  return c == ' ' || c == ',' || c == '.' || c == '!' || c == '?' || c == 13 || c == 10;
}

// *font_ok false: the text service refused the entry's font for an earlier word (logged
// then), and the word keeps an empty picture without asking again.
poem_word* make_word(const uint16_t* chars, int32_t n, uint8_t end, const text_entry& t, bool* font_ok) {
  poem_word* w = nullptr;
  if (!mem_alloc(reinterpret_cast<uint8_t**>(&w), sizeof(poem_word), 1)) return nullptr;
  // One unit more than the word holds. poemviz_words_free must give back the same size, length +
  // 2: a word of 5 units takes 12 bytes and has length 10.
  if (!mem_alloc(reinterpret_cast<uint8_t**>(&w->text), int64_t{n + 1} * 2, 1)) {
    mem_free(w, sizeof(poem_word));
    return nullptr;
  }
  std::memcpy(w->text, chars, static_cast<size_t>(n) * 2);
  // Counted in bytes, not in characters.
  w->length = n * 2;
  w->end = end;
  if (*font_ok && gfx_ttf_text(reinterpret_cast<const uint8_t*>(w->text), true, w->length, t.font,
                               static_cast<uint8_t>(t.size), t.spacing, t.shift, &w->picture, 8, 8, false) != 0)
    *font_ok = false;
  return w;
}

int32_t entry_by_name(const char* name) {
  if (!name[0]) return -1;  // what a save with nothing shown writes
  for (int32_t i = 0; i < poem_count; ++i)
    if (std::strcmp(poem_entries[i].t.name, name) == 0) return i;
  return -1;
}

// Covers both -1 and an index beyond the present list, such as one kept from a longer list.
// Callers take null as no poem shown.
poem_entry* shown(const poemviz_params* p) {
  return p->banner >= 0 && p->banner < poem_count ? &poem_entries[p->banner] : nullptr;
}

void input(poemviz_params* p, const input_record* in) {
  if (!in) return;
  if (in->kind == 3) {
    // The row's copy of the record holds the pointer in the row's view.
    if (in->left) {
      p->mid_x = in->mouse_x;
      p->mid_y = in->mouse_y;
    }
    return;
  }
  if (in->kind != 2) return;
  const uint8_t k = in->key;
  // Ctrl with a poem's key chooses and shows it. The return keeps Ctrl presses away from the
  // layout and stepping keys below, so a poem may use 1 or Q as its key.
  if (in->ctrl) {
    for (int32_t i = 0; i < poem_count; ++i)
      if (poem_entries[i].t.loaded && static_cast<uint8_t>(poem_entries[i].t.key) == k) {
        p->banner = i;
        p->show = 1;
        break;
      }
    return;
  }
  // Keys 1 to 4 select layouts 0 to 3.
  if (k >= '1' && k <= '4') {
    poemviz_layout(p, k - '1');
  } else if (k == 'Q') {
    // Steps down through -1, the state with no poem, and then wraps to the last. With three poems,
    // Q gives 2, 1, 0, -1, 2; W below runs the other way.
    if (poem_count > 0) p->banner = p->banner <= -1 ? poem_count - 1 : p->banner - 1;
  } else if (k == 'W') {
    if (poem_count > 0) p->banner = p->banner >= poem_count - 1 ? -1 : p->banner + 1;
  }
}

void save(poemviz_params* p, src_line_writer w) {
  if (!w) return;
  char line[96];
  const poem_entry* e = shown(p);
  // Has to be the first line, since reading it back sets x and y to -1 and the table's own lines
  // then restore them.
  std::snprintf(line, sizeof line, "banner,%s", e ? e->t.name : "");
  w(line);
  for (const key_row& k : keys) {
    std::snprintf(line, sizeof line, "%s,%d", k.name, k.byte ? byte_at(p, k.offset) : int_at(p, k.offset));
    w(line);
  }
  const poem_rgb* cols[4] = {&p->col1, &p->col2, &p->col3, &p->col4};
  for (int32_t c = 0; c < 4; ++c) {
    std::snprintf(line, sizeof line, "col%d,%d,%d,%d", c + 1, cols[c]->r, cols[c]->g, cols[c]->b);
    w(line);
  }
  w("show");
}

void load_line(poemviz_params* p, const char* line) {
  if (!line) return;
  char key[32], value[text_line_size];
  str_field0(line, key);
  if (std::strlen(key) >= sizeof key - 1) return;
  str_field1(line, value);
  if (!std::strcmp(key, "load")) {
    if (poem_count < text_list_max) poemviz_parse_entry(value);
  } else if (!std::strcmp(key, "banner")) {
    const int32_t i = entry_by_name(value);
    if (i < 0) return;
    p->banner = i;
    p->x = p->y = -1;
  } else if (!std::strcmp(key, "time_show")) {
    // Also in the key table, but caught here first so that the value is clamped when read.
    p->time_show = str_atoi_clamped(value, 0, time_max);
  } else if (!std::strcmp(key, "show")) {
    p->show = 1;
    p->show_start = eng_time_ms;
  } else if (!std::strncmp(key, "col", 3) && key[3] >= '1' && key[3] <= '4' && !key[4]) {
    poem_rgb* cols[4] = {&p->col1, &p->col2, &p->col3, &p->col4};
    char g[16], b[16];
    str_field2(line, g);
    str_field3(line, b);
    poem_rgb& c = *cols[key[3] - '1'];
    // The low 8 bits are kept, so 300 becomes 44.
    c.r = static_cast<uint8_t>(str_atoi(value));
    c.g = static_cast<uint8_t>(str_atoi(g));
    c.b = static_cast<uint8_t>(str_atoi(b));
  } else {
    // A key found nowhere in the table is ignored.
    for (const key_row& k : keys)
      if (!std::strcmp(key, k.name)) {
        const int32_t v = str_atoi(value);
        if (k.byte) byte_at(p, k.offset) = static_cast<uint8_t>(v);
        else int_at(p, k.offset) = v;
        return;
      }
  }
}
}  // namespace

void poemviz_reset(poemviz_params* p) {
  *p = poemviz_params{};
  // The block has just been zeroed, so the lines below list the fields that start at something
  // else.
  p->banner = -1;
  p->x = p->y = -1;
  p->scale_now = 512.0f;
  p->alfa_max = 255;
  p->alfa_freq = 10000;
  p->scale = 512;
  p->scale_time = 10000;
  p->hor_e = 1024;
  p->pos_xs = p->pos_ys = p->pos_zs = 1;
  p->rot_xs = p->rot_ys = p->rot_zs = 1;
  p->global_z = 1;
  p->line_alfa_glob = p->circ_alfa_glob = 1;
  p->line_alfa = p->circ_alfa = 128;
  // Taken from the frame size at the time of the reset; a later change of size does not move it.
  p->mid_x = screen_width / 2;
  p->mid_y = screen_height / 2;
  p->mid_x_freq = p->mid_y_freq = 10000;
  p->font_scale = 64;
  p->font_scale_freq = 10000;
  p->col1 = p->col2 = p->col3 = p->col4 = poem_rgb{255, 255, 255};
  p->param1 = 64;
  p->param2 = 8;
}

// Expects UTF-16 with the low byte first, after two opening bytes that are skipped. The caller
// owns the returned list and releases it with poemviz_words_free; *count matches its length even
// when memory runs out part way.
poem_word* poemviz_split(const uint8_t* file, int32_t size, const text_entry& t, int32_t* count) {
  *count = 0;
  if (!file || size < 2) return nullptr;
  // An odd last byte is dropped: sizes 12 and 13 both give 5 units.
  const int32_t units = (size - 2) / 2;
  poem_word* head = nullptr;
  // Points at the link to fill next, so the first word needs no case of its own and the text's
  // order is kept.
  poem_word** tail = &head;
  static thread_local uint16_t word[poem_word_max];
  int32_t n = 0;
  float x = 0, y = 0, z = 0;
  bool font_ok = true;
  // Runs one step past the last unit, so a word that ends with the file is still closed. That step
  // has c = 0 and so does not mark the end of a sentence.
  for (int32_t i = 0; i <= units; ++i) {
    const uint16_t c = i < units ? static_cast<uint16_t>(file[2 + 2 * i] | file[3 + 2 * i] << 8) : 0;
    if (i < units && !separator(c)) {
      // Units beyond poem_word_max are dropped; the word is shortened, not split in two.
      if (n < poem_word_max) word[n++] = c;
      continue;
    }
    // Runs of separators give no empty words. The word is closed by the first separator after it,
    // so a full stop that follows a space marks no sentence end.
    if (n == 0) continue;
    poem_word* w = make_word(word, n, c == '.' || c == '!' || c == '?', t, &font_ok);
    n = 0;
    if (!w) break;
    // A short step from the previous word, -64 .. 63 on each axis for a non-negative draw, keeps
    // neighbours in the text close together in the cube.
    x = clamp_cube(x + static_cast<float>(eng_rand() % 128 - 64));
    y = clamp_cube(y + static_cast<float>(eng_rand() % 128 - 64));
    z = clamp_cube(z + static_cast<float>(eng_rand() % 128 - 64));
    w->x = x;
    w->y = y;
    w->z = z;
    *tail = w;
    tail = &w->next;
    ++*count;
  }
  return head;
}

void poemviz_layout(poemviz_params* p, int32_t layout) {
  // Stored even when no poem is shown.
  p->layout = layout;
  poem_entry* e = shown(p);
  if (!e) return;
  // A negative step from a parameter line (the walk's divisor 0 at -1) steps by 1.
  const int32_t p1 = p->param1 < 0 ? 1 : p->param1;
  // The draw less p1 + 1 spans -(p1 + 1) .. p1. With param1 at 64, walk is 130 and the step is -65
  // .. 64. The sum is taken in 64 bits because doubling a large param1 would overflow 32.
  const int64_t walk = 2 * int64_t{p1} + 2;
  float x = 0, y = 0, z = 0;
  auto restart = [&]() {
    x = random_coord();
    y = random_coord();
    z = random_coord();
  };
  if (layout == 0) restart();
  if (layout == 2) x = y = z = -512.0f;
  for (poem_word* w = e->words; w; w = w->next) {
    switch (layout) {
      case 0:
        x = clamp_cube(x + static_cast<float>(eng_rand() % walk - p1 - 1));
        y = clamp_cube(y + static_cast<float>(eng_rand() % walk - p1 - 1));
        z = clamp_cube(z + static_cast<float>(eng_rand() % walk - p1 - 1));
        w->x = x;
        w->y = y;
        w->z = z;
        // The next sentence starts from a new random place, so the words of one sentence form a
        // cluster.
        if (w->end) restart();
        break;
      case 1:
        w->x = random_coord();
        w->y = random_coord();
        w->z = random_coord();
        break;
      case 2:
        w->x = x;
        w->y = y;
        w->z = z;
        // Words advance along z by param1 while y climbs by param2. With 64 and 8, 17 words fit
        // from z = -512 to 512, the last at y = -384; then z and y go back to -512 and x moves on
        // by 64.
        z += static_cast<float>(p1);
        y += static_cast<float>(p->param2);
        if (z > 512.0f) {
          x += 64.0f;
          z = y = -512.0f;
        }
        // 512 itself is allowed, so the first x beyond it is 576, which comes back as -448.
        if (x > 512.0f) x -= 1024.0f;
        if (w->end) restart();
        break;
      default:
        // Places the word outside the cube, at -3071 .. -1024 for a non-negative draw. The next
        // poemviz_drift wraps it inside.
        w->x = static_cast<float>(-1024 - eng_rand() % 2048);
        w->y = random_coord();
        w->z = random_coord();
        break;
    }
  }
}

// A shift of 1024 moves a word one unit per millisecond, so 512 over a 20 ms step moves it 10.
// Poems not shown keep their places. Since the words are shared, a second call in the same tick
// moves them again.
void poemviz_drift(const poemviz_params* p, int32_t step_ms) {
  poem_entry* e = shown(p);
  if (!e) return;
  const float t = static_cast<float>(step_ms);
  const float dx = static_cast<float>(p->shift_x) / 1024.0f * t;
  const float dy = static_cast<float>(p->shift_y) / 1024.0f * t;
  const float dz = static_cast<float>(p->shift_z) / 1024.0f * t;
  for (poem_word* w = e->words; w; w = w->next) {
    w->x = wrap_cube(w->x + dx);
    w->y = wrap_cube(w->y + dy);
    w->z = wrap_cube(w->z + dz);
  }
}

void poemviz_take_colours(poemviz_params* p) {
  poem_rgb* cols[4] = {&p->col1, &p->col2, &p->col3, &p->col4};
  for (int32_t k = 0; k < 4; ++k) {
    // Entry 0 of the tool colours is passed over; 1 to 4 go to col1 to col4.
    const tool_colour& c = tool_colours[k + 1];
    *cols[k] = poem_rgb{static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b)};
  }
}

void poemviz_parse_entry(const char* line) {
  if (poem_count >= text_list_max) return;
  poem_entry& e = poem_entries[poem_count];
  // Nothing is released here, because the slot past the count holds no words: a line that is not
  // counted fails before any are made.
  e = poem_entry{};
  if (text_list_parse(line, "poemviz", "Poemviz:", &e.t) != 0) return;
  if (text_entry_load(&e.t) >= 0) {
    e.words = poemviz_split(e.t.text, e.t.file_size, e.t, &e.word_count);
    e.t.loaded = 1;
  }
  // Counted even when the text could not be loaded. The entry then keeps loaded at 0 and has no
  // words: its key does not choose it, but Q and W can still step onto it.
  ++poem_count;
}

int poemviz_load_list(source_ctx* ctx) {
  // Sets the count back to 0 so that parsing fills from the first slot, and also calls
  // poemviz_rows_free, which poemviz_rows_alloc below answers once the list is read. A failed read
  // returns before that.
  poemviz_entries_free();
  if (text_list_read("poemviz/list.txt", poemviz_parse_entry, &poem_count) != 0) {
    log_msg("Poemviz: error load dat\\poemviz\\list.txt");
    if (ctx) ctx->init_error = 1;
    return -1;
  }
  poemviz_rows_alloc();
  return 0;
}

void poemviz_words_free(poem_word* w) {
  while (w) {
    // Read before the word is released, since the link lies inside the freed record.
    poem_word* next = w->next;
    img_free(&w->picture);
    mem_free(w->text, int64_t{w->length} + 2);
    mem_free(w, sizeof(poem_word));
    w = next;
  }
}

void poemviz_entries_free() {
  for (poem_entry& e : poem_entries) {
    // The words and the text must go before the assignment clears the pointers to them.
    poemviz_words_free(e.words);
    if (e.t.text) file_free(e.t.text, e.t.file_size);
    e = poem_entry{};
  }
  poem_count = 0;
  poemviz_rows_free();
}

int poemviz_proc(int32_t msg, source_ctx* ctx) {
  poemviz_params* p = ctx && ctx->params ? static_cast<poemviz_params*>(ctx->params) : &poemviz_live;
  switch (msg & 0xFF) {
    case SRC_MSG_INIT:
      poemviz_load_list(ctx);
      break;
    case SRC_MSG_RESET:
    case SRC_MSG_CLOSE:
      // Resets the live block even if the context carries another one.
      poemviz_reset(&poemviz_live);
      break;
    case SRC_MSG_TICK:
      // The tick, input, render, save and load-line messages read ctx without a test and need it
      // non-null.
      poemviz_drift(p, ctx->time_step);
      break;
    case SRC_MSG_INPUT:
      input(p, ctx->input);
      break;
    case SRC_MSG_RENDER:
      if (ctx->frame && *ctx->frame) poemviz_render(p, *ctx->frame, ctx->row);
      break;
    case SRC_MSG_SAVE:
      save(p, ctx->write_line);
      break;
    case SRC_MSG_LOAD_LINE:
      load_line(p, ctx->line);
      break;
    case SRC_MSG_BUILD_PANEL:
      poemviz_panels_build(ctx);
      break;
    default:
      break;
  }
  if (ctx) {
    ctx->live_block = &poemviz_live;
    ctx->block_size = sizeof poemviz_live;
  }
  return 0;
}
