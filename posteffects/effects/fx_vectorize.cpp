// VECTORIZE: the stage frame replaced by its colour-split Delaunay mesh on black, outlined or
// filled. Each stage has its own mesh arrays and draws in its own render slot.
#include "core/mem.h"
#include "gfx/lines.h"
#include "gfx/model.h"
#include "gfx/raster.h"
#include "gfx/trifill.h"
#include "posteffects/effects/pe_fx_mesh.h"
#include "posteffects/kernels/mesh.h"

void pe_vectorize_process(source_ctx* ctx) {
  pe_settings* b = pe_block(ctx);
  const int32_t stage = pe_stage(ctx);
  if (!ctx->frame || !*ctx->frame || stage < 0 || stage >= pe_mesh_stages) return;
  if (!pe_mesh_states[stage].points || !pe_mesh_shared_pool.points) return;  // set-up failed
  const int32_t n = pe_mod_value(b, stage, &b->vectorize_level, b->vectorize_level_gen, 200, 1000);
  uint32_t* frame = *ctx->frame;
  pe_mesh_triangle* tris = nullptr;
  pe_mesh_point* pts = nullptr;
  int32_t tc = 0, pc = 0;
  pe_vectorize_mesh(stage, frame, screen_width, &tris, &tc, &pts, &pc, n);
  gfx_clear(frame);
  vertex v[3]{};
  face f{};
  f.a = &v[0], f.b = &v[1], f.c = &v[2];
  for (int32_t t = 0; t < tc; ++t) {
    const pe_mesh_triangle& tr = tris[t];
    const int32_t idx[3] = {tr.a, tr.b, tr.c};
    for (int k = 0; k < 3; ++k) {
      v[k].sx = static_cast<int32_t>(pts[idx[k]].x);
      v[k].sy = static_cast<int32_t>(pts[idx[k]].y);
    }
    const uint8_t colour[3] = {static_cast<uint8_t>(tr.colour >> 16), static_cast<uint8_t>(tr.colour >> 8),
                               static_cast<uint8_t>(tr.colour)};
    if (b->vectorize_type == 0) gfx_face_outline_aa(frame, &f, colour);
    else gfx_fill_face(frame, stage, &f, colour);
  }
}

bool pe_vectorize_active(const pe_settings* b) { return b->vectorize != 0; }
