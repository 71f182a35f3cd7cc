// zq-3d's entry procedure: start-up, reset, keys and knobs, textures and the row's close.
#include "sources/scenes/zq3d/zq3d.h"

#include <cstring>
#include <new>

#include "core/clock.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/image.h"
#include "gfx/imgcache.h"
#include "gfx/pe_kernels.h"
#include "gui/gui_window.h"
#include "mixer/mixer_state.h"

// Routes the host's messages to the viewer's start-up, reset, input, rendering and panels, and
// holds the tables its renderer works from. INIT loads the models, prepares the primitive lists
// and empties the texture table; POOL_READY then fills that table from the image cache, so it has
// to come after INIT. Key and knob input edits the row's own parameter block when the context
// carries one, else the shared live block. Lists and draw states exist for four rows, which is why
// row numbers are checked against 4.
image* zq3d_textures[256];
int32_t zq3d_texture_count;
zq3d_prim* zq3d_prim_lists[4];
int32_t zq3d_prim_counts[4];
// Each row starts with line step 1, no colour, no effect and flat level 255, at which a filled
// face's brightness depends wholly on its normal.
zq3d_draw_state zq3d_draw[4] = {{0, 1, nullptr, 0, 0, 255, {}}, {0, 1, nullptr, 0, 0, 255, {}},
                                {0, 1, nullptr, 0, 0, 255, {}}, {0, 1, nullptr, 0, 0, 255, {}}};
zq3d_transform zq3d_master_store[4][2];

