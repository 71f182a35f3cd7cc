/*
 * Paints a mesh in depth order. r3d_sort_mesh copies faces that need clipping into a linked list,
 * cuts it against six planes in turn, projects what is left and merges it with the mesh's work
 * faces in the slot's sort buffer. r3d_draw_sorted_mesh then walks that buffer through the slot's
 * drawer or in bands of rows. Entries point into the clip list and the mesh, so r3d_sorted_release
 * must follow the last draw, and another sort on the slot overwrites them. r3d_sort_visible_faces
 * is a separate route with a caller's vector and no clipping.
 */
#include "gfx/render_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/bands.h"
#include "core/mem.h"
#include "gfx/texture_tri.h"

namespace {
bool slot_ok(int32_t slot) { return slot >= 0 && slot < gfx_render_slots; }

// One allocation per clipped face: the node, its face and the face's own corners.
struct clip_block {
  // Must stay the first member: block_of casts a node's address back to its block, and free_node
  // deletes through that pointer.
  clip_node node;
  face f;
  vertex corners[3];
};

clip_block* block_of(clip_node* n) { return reinterpret_cast<clip_block*>(n); }

clip_node* new_node(const face& src, const vertex& a, const vertex& b, const vertex& c) {
  clip_block* blk = new (std::nothrow) clip_block{};
  if (!blk) return nullptr;
  blk->f = src;
  blk->corners[0] = a;
  blk->corners[1] = b;
  blk->corners[2] = c;
  // The copied corners drop the face list of the source vertex, so a copy holds no reference to
  // it.
  for (vertex& v : blk->corners) {
    v.face_list = nullptr;
    v.face_list_count = 0;
  }
  // The face copy still points at the mesh's vertices here; redirecting it to the block's own
  // corners lets clipping overwrite them without changing the mesh.
  blk->f.a = &blk->corners[0];
  blk->f.b = &blk->corners[1];
  blk->f.c = &blk->corners[2];
  blk->node.f = &blk->f;
  blk->node.next = nullptr;
  return &blk->node;
}

void free_node(clip_node* n) { delete block_of(n); }

float dist(const frustum_plane& p, const vertex& v) { return r3d_plane_distance(p, v.tx, v.ty, v.tz); }

uint8_t lerp_intensity(uint8_t i0, uint8_t i1, float t) {
  const float i = static_cast<float>(i0) + t * (static_cast<float>(i1) - static_cast<float>(i0));
  // Written as a negation so that NaN also ends up as 0 and never reaches the cast.
  if (!(i > 0.0f)) return 0;
  if (i >= 255.0f) return 255;
  return static_cast<uint8_t>(i);
}

// The point where edge p0 -> p1 crosses the plane; every other field 0.
vertex cut(const frustum_plane& p, const vertex& p0, const vertex& p1, float d0) {
  const float dx = p1.tx - p0.tx, dy = p1.ty - p0.ty, dz = p1.tz - p0.tz;
  // The divisor is the change in distance along the edge. With d0 = -2 and 6 at the other end it
  // is 8, so t = 0.25. Callers pass only edges whose ends lie on different sides.
  const float t = -d0 / (p.nx * dx + p.ny * dy + p.nz * dz);
  vertex n{};
  n.tx = p0.tx + t * dx;
  n.ty = p0.ty + t * dy;
  n.tz = p0.tz + t * dz;
  n.u = p0.u + t * (p1.u - p0.u);
  n.v = p0.v + t * (p1.v - p0.v);
  n.intensity = lerp_intensity(p0.intensity, p1.intensity, t);
  return n;
}

int32_t to_screen(float v) {
  // Limits of 2^30 either way keep the cast defined, since converting an out-of-range float to an
  // integer is not. NaN fails the first test and takes the lower limit.
  constexpr float lim = 1073741824.0f;
  if (!(v > -lim)) return -1073741824;
  if (v > lim) return 1073741824;
  return static_cast<int32_t>(v);
}

void project_corner(vertex* v) {
  const float hw = 0.5f * static_cast<float>(screen_width);
  const float hh = 0.5f * static_cast<float>(screen_height);
  // A corner at depth 0 goes to the middle of the screen instead of dividing by zero; face_depth
  // later refuses its face.
  if (v->tz == 0.0f) {
    v->sx = static_cast<int32_t>(hw);
    v->sy = static_cast<int32_t>(hh);
    return;
  }
  // The projection scale is 4096: on a 640 wide screen tx = 1 at tz = 8 lands at 512 + 320 = 832.
  // Screen y grows downwards, so the next line subtracts.
  v->sx = to_screen((v->tx * 4096.0f) / v->tz + hw);
  v->sy = to_screen(hh - (v->ty * 4096.0f) / v->tz);
}

// Largest depth of the corners; false when the face can't be drawn: a corner at or behind the
// eye (possible only with a near distance of 0 or less) or not a number.
bool face_depth(face* f) {
  const float za = f->a->tz, zb = f->b->tz, zc = f->c->tz;
  if (!(za > 0.0f && zb > 0.0f && zc > 0.0f)) return false;
  float d = za > zb ? za : zb;
  d = d > zc ? d : zc;
  if (!std::isfinite(d)) return false;
  f->depth = d;
  return true;
}

// Larger depth sorts first. Faces of equal depth have no guaranteed order under std::sort.
bool deeper(const sort_entry& a, const sort_entry& b) { return a.f->depth > b.f->depth; }

face_drawer drawer_of(int32_t slot) {
  return slot >= 0 && slot < r3d_drawer_slots ? r3d_slots[slot].drawer : nullptr;
}
}  // namespace

