// zq-3d's model list and morph sequences: every entry is read once and copied into its twelve
// records (three tables, four rows), so each row owns its vertices in each table.
#include <cstdio>
#include <cstring>

#include "core/file.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/str.h"
#include "gfx/load3ds.h"
#include "gfx/model3d.h"
#include "sources/scenes/zq3d/zq3d.h"
#include "sources/scenes/zq3d/zq3d_internal.h"

// Reads the model list into numbered entries, groups neighbouring entries into sequences, and
// works out the pose a sequence shows at a given time. Loading starts by releasing the old list,
// then gives each line that is no comment the next entry number, used alike by the model tables,
// the names and the sequence lookup. A step picks the two entries around the current time, blends
// their first-table vertices and writes the result to the asked entry's working copy for that row.
// The two base tables are left unwritten by the blend, so each frame starts from the loaded
// shapes.
model zq3d_base1[zq3d_max_models][4];
model zq3d_base2[zq3d_max_models][4];
model zq3d_working[zq3d_max_models][4];
int32_t zq3d_model_count;
int32_t zq3d_sequence_of[zq3d_max_models];
model_sequence zq3d_sequences[zq3d_max_sequences];
int32_t zq3d_sequence_last = -1;
char zq3d_model_names[zq3d_max_models][mdl_name_size];

namespace {
bool ends_with(const char* s, const char* tail) {
  const size_t n = std::strlen(s), t = std::strlen(tail);
  return n >= t && std::strcmp(s + n - t, tail) == 0;
}

// A duration from its field: 0, no number or a negative value is 1000 ms.
int32_t duration_of(const char* text) {
  const int32_t d = str_atoi(text);
  return d > 0 ? d : 1000;
}

// Gives -1 for an entry without a mesh, which append_step turns away. Row 0 can speak for all rows
// because load_entry fills the four from the same model.
int32_t first_mesh_vertices(int32_t entry) {
  const model& m = zq3d_base1[entry][0];
  return m.mesh_count > 0 && m.meshes ? m.meshes[0].vertex_count : -1;
}

// Reads the entry's file once and copies it into the twelve records.
void load_entry(int32_t n, const char* name) {
  char path[mdl_name_size];
  // Cut to its buffer the path could name another file: an entry too long for it stays empty.
  if (std::snprintf(path, sizeof path, "3dview/%s", name) >= static_cast<int>(sizeof path)) {
    log_fmt("3dview: %.40s... is too long a name", name);
    // An empty path matches neither suffix below, so no loader runs, yet the entry keeps its
    // number and the later entries keep theirs.
    path[0] = 0;
  }
  std::memcpy(zq3d_model_names[n], path, sizeof path);
  model loaded{};
  if (ends_with(path, ".3d")) mdl_load_3d(path, &loaded);
  else if (ends_with(path, ".3ds")) mdl_load_3ds(path, &loaded);
  std::memcpy(loaded.name, path, sizeof path);
  for (int32_t r = 0; r < 4; ++r)
    for (model* table : {zq3d_base1[n], zq3d_base2[n], zq3d_working[n]})
      if (!mdl_copy(&table[r], &loaded)) std::memcpy(table[r].name, path, sizeof path);
  mdl_free(&loaded);
}

// The caller has checked that a sequence slot is free. Entry n becomes step 0, and any third field
// other than "once" makes the sequence repeat.
void open_sequence(int32_t n, const char* f2, const char* f3) {
  const int32_t s = ++zq3d_sequence_last;
  model_sequence& q = zq3d_sequences[s];
  // -1 marks a sequence not yet started; the first zq3d_sequence_step on it sets the start time.
  q.start_ms.store(-1, std::memory_order_relaxed);
  q.count = 1;
  std::memset(q.durations, 0, sizeof q.durations);
  std::memset(q.models, 0, sizeof q.models);
  q.durations[0] = duration_of(f2);
  q.models[0] = n;
  q.repeat = std::strcmp(f3, "once") == 0 ? 0 : 1;
  zq3d_sequence_of[n] = s;
}

// Needs an open sequence with room for a step, which the caller checks. A refused entry stays in
// the list as a model of its own, and the sequence stays open for later lines.
void append_step(int32_t n, const char* f2) {
  model_sequence& q = zq3d_sequences[zq3d_sequence_last];
  // The step morphs vertex by vertex: a member of another vertex count cannot join.
  if (first_mesh_vertices(n) != first_mesh_vertices(q.models[0]) || first_mesh_vertices(n) < 0) {
    log_fmt("3dview: %s joins no sequence (vertex count differs)", zq3d_model_names[n]);
    zq3d_sequence_of[n] = -1;
    return;
  }
  q.models[q.count] = n;
  q.durations[q.count] = duration_of(f2);
  ++q.count;
  zq3d_sequence_of[n] = zq3d_sequence_last;
}
}  // namespace

