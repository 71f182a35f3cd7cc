// The OBJ reader: a first pass counts statements and sizes the lists, a second reads the
// numbers, fans the faces into triangles and shares bit-identical corners. Both passes read the
// same words by the same rules; the second still checks every write and every reference, so a
// file on which the passes disagree (or which refers past its own lists) loses faces, never
// memory.
#include <clocale>
#include <cstring>
#include <locale.h>

#include "core/file.h"
#include "core/rng.h"
#include "scene/toolkit/scene_file_finder.h"
#include "scene/toolkit/scene_mesh.h"

// Turns OBJ text into a drawable mesh. scene_mesh_load finds the bytes, scene_mesh_load_bytes
// wraps them in a memory stream, and load_stream empties the mesh, runs both passes, closes the
// stream, and then builds batches, bounds, normals where needed and, if a material names a normal
// map, tangents. The first pass has to run before the second, since it sizes the lists that the
// second fills by slot number. Statements are told apart by the first one or two letters of a
// word, not by whole keywords.
void (*scene_mesh_progress_hook)(double) = nullptr;

namespace {
// Includes the terminating zero, so it has to stay one above the 255 in the scan formats.
constexpr int word_size = 256;

enum corner_form { form_v, form_vt, form_vtn, form_vn };

// Numbers as the file has them, one-based or negative, with 0 for an absent part; resolve turns
// them into list positions.
struct corner {
  int32_t p = 0, t = 0, n = 0;
};

bool read_word(FILE* f, char* w) { return std::fscanf(f, "%255s", w) == 1; }

// One line read of at most 255 characters, the line end included.
void skip_line(FILE* f) {
  char line[word_size];
  if (!std::fgets(line, word_size, f)) return;
}

corner_form form_of(const char* w) {
  int32_t a, b, c;
  // The order of the tests matters. 5//7 would convert only one number below and pass for a bare
  // position, and 1/2/3 would also satisfy the two-number pattern.
  if (std::strstr(w, "//")) return form_vn;
  if (std::sscanf(w, "%d/%d/%d", &a, &b, &c) == 3) return form_vtn;
  if (std::sscanf(w, "%d/%d", &a, &b) == 2) return form_vt;
  return form_v;
}

// Numbers converted (0 at a keyword or the end); fields not converted stay 0.
int scan_corner(FILE* f, const char* w, corner_form form, corner* c) {
  *c = corner{};
  int r = 0;
  switch (form) {
    case form_v: r = w ? std::sscanf(w, "%d", &c->p) : std::fscanf(f, "%d", &c->p); break;
    case form_vt: r = w ? std::sscanf(w, "%d/%d", &c->p, &c->t) : std::fscanf(f, "%d/%d", &c->p, &c->t); break;
    case form_vtn:
      r = w ? std::sscanf(w, "%d/%d/%d", &c->p, &c->t, &c->n) : std::fscanf(f, "%d/%d/%d", &c->p, &c->t, &c->n);
      break;
    case form_vn: r = w ? std::sscanf(w, "%d//%d", &c->p, &c->n) : std::fscanf(f, "%d//%d", &c->p, &c->n); break;
  }
  // The end of the file gives EOF, which is negative, and is reported as 0 like a keyword. A
  // keyword's first letter stays in the stream, so read_word finds the word whole afterwards.
  return r > 0 ? r : 0;
}

// A face's corners as the file writes them: the first word decides the form, the second and
// third corners are read whatever they hold, more follow while a read converts a number.
corner_form read_face(FILE* f, std::vector<corner>* out) {
  char w[word_size] = {};
  out->clear();
  if (!read_word(f, w)) w[0] = 0;
  const corner_form form = form_of(w);
  corner c;
  scan_corner(nullptr, w, form, &c);
  out->push_back(c);
  // A face thus has at least three corners, and the corner count minus two is at least 1. Because
  // %d skips line ends, a face runs until something other than a number comes, not until its line
  // ends.
  for (int k = 0; k < 2; ++k) {
    scan_corner(f, nullptr, form, &c);
    out->push_back(c);
  }
  while (scan_corner(f, nullptr, form, &c) > 0) out->push_back(c);
  return form;
}

void tick(int32_t count, int32_t every) {
  if (scene_mesh_progress_hook && count % every == 0) scene_mesh_progress_hook(0.02);
}

mesh_material default_material() {
  mesh_material d;
  for (int k = 0; k < 3; ++k) {
    d.ambient[k] = 0.2f;
    d.diffuse[k] = 0.8f;
  }
  d.ambient[3] = d.diffuse[3] = d.specular[3] = 1;
  d.opacity = 1;
  d.name = "default";
  return d;
}

// i >= 1 is element i - 1; a negative i counts back from `count` read so far; below 0 is 0.
int32_t resolve(int32_t i, int32_t count) {
  // 1 becomes 0, and with 8 elements read -1 becomes 7 and -8 becomes 0. The upper end is not
  // limited here; the second pass compares the result with the list sizes.
  const int64_t r = i >= 0 ? static_cast<int64_t>(i) - 1 : static_cast<int64_t>(count) + i;
  return r < 0 ? 0 : static_cast<int32_t>(r);
}

void add_triangle(scene_mesh* m, int32_t tri, int32_t material, const int32_t* p, const int32_t* t,
                  const int32_t* n) {
  if (tri < 0 || static_cast<size_t>(tri) >= m->triangle_materials.size() ||
      static_cast<size_t>(tri) * 3 + 2 >= m->indices.size())
    return;
  m->triangle_materials[static_cast<size_t>(tri)] = material;
  for (int k = 0; k < 3; ++k) {
    // Zeroed whole, since scene_mesh_vertex_index compares all 60 bytes: absent parts and the
    // tangents not yet computed must have the same bits each time.
    mesh_vertex v{};
    const size_t pi = static_cast<size_t>(p[k]);
    if (p[k] >= 0 && pi * 3 + 2 < m->positions.size()) std::memcpy(v.position, &m->positions[pi * 3], 12);
    if (t && !m->texcoords.empty() && t[k] >= 0 && static_cast<size_t>(t[k]) * 2 + 1 < m->texcoords.size())
      std::memcpy(v.texcoord, &m->texcoords[static_cast<size_t>(t[k]) * 2], 8);
    if (n && !m->normals.empty() && n[k] >= 0 && static_cast<size_t>(n[k]) * 3 + 2 < m->normals.size())
      std::memcpy(v.normal, &m->normals[static_cast<size_t>(n[k]) * 3], 12);
    m->indices[static_cast<size_t>(tri) * 3 + k] = static_cast<uint32_t>(scene_mesh_vertex_index(m, p[k], v));
  }
}

// Reads up to `count` floats into the slot (when there is one) and consumes them either way.
void read_numbers(FILE* f, std::vector<float>* list, int32_t slot, int count) {
  float scratch[3] = {};
  const bool fits = slot >= 0 && (static_cast<size_t>(slot) + 1) * static_cast<size_t>(count) <= list->size();
  float* to = fits ? list->data() + static_cast<size_t>(slot) * count : scratch;
  if (count == 3)
    (void)std::fscanf(f, "%f %f %f", &to[0], &to[1], &to[2]);
  else
    (void)std::fscanf(f, "%f %f", &to[0], &to[1]);
}

// Switches the calling thread to the C locale for its lifetime, because %f expects the locale's
// decimal mark: where that is a comma, 0.5 would be read as 0. The member order matters, as old is
// set with the help of c. If the locale cannot be made, the current one stays.
struct c_locale_scope {
  locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  locale_t old = c ? uselocale(c) : static_cast<locale_t>(nullptr);
  ~c_locale_scope() {
    if (c) {
      // The old locale goes back in first; freeing one that is still in use is undefined.
      uselocale(old);
      freelocale(c);
    }
  }
};

void set_folder(scene_mesh* m, const char* path) {
  const char* back = std::strrchr(path, '\\');
  const char* slash = std::strrchr(path, '/');
  // A backslash wins wherever it stands. dat/a/b.obj gives dat/a/, and a path without either
  // separator gives an empty folder.
  const char* end = back ? back : slash;
  m->folder = end ? std::string(path, static_cast<size_t>(end - path) + 1) : std::string();
}

int load_stream(scene_mesh* m, const char* path, FILE* f, int force_normals) {
  // A second load starts from an empty mesh.
  scene_mesh_clear(m);
  // scene_mesh_clear leaves these four lists alone. scene_mesh_compute_normals appends to
  // triangle_points, so old points would otherwise stay in front of the new ones.
  m->group_starts.clear();
  m->face_quads.clear();
  m->spare_quads.clear();
  m->triangle_points.clear();
  m->loaded = 1;
  set_folder(m, path);
  {
    c_locale_scope c_numbers;
    scene_mesh_read_pass1(m, f);
    // Also clears the end-of-file state the first pass ran into.
    std::rewind(f);
    scene_mesh_read_pass2(m, f);
  }
  std::fclose(f);
  // Batches wait for both passes because they point into materials, which the first pass still
  // grows. Normals come before tangents, which are built against them.
  scene_mesh_build_batches(m);
  scene_mesh_compute_bounds(m);
  if (force_normals || !m->has_normals) scene_mesh_compute_normals(m);
  for (int32_t k = 0; k < m->library_count && static_cast<size_t>(k) < m->materials.size(); ++k)
    if (!m->materials[static_cast<size_t>(k)].normal_map_name.empty()) {
      scene_mesh_compute_tangents(m);
      break;
    }
  return 1;
}

char empty_text[] = "\n";
}  // namespace