void r3d_set_face_drawer(int32_t slot, face_drawer drawer) {
  if (slot >= 0 && slot < r3d_drawer_slots) r3d_slots[slot].drawer = drawer;
}

int r3d_compare_depth(const void* a, const void* b) {
  const float da = static_cast<const sort_entry*>(a)->f->depth;
  const float db = static_cast<const sort_entry*>(b)->f->depth;
  if (da > db) return -1;
  if (da == db) return 0;
  return 1;
}

void r3d_draw_sorted(uint32_t* dst, int32_t slot, const sort_entry* entries, int32_t n) {
  const face_drawer d = drawer_of(slot);
  if (!d || !entries || n <= 0) return;
  for (int32_t i = 0; i < n; ++i) d(dst, slot, entries[i].f);
}

void r3d_free_clip_list(clip_node** head) {
  if (!head) return;
  for (clip_node* n = *head; n;) {
    clip_node* next = n->next;
    free_node(n);
    n = next;
  }
  *head = nullptr;
}

int r3d_collect_clip_faces(const mesh* m, clip_node** head) {
  if (!head) return 0;
  *head = nullptr;
  if (!m || !m->faces || m->face_count <= 0) return 1;
  // Appending through the address of the last next pointer keeps the mesh's face order without
  // walking the list.
  clip_node** tail = head;
  for (int32_t i = 0; i < m->face_count; ++i) {
    const face& f = m->faces[i];
    if (f.state != 2 || !f.a || !f.b || !f.c) continue;
    clip_node* n = new_node(f, *f.a, *f.b, *f.c);
    // The list is properly ended after each append, so the caller can still use and free what was
    // copied so far.
    if (!n) return 0;
    *tail = n;
    tail = &n->next;
  }
  return 1;
}