namespace {
zq3d_params live;

zq3d_params* params_of(source_ctx* ctx) {
  return ctx && ctx->params ? static_cast<zq3d_params*>(ctx->params) : &live;
}

// n + 1, or 0 at the count; n - 1, or the last below 0.
int32_t next_of(int32_t n, int32_t count) { return n + 1 >= count ? 0 : n + 1; }
int32_t prev_of(int32_t n, int32_t count) { return n - 1 < 0 ? count - 1 : n - 1; }

// Runs through all four rows even after a failed allocation, so every count and dot index is still
// reset; the failure is passed on through init_error.
int init(source_ctx* ctx) {
  zq3d_load_list();
  bool ok = true;
  for (int32_t r = 0; r < 4; ++r) {
    // Allocates only where no list exists, so a second INIT reuses the buffers instead of leaking
    // them.
    if (!zq3d_prim_lists[r]) zq3d_prim_lists[r] = new (std::nothrow) zq3d_prim[zq3d_prim_capacity];
    ok &= zq3d_prim_lists[r] != nullptr;
    // Besides zeroing the row's count, this creates the dots drawer's index on the first call.
    zq3d_dots_index_clear(r);
  }
  // The pointers are dropped, not freed: collect_textures takes them from the image cache.
  for (image*& t : zq3d_textures) t = nullptr;
  zq3d_texture_count = 0;
  if (!ok) {
    log_msg("zq-3d: out of memory for the primitive lists");
    if (ctx) ctx->init_error = 1;
  }
  return ok ? 1 : 0;
}

// Packs the cache's images of kind 2 without gaps, so a layer's txt counts textures, not cache
// entries: matches at cache entries 0, 3 and 5 become textures 0, 1 and 2. Starting from 0 lets a
// repeated call rebuild the table instead of appending to it.
void collect_textures() {
  zq3d_texture_count = 0;
  const int32_t n = imgcache_count();
  for (int32_t i = 0; i < n && i < 256; ++i) {
    image* img = imgcache_get(i);
    if (img && img->kind == 2) zq3d_textures[zq3d_texture_count++] = img;
  }
}

void reset(source_ctx* ctx) {
  zq3d_reset_block(&live);
  const int32_t row = ctx ? ctx->row : 0;
  if (row < 4)
    if (uint32_t* w = pe_work_frame(row))
      std::memset(w, 0, static_cast<size_t>(screen_width) * screen_height * 4);
}

// Levels for Ctrl+0 to Ctrl+9: 0 is none, then each digit doubles the last, so 5 gives 16, and 9
// ends at 255.
const int32_t distort_levels[10] = {0, 1, 2, 4, 8, 16, 32, 64, 128, 255};

void plain_key(zq3d_params* p, uint8_t k) {
  const int32_t mc = zq3d_model_count, tc = zq3d_texture_count;
  // With no models there is nothing to choose.
  if (mc > 0) {
    // Choices wrap at both ends: with 3 models, W goes from 2 to 0 and Q from 0 to 2.
    if (k == 'W') p->l1.model = next_of(p->l1.model, mc);
    if (k == 'Q') p->l1.model = prev_of(p->l1.model, mc);
    if (k == 'S') p->l2.model = next_of(p->l2.model, mc);
    if (k == 'A') p->l2.model = prev_of(p->l2.model, mc);
  }
  switch (k) {
    case 'R': p->l1.txt = next_of(p->l1.txt, tc); break;
    case 'E': p->l1.txt = prev_of(p->l1.txt, tc); break;
    case 'F': p->l2.txt = next_of(p->l2.txt, tc); break;
    case 'D': p->l2.txt = prev_of(p->l2.txt, tc); break;
    case 'T': p->l1.tmap ^= 1; break;
    case 'U': p->l1.on ^= 1; break;
    case 'Y': p->l1.flat ^= 1; break;
    case 'G': p->l2.tmap ^= 1; break;
    case 'J': p->l2.on ^= 1; break;
    case 'H': p->l2.flat ^= 1; break;
    case 'M': p->merge_on ^= 1; break;
    // Stores the start time with the duration; pressing the key again restarts the effect from
    // now.
    case 'P':
      p->show_effect_obj1 = 1;
      p->show_effect_obj1_time = 1000;
      p->show_effect_obj1_stamp = eng_time_ms;
      break;
    case 'L':
      p->show_effect_obj2 = 1;
      p->show_effect_obj2_time = 1000;
      p->show_effect_obj2_stamp = eng_time_ms;
      break;
    default: break;
  }
}

// Ctrl keys: one layer's distortion and object morph.
void ctrl_key(zq3d_distort* d, uint8_t k, bool log_toggle) {
  if (k >= '0' && k <= '9') {
    // The range check above keeps the index within the table's ten entries.
    d->level = distort_levels[k - '0'];
    return;
  }
  switch (k) {
    case 'Z': d->style = 0; break;
    case 'X': d->style = 1; break;
    case 'C': d->style = 2; break;
    case 'V': d->style = 3; break;
    case 'A': d->style = 4; break;
    case 'Q': d->type = 0; break;
    case 'W': d->type = 1; break;
    case 'E': d->type = 2; break;
    case 'R': d->type = 3; break;
    // M, N and B flip the z, y and x bits: from 7, N leaves 5, which is x and z.
    case 'M': d->component ^= 1; break;
    case 'N': d->component ^= 2; break;
    case 'B': d->component ^= 4; break;
    case 'L': d->dir ^= 1; break;
    case 'K': d->dir ^= 2; break;
    case 'J': d->dir ^= 4; break;
    // Restores style, type and masks with all three axes on; level, sound switch and object morph
    // are untouched.
    case 'I':
      d->style = 0;
      d->type = 0;
      d->component = 7;
      d->dir = 0;
      break;
    case 'D':
      d->fft_distort ^= 1;
      if (log_toggle) log_fmt("fft distort: %d", static_cast<int32_t>(d->fft_distort));
      break;
    case 'T':
      d->obj_morph ^= 1;
      // Stamped only when switching on, so the morph's time counts from that key press.
      if (d->obj_morph) d->obj_morph_stamp = eng_time_ms;
      break;
    default: break;
  }
}

// The modifiers pick what the row's three knobs turn: layer 1's added rotation by default, its
// position with shift, the sound settings with left Alt, and nothing with both. Ctrl makes
// rotation and position steps ten times larger.
void knobs(zq3d_params* p, const input_record* in, int32_t row) {
  if (row < 0 || row > 3) return;
  int32_t* fields[3];
  int32_t mul[3], lo[3], hi[3];
  if (!in->left_alt) {
    const bool pos = in->shift != 0;
    zq3d_transform& t = p->t1;
    int32_t* f[3] = {pos ? &t.pos_x : &t.rot_xadd, pos ? &t.pos_y : &t.rot_yadd,
                     pos ? &t.pos_z : &t.rot_zadd};
    for (int i = 0; i < 3; ++i) {
      fields[i] = f[i];
      mul[i] = pos ? (in->left_ctrl ? 100 : 10) : (in->left_ctrl ? 1000 : 100);
      lo[i] = pos ? -10000 : -40000;
      hi[i] = -lo[i];
    }
  } else if (!in->shift) {
    fields[0] = &p->fft_gain;
    fields[1] = &p->fft_bins;
    fields[2] = &p->fft_floor;
    // Gain and bins stop at 1, while the floor may go down to 0.
    const int32_t l[3] = {1, 1, 0}, h[3] = {256, 1024, 256};
    for (int i = 0; i < 3; ++i) {
      mul[i] = 1;
      lo[i] = l[i];
      hi[i] = h[i];
    }
  } else {
    return;
  }
  for (int i = 0; i < 3; ++i) {
    // An untouched knob's field is not even clamped, so a value loaded outside the range stays
    // until its knob turns.
    if (!in->knob_changed[row][i]) continue;
    // The sum is formed in 64 bits and clamped before it is narrowed, so a large delta cannot
    // overflow: position 9950 with delta 8 and step 10 gives 10030, stored as 10000.
    const int64_t v = int64_t{*fields[i]} + int64_t{in->knob_delta[row][i]} * mul[i];
    *fields[i] = static_cast<int32_t>(v < lo[i] ? lo[i] : v > hi[i] ? hi[i] : v);
  }
}

void input(zq3d_params* p, const input_record* in, int32_t row) {
  if (!in) return;
  if (in->kind == 4) {
    knobs(p, in, row);
    return;
  }
  if (in->kind != 2) return;
  // Without Ctrl a key acts on the general bindings; Ctrl addresses layer 1's distortion, and Ctrl
  // with left Alt layer 2's.
  if (!in->ctrl) plain_key(p, in->key);
  else if (!in->left_alt) ctrl_key(&p->d1, in->key, true);
  else ctrl_key(&p->d2, in->key, false);
}
}  // namespace