void scene_mesh_read_pass1(scene_mesh* m, FILE* f) {
  m->has_texcoords = m->has_normals = 0;
  m->position_count = m->texcoord_count = m->normal_count = m->triangle_count = 0;
  char w[word_size];
  int32_t statements = 0;
  std::vector<corner> face;
  while (read_word(f, w)) {
    tick(++statements, 1500);
    switch (w[0]) {
      case 'v':
        if (w[1] == 0) ++m->position_count;
        else if (w[1] == 'n') ++m->normal_count;
        else if (w[1] == 't') ++m->texcoord_count;
        else break;
        skip_line(f);
        break;
      case 'f':
        read_face(f, &face);
        m->triangle_count += static_cast<int32_t>(face.size()) - 2;
        break;
      case 'm':
        skip_line(f);
        ++m->library_count;
        m->materials.resize(static_cast<size_t>(m->library_count));
        break;
      default: skip_line(f); break;
    }
  }
  m->has_positions = m->position_count > 0;
  m->has_texcoords = m->texcoord_count > 0;
  m->has_normals = m->normal_count > 0;
  // The lists get their full length here, filled with zeros, so the second pass can write by slot
  // instead of appending.
  m->positions.assign(static_cast<size_t>(m->position_count) * 3, 0.0f);
  m->texcoords.assign(static_cast<size_t>(m->texcoord_count) * 2, 0.0f);
  m->normals.assign(static_cast<size_t>(m->normal_count) * 3, 0.0f);
  m->indices.assign(static_cast<size_t>(m->triangle_count) * 3, 0u);
  m->triangle_materials.assign(static_cast<size_t>(m->triangle_count), 0);
  if (m->library_count == 0) {
    m->materials.push_back(default_material());
    m->material_ids["default"] = 0;
  }
}