void r3d_clip_list(clip_node** head, const frustum_plane& p) {
  if (!head) return;
  // link is the address of the pointer that leads to the current node, so unlinking works the same
  // for the head and for later nodes.
  clip_node** link = head;
  while (clip_node* n = *link) {
    face* f = n->f;
    vertex* c[3] = {f->a, f->b, f->c};
    const float d[3] = {dist(p, *c[0]), dist(p, *c[1]), dist(p, *c[2])};
    // A corner exactly on the plane counts as inside.
    const bool out[3] = {d[0] < 0.0f, d[1] < 0.0f, d[2] < 0.0f};
    const int k = out[0] + out[1] + out[2];
    if (k == 0) {
      link = &n->next;
      continue;
    }
    if (k == 3) {
      *link = n->next;
      free_node(n);
      continue;
    }
    // Edges a->b, b->c, c->a; N1 is the first crossing found, N2 the second.
    vertex cuts[2];
    int found = 0;
    for (int e = 0; e < 3 && found < 2; ++e) {
      const int e1 = (e + 1) % 3;
      // Both crossings are computed before any corner is overwritten, because they read the
      // original positions.
      if (out[e] != out[e1]) cuts[found++] = cut(p, *c[e], *c[e1], d[e]);
    }
    if (found < 2) {  // not reachable with one or two corners out; keep the list sound anyway
      *link = n->next;
      free_node(n);
      continue;
    }
    const vertex& n1 = cuts[0];
    const vertex& n2 = cuts[1];
    if (k == 2) {
      // The inside corner stays; the outside positions take N1 then N2 in corner order.
      int next_cut = 0;
      for (int i = 0; i < 3; ++i)
        if (out[i]) *c[i] = cuts[next_cut++];
      link = &n->next;
      continue;
    }
    // One corner out: the quadrilateral becomes the current face and a new one after it.
    const int o = out[0] ? 0 : out[1] ? 1 : 2;
    const vertex a = *c[0], b = *c[1];
    *c[o] = n2;
    clip_node* extra = nullptr;
    // With a out, N1 lies on a-b and N2 on c-a. The remaining N1, b, c, N2 becomes N2, b, c in the
    // current face and N2, N1, b in the new one.
    if (o == 0)
      extra = new_node(*f, n2, n1, b);
    else if (o == 1)
      extra = new_node(*f, n1, n2, a);
    else
      extra = new_node(*f, b, n1, n2);
    if (extra) {
      extra->next = n->next;
      n->next = extra;
      link = &extra->next;  // the new face already lies inside this plane
    } else {
      // Without memory for a second face, the current triangle stays in the list and the rest of
      // the quadrilateral is left out.
      link = &n->next;
    }
  }
}

void r3d_clip_project_list(int32_t slot, clip_node** head) {
  if (!slot_ok(slot) || !head || !*head) return;
  frustum_plane* planes = r3d_slots[slot].planes;
  r3d_camera_planes(slot, planes);
  // Each pass works on the output of the one before, so a face can be cut several times and the
  // list can grow or become empty.
  for (int i = 0; i < 6; ++i) r3d_clip_list(head, planes[i]);
  // Projection waits for the last plane because corners made by cut have zero screen coordinates
  // until now.
  for (clip_node* n = *head; n; n = n->next) {
    project_corner(n->f->a);
    project_corner(n->f->b);
    project_corner(n->f->c);
  }
}

void r3d_render_mesh(uint32_t* dst, int32_t slot, mesh* m, int32_t mode, int32_t amount) {
  r3d_render_mesh_bands(dst, slot, m, mode, amount, nullptr);
}

namespace {
// One record is shared by all bands and only read by them. n is the count left after the mode has
// been applied.
struct band_job {
  uint32_t* dst;
  int32_t slot;
  const sort_entry* entries;
  int32_t n;
  face_band_drawer band;
  bool covered;
};

void draw_band(void* ctx, int32_t y0, int32_t y1) {
  const auto* j = static_cast<const band_job*>(ctx);
  // Under a cover the entries run backwards, nearest first. If the cover cannot be opened, the
  // band falls through to far-to-near order, where nearer faces overwrite farther ones.
  if (j->covered && r3d_cover_rows_open(y0, y1)) {
    for (int32_t i = j->n; i-- > 0;) j->band(j->dst, j->slot, j->entries[i].f, y0, y1);
    r3d_cover_rows_close();
    return;
  }
  for (int32_t i = 0; i < j->n; ++i) j->band(j->dst, j->slot, j->entries[i].f, y0, y1);
}
}  // namespace

int r3d_sort_mesh(int32_t slot, mesh* m, r3d_sorted* out) {
  if (!out) return 0;
  *out = r3d_sorted{slot, nullptr, 0};
  if (!slot_ok(slot) || !m) return 0;
  render_slot_state& s = r3d_slots[slot];
  if (m->clip_face_count > 0) {
    r3d_collect_clip_faces(m, &out->list);
    r3d_clip_project_list(slot, &out->list);
  }
  // The sort buffer is allocated on first need and kept in the slot for later meshes.
  if (!s.sort_buffer && !mem_alloc(&s.sort_buffer, int64_t(sizeof(sort_entry)) * r3d_sort_capacity, 1)) {
    r3d_sorted_release(out);
    return 0;
  }
  int32_t total = 0;
  const int32_t whole = m->work_faces ? std::clamp(m->work_face_count, 0, m->work_face_capacity) : 0;
  // Work faces enter before clipped ones, so when the buffer fills up the clipped faces are the
  // first to be left out.
  for (int32_t i = 0; i < whole && total < r3d_sort_capacity; ++i) {
    face* f = m->work_faces[i];
    if (f && f->a && f->b && f->c && face_depth(f)) s.sort_buffer[total++] = sort_entry{m, f};
  }
  for (clip_node* n = out->list; n && total < r3d_sort_capacity; n = n->next)
    if (face_depth(n->f)) s.sort_buffer[total++] = sort_entry{m, n->f};
  // Depths are finite here, so the order is strict and the sort stays in bounds.
  std::sort(s.sort_buffer, s.sort_buffer + total, deeper);
  out->total = total;
  return 1;
}