void zq3d_list_release() {
  for (int32_t n = 0; n < zq3d_max_models; ++n)
    for (int32_t r = 0; r < 4; ++r) {
      mdl_free(&zq3d_base1[n][r]);
      mdl_free(&zq3d_base2[n][r]);
      mdl_free(&zq3d_working[n][r]);
    }
  zq3d_model_count = 0;
  zq3d_sequence_last = -1;
  // 0 is a valid sequence number, so "in no sequence" has to be written as -1.
  for (int32_t& s : zq3d_sequence_of) s = -1;
  std::memset(zq3d_model_names, 0, sizeof zq3d_model_names);
}

void zq3d_load_list_text(const char* text, int32_t size) {
  zq3d_list_release();
  if (!text || size <= 0) return;
  int32_t pos = 0;
  char line[511];
  // The count is tested first, so no line is read once the table is full.
  while (zq3d_model_count < zq3d_max_models &&
         file_read_line_mem(text, size, &pos, line, sizeof line, 1)) {
    if (line[0] == ';') continue;
    char f0[128], f1[16], f2[16], f3[16];
    str_field0(line, f0);
    str_field1(line, f1);
    str_field2(line, f2);
    str_field3(line, f3);
    const int32_t n = zq3d_model_count;
    load_entry(n, f0);
    zq3d_sequence_of[n] = -1;
    if (std::strcmp(f1, "is") == 0 && zq3d_sequence_last + 1 < zq3d_max_sequences) {
      open_sequence(n, f2, f3);
    } else if (std::strcmp(f1, "if") == 0 && zq3d_sequence_last >= 0 &&
               zq3d_sequences[zq3d_sequence_last].count < zq3d_max_steps) {
      append_step(n, f2);
    }
    zq3d_model_count = n + 1;
  }
}

void zq3d_load_list() {
  uint8_t* text = nullptr;
  const int32_t size = file_load_max("3dview/list.txt", &text, 0, file_max_text);
  if (size < 0 || !text) {
    zq3d_list_release();
    return;
  }
  zq3d_load_list_text(reinterpret_cast<const char*>(text), size);
  file_free(text, size);
}

// Blends linearly: with u.x = 2, v.x = 6, t = 250 and a duration of 1000, o.x is 2 + 4 * 250 /
// 1000 = 3. Only positions are written, up to the smallest of the three vertex counts.
void zq3d_sequence_morph(int32_t row, int32_t into, int32_t from, int32_t to, int32_t t,
                         int32_t duration) {
  const model& a = zq3d_base1[from][row];
  const model& b = zq3d_base1[to][row];
  model& w = zq3d_working[into][row];
  if (a.mesh_count < 1 || b.mesh_count < 1 || w.mesh_count < 1) return;
  const mesh& ma = a.meshes[0];
  const mesh& mb = b.meshes[0];
  mesh& mw = w.meshes[0];
  int32_t n = ma.vertex_count;
  if (mb.vertex_count < n) n = mb.vertex_count;
  if (mw.vertex_count < n) n = mw.vertex_count;
  const float ft = static_cast<float>(t);
  const float fd = static_cast<float>(duration > 0 ? duration : 1);
  for (int32_t k = 0; k < n; ++k) {
    const vertex& u = ma.vertices[k];
    const vertex& v = mb.vertices[k];
    vertex& o = mw.vertices[k];
    o.x = u.x + (v.x - u.x) * ft / fd;
    o.y = u.y + (v.y - u.y) * ft / fd;
    o.z = u.z + (v.z - u.z) * ft / fd;
  }
}

// Returns 1 when entry m belongs to a sequence, even if nothing was morphed; zq3d_layer_geometry
// then draws the working copy. Members share one start time, but each is posed in its own working
// copy.
int zq3d_sequence_step(int32_t row, int32_t m, int32_t now) {
  if (m < 0 || m >= zq3d_model_count || row < 0 || row > 3) return 0;
  const int32_t s = zq3d_sequence_of[m];
  if (s < 0) return 0;
  model_sequence& q = zq3d_sequences[s];
  int32_t start = q.start_ms.load(std::memory_order_relaxed);
  if (start == -1) {
    // Every row that finds it unstarted stores the same frame time.
    q.start_ms.store(now, std::memory_order_relaxed);
    start = now;
  }
  int64_t total = 0;
  // The last entry is only a target to morph towards, so its duration is not counted.
  for (int32_t i = 0; i + 1 < q.count; ++i) total += q.durations[i];
  if (total <= 0) return 1;  // one entry: it stands still
  int64_t elapsed = int64_t{now} - start;
  if (elapsed < 0) elapsed = 0;  // a clock seeked back before the start holds the first pose
  // With durations 1000, 500 and 1000 the total is 1500. At 1700 ms a repeating sequence wraps to
  // 200, in its first step; a "once" sequence holds at 1499, which is 499 of 500 in its second.
  int64_t t = q.repeat ? elapsed % total : (elapsed < total - 1 ? elapsed : total - 1);
  int32_t i = 0;
  while (i < q.count - 1 && t >= q.durations[i]) {
    t -= q.durations[i];
    ++i;
  }
  if (i >= q.count - 1) return 1;
  zq3d_sequence_morph(row, m, q.models[i], q.models[i + 1], static_cast<int32_t>(t),
                      q.durations[i]);
  return 1;
}