int32_t scene_mesh_read_pass2(scene_mesh* m, FILE* f) {
  m->group_starts.clear();
  m->face_quads.clear();
  m->spare_quads.clear();
  // The fixed seed gives a file the same mirrored positions on each load.
  scene_rand_state = 123456;
  int32_t tri = 0, material = 0, np = 0, nt = 0, nn = 0, statements = 0;
  char w[word_size];
  std::vector<corner> face;
  std::vector<int32_t> p, t, n;
  while (read_word(f, w)) {
    tick(++statements, 2000);
    switch (w[0]) {
      case 'f': {
        const corner_form form = read_face(f, &face);
        const bool has_t = form == form_vt || form == form_vtn, has_n = form == form_vtn || form == form_vn;
        p.clear();
        t.clear();
        n.clear();
        // The triangle lists were sized by the first pass, so a face that would run past them is
        // dropped whole.
        bool ok = static_cast<int64_t>(tri) + static_cast<int64_t>(face.size()) - 2 <= m->triangle_count;
        for (const corner& c : face) {
          // np, nt and nn hold what has been read up to this statement, which is what negative
          // numbers count back from.
          p.push_back(resolve(c.p, np));
          t.push_back(resolve(c.t, nt));
          n.push_back(resolve(c.n, nn));
          // A reference past its list drops the face; references into an empty list are not read.
          if (p.back() >= m->position_count) ok = false;
          if (has_t && m->texcoord_count > 0 && t.back() >= m->texcoord_count) ok = false;
          if (has_n && m->normal_count > 0 && n.back() >= m->normal_count) ok = false;
        }
        if (!ok) break;
        // The fan turns about corner 0: a quad gives corners 0, 1, 2 and 0, 2, 3.
        for (size_t k = 2; k < face.size(); ++k) {
          const int32_t pi[3] = {p[0], p[k - 1], p[k]};
          const int32_t ti[3] = {t[0], t[k - 1], t[k]};
          const int32_t ni[3] = {n[0], n[k - 1], n[k]};
          switch (form) {
            case form_v: scene_mesh_add_triangle_v(m, tri, material, pi[0], pi[1], pi[2]); break;
            case form_vt:
              scene_mesh_add_triangle_vt(m, tri, material, pi[0], pi[1], pi[2], ti[0], ti[1], ti[2]);
              break;
            case form_vtn:
              scene_mesh_add_triangle_vtn(m, tri, material, pi[0], pi[1], pi[2], ti[0], ti[1], ti[2], ni[0],
                                          ni[1], ni[2]);
              break;
            case form_vn:
              scene_mesh_add_triangle_vn(m, tri, material, pi[0], pi[1], pi[2], ni[0], ni[1], ni[2]);
              break;
          }
          ++tri;
        }
        // A triangle repeats its third position in the last place, since p.back() is then p[2].
        if (form == form_vn) m->face_quads.push_back({p[0], p[1], p[2], p.back()});
        break;
      }
      case 'u': {
        char line[word_size] = {}, name[word_size] = {};
        if (!std::fgets(line, word_size, f)) line[0] = 0;
        // Set back first, so a missing or unknown name selects material 0 and not the one in use
        // before.
        material = 0;
        if (std::sscanf(line, "%255s", name) == 1) {
          const auto it = m->material_ids.find(name);
          if (it != m->material_ids.end()) material = it->second;
        }
        break;
      }
      case 'o':
        m->group_starts.push_back(tri);
        // The name may have several words: the whole line is the name, as in the first pass.
        skip_line(f);
        break;
      case 'v':
        if (w[1] == 0) {
          read_numbers(f, &m->positions, np, 3);
          // While mirroring is on, one random number is drawn per position, before the size test,
          // so each position keeps its place in the sequence. An even number mirrors the position
          // through the origin, (1, 2, 3) to (-1, -2, -3).
          if (m->random_mirror && (eng_rand_r(&scene_rand_state) & 1) == 0 &&
              (static_cast<size_t>(np) + 1) * 3 <= m->positions.size())
            for (int k = 0; k < 3; ++k) m->positions[static_cast<size_t>(np) * 3 + k] *= -1.0f;
          if (np < m->position_count) ++np;
        } else if (w[1] == 'n') {
          read_numbers(f, &m->normals, nn, 3);
          if (nn < m->normal_count) ++nn;
        } else if (w[1] == 't') {
          // A third number on the line is not read here. The loop takes it as a word that fits no
          // case, and the default branch skips the rest.
          read_numbers(f, &m->texcoords, nt, 2);
          if (nt < m->texcoord_count) ++nt;
        }
        break;
      default: skip_line(f); break;
    }
  }
  // Closes the last group: objects of 10 and 5 triangles give 0, 10, 15. Without an 'o' statement
  // this entry stands alone, which means no group at all.
  m->group_starts.push_back(tri);
  // The lists end at what this pass filled.
  m->position_count = np;
  m->texcoord_count = nt;
  m->normal_count = nn;
  m->triangle_count = tri;
  // Dropped faces leave unused slots at the end. Cutting them off keeps scene_mesh_build_batches,
  // which goes by the length of triangle_materials, from making batches of them.
  m->positions.resize(static_cast<size_t>(np) * 3);
  m->texcoords.resize(static_cast<size_t>(nt) * 2);
  m->normals.resize(static_cast<size_t>(nn) * 3);
  m->indices.resize(static_cast<size_t>(tri) * 3);
  m->triangle_materials.resize(static_cast<size_t>(tri));
  m->has_positions = np > 0;
  m->has_texcoords = nt > 0;
  m->has_normals = nn > 0;
  return 0;
}