void r3d_sorted_release(r3d_sorted* s) {
  if (!s) return;
  r3d_free_clip_list(&s->list);
  s->total = 0;
}

void r3d_draw_sorted_mesh(uint32_t* dst, const r3d_sorted* sorted, int32_t mode, int32_t amount,
                          face_band_drawer band, bool covered) {
  if (!sorted || !slot_ok(sorted->slot) || !r3d_slots[sorted->slot].sort_buffer) return;
  const int32_t slot = sorted->slot, total = sorted->total;
  const sort_entry* entries = r3d_slots[slot].sort_buffer;
  int32_t draw = 0;
  if (mode == 0) {
    draw = total;
  } else if (mode == 1) {
    const int64_t a = std::clamp(amount, 0, 10000);
    // Entries are sorted farthest first, so a prefix is the far part: amount 2500 of 10 faces
    // gives 25000 / 10000 = 2. The 64-bit product cannot overflow.
    draw = static_cast<int32_t>(a * total / 10000);
  }
  // Band drawing still requires a drawer installed in the slot, although the pixels come from
  // band, so a slot without one draws nothing on either path.
  if (band && draw > 0 && dst && drawer_of(slot)) {
    band_job j{dst, slot, entries, draw, band, covered};
    if (row_bands_shared()) {
      row_bands_run(screen_height, draw_band, &j);
      return;
    }
    if (covered) {
      draw_band(&j, 0, screen_height);
      return;
    }
  }
  r3d_draw_sorted(dst, slot, entries, draw);
}

void r3d_render_mesh_bands(uint32_t* dst, int32_t slot, mesh* m, int32_t mode, int32_t amount,
                           face_band_drawer band, bool covered) {
  r3d_sorted sorted{};
  if (!r3d_sort_mesh(slot, m, &sorted)) return;
  r3d_draw_sorted_mesh(dst, &sorted, mode, amount, band, covered);
  r3d_sorted_release(&sorted);
}

int32_t r3d_sort_visible_faces(int32_t slot, mesh* m, std::vector<sort_entry>* out) {
  if (!out) return 0;
  out->clear();
  if (!slot_ok(slot) || !m || !m->faces || m->face_count <= 0) return 0;
  int32_t count = 0;
  for (int32_t i = 0; i < m->face_count; ++i) count += m->faces[i].state == 1;
  if (count == 0) return 0;
  out->reserve(static_cast<size_t>(count));
  // On a 640 wide screen sx must lie in -5120..5119. The products are 64-bit to avoid overflow.
  const int64_t w8 = int64_t{8} * screen_width, h8 = int64_t{8} * screen_height;
  auto near_frame = [&](const vertex* v) { return v->sx >= -w8 && v->sx < w8 && v->sy >= -h8 && v->sy < h8; };
  for (int32_t i = 0; i < m->face_count; ++i) {
    face* f = &m->faces[i];
    if (f->state != 1 || !f->a || !f->b || !f->c) continue;
    // face_depth comes last because it also stores the depth that the sort below reads.
    if (!near_frame(f->a) || !near_frame(f->b) || !near_frame(f->c) || !face_depth(f)) continue;
    out->push_back(sort_entry{m, f});
  }
  std::sort(out->begin(), out->end(), deeper);
  return static_cast<int32_t>(out->size());
}

void r3d_draw_visible_faces(uint32_t* dst, int32_t slot, mesh* m) {
  // The entries live in a local vector, so this route leaves the slot's sort buffer untouched.
  std::vector<sort_entry> entries;
  const int32_t n = r3d_sort_visible_faces(slot, m, &entries);
  if (n > 0) r3d_draw_sorted(dst, slot, entries.data(), n);
}