zq3d_params* zq3d_live_block() { return &live; }

int zq3d_proc(int32_t msg, source_ctx* ctx) {
  zq3d_params* p = params_of(ctx);
  const int32_t row = ctx ? ctx->row : 0;
  switch (msg & 0xFF) {
    case SRC_MSG_INIT:
      init(ctx);
      break;
    case SRC_MSG_RESET:
      reset(ctx);
      break;
    case SRC_MSG_INPUT:
      if (ctx) input(p, ctx->input, row);
      break;
    case SRC_MSG_RENDER:
      if (ctx && ctx->frame && *ctx->frame && row < 4) zq3d_render(ctx);
      break;
    case SRC_MSG_SAVE:
      zq3d_save_params(ctx);
      break;
    case SRC_MSG_LOAD_LINE:
      zq3d_load_param(ctx);
      break;
    case SRC_MSG_CLOSE:
      // Clears the four request bytes of the closing row, leaving the other rows' requests alone.
      if (row < 4) std::memset(mix_state.mix_input_requests[row], 0, 4);
      break;
    case SRC_MSG_BUILD_PANEL:
      zq3d_build_panel(0);
      zq3d_build_panel(1);
      if (ctx) {
        ctx->panel1 = &zq3d_panels[0];
        ctx->panel2 = &zq3d_panels[1];
      }
      break;
    case SRC_MSG_POOL_READY:
      collect_textures();
      break;
    default:
      break;
  }
  // Done after every message, so the host gets the live block's address and size whichever message
  // comes first.
  if (ctx) {
    ctx->live_block = &live;
    ctx->block_size = sizeof live;
  }
  return 0;
}