void scene_mesh_add_triangle_v(scene_mesh* m, int32_t tri, int32_t material, int32_t p0, int32_t p1,
                               int32_t p2) {
  const int32_t p[3] = {p0, p1, p2};
  add_triangle(m, tri, material, p, nullptr, nullptr);
}

void scene_mesh_add_triangle_vt(scene_mesh* m, int32_t tri, int32_t material, int32_t p0, int32_t p1,
                                int32_t p2, int32_t t0, int32_t t1, int32_t t2) {
  const int32_t p[3] = {p0, p1, p2}, t[3] = {t0, t1, t2};
  add_triangle(m, tri, material, p, t, nullptr);
}

void scene_mesh_add_triangle_vtn(scene_mesh* m, int32_t tri, int32_t material, int32_t p0, int32_t p1,
                                 int32_t p2, int32_t t0, int32_t t1, int32_t t2, int32_t n0, int32_t n1,
                                 int32_t n2) {
  const int32_t p[3] = {p0, p1, p2}, t[3] = {t0, t1, t2}, n[3] = {n0, n1, n2};
  add_triangle(m, tri, material, p, t, n);
}

void scene_mesh_add_triangle_vn(scene_mesh* m, int32_t tri, int32_t material, int32_t p0, int32_t p1,
                                int32_t p2, int32_t n0, int32_t n1, int32_t n2) {
  const int32_t p[3] = {p0, p1, p2}, n[3] = {n0, n1, n2};
  add_triangle(m, tri, material, p, nullptr, n);
}

// The lists are kept per position number, so equal coordinates under two numbers are not merged.
// The comparison is by bits: 0 and -0 count as different. It relies on the stored vertices being
// as they were added, so triangles have to be added before normals or tangents are computed.
int32_t scene_mesh_vertex_index(scene_mesh* m, int32_t position, const mesh_vertex& candidate) {
  std::vector<int32_t>& list = m->vertex_lookup[position];
  for (const int32_t k : list)
    if (std::memcmp(&m->vertices[static_cast<size_t>(k)], &candidate, sizeof(mesh_vertex)) == 0) return k;
  const int32_t k = static_cast<int32_t>(m->vertices.size());
  m->vertices.push_back(candidate);
  list.push_back(k);
  return k;
}

int scene_mesh_load_bytes(scene_mesh* m, const char* path, const uint8_t* bytes, size_t size,
                          int force_normals) {
  if (!m) return 0;
  // An empty stream is one blank line: no statement either way.
  FILE* f = size ? fmemopen(const_cast<uint8_t*>(bytes), size, "r") : fmemopen(empty_text, 1, "r");
  if (!f) return 0;
  // load_stream closes the stream before it returns, so bytes need to live only as long as this
  // call.
  return load_stream(m, path ? path : "", f, force_normals);
}

int scene_mesh_load(scene_mesh* m, const char* path, int force_normals) {
  const char* name = path ? path : "";
  std::printf("Obj Load: %s\n", scene_single_slashes(name).c_str());
  std::fflush(stdout);
  if (!m) return 0;
  const char* open_path = name;
  // Without the debug mesh, loading by path turns random mirroring off; a direct call of
  // scene_mesh_load_bytes goes by the flag as it stands.
  if (m->use_debug_mesh)
    open_path = "neomeshes//wall2.objt";
  else
    m->random_mirror = 0;
  std::string data;
  if (scene_data_name(open_path, &data)) {
    uint8_t* buf = nullptr;
    const int32_t n = file_load_max(data.c_str(), &buf, 0, file_max_model);
    if (n < 0 || !buf) return 0;
    // The requested name is passed on, not the opened one, so the folder follows the caller's path
    // even for the debug mesh.
    const int r = scene_mesh_load_bytes(m, name, buf, static_cast<size_t>(n), force_normals);
    file_free(buf, n);
    return r;
  }
  std::string bytes;
  if (!file_read_disk(open_path, 0, file_max_model, &bytes)) return 0;
  return scene_mesh_load_bytes(m, name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                               force_normals);
}
