/*
 * Turns a 3DS model, read from the data pack or a loose file, into the meshes of a model. The
 * whole file is first read into memory; chunk_reader then walks its nested chunks, looks each id
 * up in mdl_3ds_chunks and calls the row's handler, which moves a shared cursor and returns 1, or
 * -1 to abandon the load. Only the vertex, face and mapping lists are collected into objects; the
 * other handlers just trace or step over their data. Meshes are built once the whole walk has
 * succeeded, so a broken file leaves no half-filled mesh array in the model. The wire edge list at
 * the end is separate global state that the loader does not touch.
 */
#include "gfx/load3ds.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/file.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "platform/plat_file.h"

uint8_t mdl_3ds_verbose = 0;
// With tracing on, hides the "Chunk type" line of chunks that have a handler, since those print
// details of their own; pure containers are still listed.
uint8_t mdl_3ds_quiet = 0;
// Only the first mdl_wire_edge_count rows are valid; mdl_wire_add_edge appends to them.
int32_t mdl_wire_edges[mdl_wire_capacity][2];
int32_t mdl_wire_edge_count = 0;

namespace {
constexpr int64_t max_file_bytes = file_max_model;
// Leaves one byte of a mdl_name_size buffer for the closing zero.
constexpr int name_max = mdl_name_size - 1;

// One object per vertex list. Both counts describe the vectors: five floats per vertex and four
// 16-bit words per face. An object without a face list keeps face_count 0.
struct object_data {
  std::vector<float> vertices;  // x, y, z, u, v per vertex
  std::vector<uint16_t> faces;  // a, b, c, flags per face
  int32_t vertex_count = 0;
  int32_t face_count = 0;
};
}  // namespace

// One load's state: the bytes, the cursor and the objects read so far.
struct mdl_3ds_stream {
  // Borrowed from the caller, who must keep the bytes alive for the whole walk. pos and end are
  // offsets from here.
  const uint8_t* data;
  int64_t size;
  // Where data[0] lies in the file on disk; it only shifts the offsets printed in messages, so
  // entries inside a pack are reported at their real place.
  int64_t base;
  int64_t pos;
  int64_t end;  // handlers never read past their own chunk
  std::vector<object_data> objects;
  // Index of the object the face and mapping lists belong to, -1 before the first vertex list. An
  // index stays valid when the vector grows; a pointer would not.
  int32_t current;
  // Length of the latest face list, kept because the smoothing chunk carries no count of its own.
  uint16_t last_face_count;
};

namespace {
bool verbose() { return mdl_3ds_verbose != 0; }

// The base of all the readers: it compares n with the bytes left, so no sum can overflow, and
// leaves the cursor alone on failure. The limit is s->end, which chunk_reader narrows to the
// current chunk before a handler runs.
bool rd_bytes(mdl_3ds_stream* s, void* out, int64_t n) {
  if (n < 0 || s->end - s->pos < n) return false;
  std::memcpy(out, s->data + s->pos, static_cast<size_t>(n));
  s->pos += n;
  return true;
}
bool skip(mdl_3ds_stream* s, int64_t n) {
  if (n < 0 || s->end - s->pos < n) return false;
  s->pos += n;
  return true;
}
bool rd_u8(mdl_3ds_stream* s, uint8_t* v) { return rd_bytes(s, v, 1); }
// Numbers are put together from bytes, low byte first, whatever the host's byte order: 0x10 0x41
// gives 0x4110, the vertex list id.
bool rd_u16(mdl_3ds_stream* s, uint16_t* v) {
  uint8_t b[2];
  if (!rd_bytes(s, b, 2)) return false;
  *v = static_cast<uint16_t>(b[0] | (b[1] << 8));
  return true;
}
bool rd_u32(mdl_3ds_stream* s, uint32_t* v) {
  uint8_t b[4];
  if (!rd_bytes(s, b, 4)) return false;
  *v = uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
  return true;
}
bool rd_f32(mdl_3ds_stream* s, float* v) {
  uint32_t u;
  if (!rd_u32(s, &u)) return false;
  // The four bytes are the bit pattern of the float, so they are copied, not converted.
  std::memcpy(v, &u, 4);
  return true;
}
// Stops at the first float that does not fit; the earlier entries of v are already written by
// then.
bool rd_floats(mdl_3ds_stream* s, float* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!rd_f32(s, &v[i])) return false;
  return true;
}
// A zero-terminated name; longer than a model name is refused.
bool rd_name(mdl_3ds_stream* s, char* out) {
  for (int i = 0;; ++i) {
    uint8_t c;
    if (!rd_u8(s, &c)) return false;
    // The length test comes before the store, so `out` needs exactly mdl_name_size bytes: index
    // name_max can only ever receive the closing zero.
    if (i >= name_max && c != 0) {
      log_msg("3DS name over %d characters at 0x%lX", name_max,
              static_cast<unsigned long>(s->base + s->pos));
      return false;
    }
    out[i] = static_cast<char>(c);
    if (c == 0) return true;
  }
}
// Reads a name and traces it quoted under its label.
bool rd_name_traced(mdl_3ds_stream* s, const char* label) {
  char name[mdl_name_size];
  if (verbose()) log_msg("%s", label);
  if (!rd_name(s, name)) return false;
  if (verbose()) {
    log_msg("\"");
    log_msg("%s", name);
    log_msg("\"");
  }
  return true;
}

int h_version(mdl_3ds_stream* s) {
  uint16_t v;
  if (!rd_u16(s, &v)) return -1;
  if (verbose()) log_msg("Version: %d", static_cast<int16_t>(v + 1));
  return 1;
}
int h_mesh_version(mdl_3ds_stream* s) {
  uint16_t v;
  if (!rd_u16(s, &v)) return -1;
  if (verbose()) log_msg("Mesh version: %d", static_cast<int16_t>(v + 1));
  return 1;
}
int h_rgb_float(mdl_3ds_stream* s) {
  float c[3];
  if (!rd_floats(s, c, 3)) return -1;
  if (verbose()) log_msg("Red: %f, Green: %f, Blue: %f", c[0], c[1], c[2]);
  return 1;
}
int h_rgb_byte(mdl_3ds_stream* s) {
  uint8_t c[3];
  if (!rd_bytes(s, c, 3)) return -1;
  if (verbose()) log_msg("Red: %d, Green: %d, Blue: %d", c[0], c[1], c[2]);
  return 1;
}
int h_amount(mdl_3ds_stream* s) {
  uint16_t v;
  if (!rd_u16(s, &v)) return -1;
  if (verbose()) log_msg("Amount: %d", v);
  return 1;
}
int h_master_scale(mdl_3ds_stream* s) {
  float f;
  if (!rd_f32(s, &f)) return -1;
  if (verbose()) log_msg("Master scale: %f", f);
  return 1;
}
// The name has to be consumed here because the object's child chunks follow its closing zero
// directly.
int h_object_block(mdl_3ds_stream* s) { return rd_name_traced(s, "Object name: ") ? 1 : -1; }

int h_vertex_list(mdl_3ds_stream* s) {
  uint16_t n;
  if (!rd_u16(s, &n)) return -1;
  if (verbose()) log_msg("Vertices: %d", n);
  // Checked before allocating, so a large count in a short chunk is refused at once. Each vertex
  // takes three floats, 12 bytes: 100 vertices need 1200 bytes left in the chunk.
  if (s->end - s->pos < int64_t{n} * 12) return -1;
  if (static_cast<int>(s->objects.size()) >= mdl_3ds_max_objects) {
    log_msg("3DS more than %d objects", mdl_3ds_max_objects);
    return -1;
  }
  object_data o;
  o.vertex_count = n;
  // Five floats per vertex, with u and v left at 0 until a mapping list fills them in. Vertex 2
  // starts at float 10, its u and v being floats 13 and 14.
  o.vertices.assign(static_cast<size_t>(n) * 5, 0.0f);
  for (int j = 0; j < n; ++j)
    if (!rd_floats(s, &o.vertices[static_cast<size_t>(j) * 5], 3)) return -1;
  // The object joins the list only once all its positions are read, and becomes the target for the
  // face and mapping lists that follow.
  s->objects.push_back(std::move(o));
  s->current = static_cast<int32_t>(s->objects.size()) - 1;
  return 1;
}
int h_vertex_flags(mdl_3ds_stream* s) {
  uint16_t n;
  if (!rd_u16(s, &n)) return -1;
  if (verbose()) log_msg("Vertices flags: %d", n);
  for (int i = 0; i < n; ++i) {
    uint16_t f;
    if (!rd_u16(s, &f)) return -1;
    if (verbose()) log_msg("Flags: %d", f);
  }
  return 1;
}
// The returned pointer is good only until the next vertex list, which may move the objects as the
// vector grows.
object_data* current_object(mdl_3ds_stream* s, const char* what) {
  if (s->current < 0) {
    log_msg("3DS %s before the first vertex list", what);
    return nullptr;
  }
  return &s->objects[static_cast<size_t>(s->current)];
}
int h_face_list(mdl_3ds_stream* s) {
  uint16_t n;
  if (!rd_u16(s, &n)) return -1;
  if (verbose()) log_msg("Faces: %d", n);
  object_data* o = current_object(s, "face list");
  if (!o) return -1;
  if (s->end - s->pos < int64_t{n} * 8) return -1;
  // Read into a local vector and moved over only after the corner check, so the object never holds
  // unchecked indices. Each face is four 16-bit words: three corners and the flags.
  std::vector<uint16_t> faces(static_cast<size_t>(n) * 4);
  for (size_t i = 0; i < faces.size(); ++i)
    if (!rd_u16(s, &faces[i])) return -1;
  // build_mesh turns these indices into vertex pointers without testing them again, so this check
  // is what keeps the pointers inside the array. With 8 vertices, 7 is the highest corner
  // accepted. The flags word is not a corner and is left out.
  for (int k = 0; k < n; ++k)
    for (int c = 0; c < 3; ++c)
      if (faces[static_cast<size_t>(k) * 4 + c] >= o->vertex_count) {
        log_msg("3DS face %d corner %d beyond %d vertices", k,
                faces[static_cast<size_t>(k) * 4 + c], o->vertex_count);
        return -1;
      }
  // A second face list for the same object replaces the first.
  o->faces = std::move(faces);
  o->face_count = n;
  s->last_face_count = n;
  if (verbose()) log_msg("faces done");
  return 1;
}
// The list of face indices, two bytes each, is stepped over; which faces use which material is not
// kept.
int h_face_material(mdl_3ds_stream* s) {
  if (!rd_name_traced(s, "Material name for faces: ")) return -1;
  uint16_t n;
  if (!rd_u16(s, &n)) return -1;
  if (verbose()) log_msg("Faces with this material: %d", n);
  return skip(s, int64_t{n} * 2) ? 1 : -1;
}
int h_mapping_list(mdl_3ds_stream* s) {
  uint16_t n;
  if (!rd_u16(s, &n)) return -1;
  if (verbose()) log_msg("Mapping List - Vertices: %d", n);
  object_data* o = current_object(s, "mapping list");
  if (!o) return -1;
  for (int i = 0; i < n; ++i) {
    float uv[2];
    if (!rd_floats(s, uv, 2)) return -1;
    // Written as "inside the range" so that a NaN, which fails every comparison, is turned away
    // too. A rejected pair leaves the vertex's u and v as they were.
    const bool ok = uv[0] > -1048576.0f && uv[0] < 1048576.0f && uv[1] > -1048576.0f &&
                    uv[1] < 1048576.0f;
    if (!ok) {
      if (verbose()) log_msg("undefined");
      continue;
    }
    // The count may exceed the object's vertices. Surplus pairs are still read, but not stored, as
    // the vertex array has no room for them.
    if (i < o->vertex_count) {
      o->vertices[static_cast<size_t>(i) * 5 + 3] = uv[0];
      o->vertices[static_cast<size_t>(i) * 5 + 4] = uv[1];
    }
  }
  return 1;
}
// Four bytes per face of the latest face list: after 12 faces it steps over 48 bytes, and a
// shorter chunk fails the load. Before any face list the count is 0 and nothing is skipped.
int h_smoothing(mdl_3ds_stream* s) {
  if (verbose()) log_msg("Faces: %d", s->last_face_count);
  return skip(s, int64_t{s->last_face_count} * 4) ? 1 : -1;
}
// Printed with axes swapped and signs changed, but never applied: the vertices keep the
// coordinates given in the vertex list.
int h_matrix(mdl_3ds_stream* s) {
  float f[12];
  if (!rd_floats(s, f, 12)) return -1;
  if (verbose()) {
    log_msg("Transformation matrix:");
    log_msg("%f, %f, %f", f[0], -f[2], -f[1]);
    log_msg("%f, %f, %f", -f[3], f[5], f[4]);
    log_msg("%f, %f, %f", -f[6], f[8], f[7]);
    log_msg("%f, %f, %f", f[9], -f[11], -f[10]);
  }
  return 1;
}
// For chunks that are known by name but whose contents are not needed; chunk_reader jumps to their
// end by length.
int h_nothing(mdl_3ds_stream*) { return 1; }
int h_box_map(mdl_3ds_stream* s) {
  if (verbose()) log_msg("Box mapping materials:");
  for (int i = 0; i < 6; ++i)
    if (!rd_name_traced(s, "")) return -1;
  return 1;
}
// The position must be read before returning, since the light's child chunks start right after it.
int h_light(mdl_3ds_stream* s) {
  float f[3];
  if (!rd_floats(s, f, 3)) return -1;
  if (verbose()) log_msg("X: %f, Y: %f, Z: %f", f[0], f[1], f[2]);
  return 1;
}
int h_spotlight(mdl_3ds_stream* s) {
  float f[5];
  if (!rd_floats(s, f, 5)) return -1;
  if (verbose())
    log_msg("Target X: %f, Y: %f, Z: %f; Hotspot %f, Falloff %f", f[0], f[1], f[2], f[3], f[4]);
  return 1;
}
int h_camera(mdl_3ds_stream* s) {
  float f[8];
  if (!rd_floats(s, f, 8)) return -1;
  if (verbose()) {
    log_msg("Position: X: %f, Y: %f, Z: %f", f[0], f[1], f[2]);
    log_msg("Target: X: %f, Y: %f, Z: %f", f[3], f[4], f[5]);
    log_msg("Bank: %f, Lens: %f", f[6], f[7]);
  }
  return 1;
}
int h_material_name(mdl_3ds_stream* s) { return rd_name_traced(s, "Material name: ") ? 1 : -1; }
int h_map_file(mdl_3ds_stream* s) { return rd_name_traced(s, "Map filename: ") ? 1 : -1; }
// The presence of the chunk is the whole message, so nothing is read.
int h_flag_line(mdl_3ds_stream*, const char* text) {
  if (verbose()) log_msg("%s", text);
  return 1;
}
int h_two_sided(mdl_3ds_stream* s) { return h_flag_line(s, "Two-sided"); }
int h_trans_add(mdl_3ds_stream* s) { return h_flag_line(s, "Trans-add"); }
int h_wireframe(mdl_3ds_stream* s) { return h_flag_line(s, "Wireframe"); }
int h_soften(mdl_3ds_stream* s) { return h_flag_line(s, "Soften"); }
// fmt reaches log_msg as a format string, so it must hold exactly one conversion for a
// floating-point value.
int h_float_line(mdl_3ds_stream* s, const char* fmt) {
  float f;
  if (!rd_f32(s, &f)) return -1;
  if (verbose()) log_msg(fmt, f);
  return 1;
}
// Makes one handler per label, because a table row holds a plain function pointer and cannot carry
// the text along. The warning about non-literal formats is switched off just for these.
#define FLOAT_HANDLER(fn, text) \
  int fn(mdl_3ds_stream* s) { return h_float_line(s, text); }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
FLOAT_HANDLER(h_wire_size, "Wire size: %f")
FLOAT_HANDLER(h_map_blur, "Map blurring: %f")
FLOAT_HANDLER(h_map_u_scale, "Map U scale: %f")
FLOAT_HANDLER(h_map_v_scale, "Map V scale: %f")
FLOAT_HANDLER(h_map_u_offset, "Map U offset: %f")
FLOAT_HANDLER(h_map_v_offset, "Map V offset: %f")
FLOAT_HANDLER(h_map_rotation, "Map rotation angle: %f")
#pragma GCC diagnostic pop
#undef FLOAT_HANDLER
int h_shading(mdl_3ds_stream* s) {
  uint16_t v;
  if (!rd_u16(s, &v)) return -1;
  if (verbose()) log_msg("Shading: %d", v);
  return 1;
}
int h_map_flags(mdl_3ds_stream* s) {
  uint16_t v;
  if (!rd_u16(s, &v)) return -1;
  if (verbose()) log_msg("Map flags: %i", v);
  return 1;
}
int h_object_number(mdl_3ds_stream* s) {
  uint16_t v;
  if (!rd_u16(s, &v)) return -1;
  if (verbose()) log_msg("Object number: %d", v);
  return 1;
}
int h_frames(mdl_3ds_stream* s) {
  uint32_t a, b;
  if (!rd_u32(s, &a) || !rd_u32(s, &b)) return -1;
  if (verbose())
    log_msg("Start: %ld, End: %ld", static_cast<long>(static_cast<int32_t>(a)),
            static_cast<long>(static_cast<int32_t>(b)));
  return 1;
}
int h_track_name(mdl_3ds_stream* s) {
  if (!rd_name_traced(s, "Track object name: ")) return -1;
  uint16_t f1, f2, parent;
  if (!rd_u16(s, &f1) || !rd_u16(s, &f2) || !rd_u16(s, &parent)) return -1;
  // The parent is shown as signed, so 0xFFFF prints as -1.
  if (verbose())
    log_msg("Object name data: Flags 0x%X, 0x%X, Parent %d", f1, f2, static_cast<int16_t>(parent));
  return 1;
}
int h_dummy_name(mdl_3ds_stream* s) { return rd_name_traced(s, "Track object name: ") ? 1 : -1; }
int h_pivot(mdl_3ds_stream* s) {
  float f[3];
  if (!rd_floats(s, f, 3)) return -1;
  if (verbose()) log_msg("Pivot at X: %f, Y: %f, Z: %f", f[0], f[1], f[2]);
  return 1;
}

// The 14-byte header every key track starts with; returns the key count.
bool track_header(mdl_3ds_stream* s, uint16_t* count) {
  uint16_t flags;
  // 2 bytes of flags, 8 skipped, 2 of count and 2 skipped make up the 14.
  if (!rd_u16(s, &flags) || !skip(s, 8) || !rd_u16(s, count) || !skip(s, 2)) return false;
  if (verbose()) {
    if (flags & 2) log_msg("repeat,");
    // Loop needs both low bits, so flags of 3 print "repeat," and then "loop,".
    if ((flags & 3) == 3) log_msg("loop,");
  }
  return true;
}
// Shared by all tracks that carry values: id picks both the trace label and the size of each key's
// value. Nothing is stored, but each key must be measured exactly, because its length varies and
// the next one follows directly.
int key_track(mdl_3ds_stream* s, uint16_t id) {
  uint16_t count;
  if (!track_header(s, &count)) return -1;
  if (verbose()) {
    const char* label = "Position keys: %d";
    switch (id) {
      case 0xB025: label = "Color keys: %d"; break;
      case 0xB021: label = "Rotation keys: %d"; break;
      case 0xB022: label = "Scale keys: %d"; break;
      case 0xB023: label = "FOV keys: %d"; break;
      case 0xB024: label = "Rotation keys: %d"; break;
      case 0xB026: label = "Morph keys: %d"; break;
      default: break;
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    log_msg(label, count);
#pragma GCC diagnostic pop
  }
  static const char* const spline_names[5] = {"Tension", "Continuity", "Bias", "Ease To",
                                              "Ease From"};
  for (int k = 0; k < count; ++k) {
    uint16_t frame, spline;
    if (!rd_u16(s, &frame) || !skip(s, 2) || !rd_u16(s, &spline)) return -1;
    if (verbose()) log_msg("Frame %3d: Flags 0x%X", frame, spline);
    // Every set bit means one more float before the value, even for bits without a name. A
    // position key with spline 0x5 has Tension and Bias: 6 bytes of key header, 8 of spline data
    // and 12 of position, 26 in all.
    for (int bit = 0; bit < 16; ++bit) {
      if (!(spline & (1u << bit))) continue;
      float f;
      if (!rd_f32(s, &f)) return -1;
      if (verbose()) log_msg("%-15s = %f", bit < 5 ? spline_names[bit] : "Unknown", f);
    }
    float v[4];
    switch (id) {
      case 0xB020:
      case 0xB022:
        if (!rd_floats(s, v, 3)) return -1;
        if (verbose()) log_msg("X: %f, Y: %f, Z: %f", v[0], v[1], v[2]);
        break;
      case 0xB025:
        if (!rd_floats(s, v, 3)) return -1;
        if (verbose()) log_msg("R: %f, G: %f, B: %f", v[0], v[1], v[2]);
        break;
      case 0xB021:
        if (!rd_floats(s, v, 4)) return -1;
        if (verbose()) log_msg("Angle: %f\xA7, X: %f, Y: %f, Z: %f", v[0], v[1], v[2], v[3]);
        break;
      case 0xB023:
      case 0xB024:
        if (!rd_floats(s, v, 1)) return -1;
        if (verbose()) log_msg("Angle: %f\xA7", v[0]);
        break;
      default:  // morph target
        if (!rd_name_traced(s, "")) return -1;
        break;
    }
  }
  return 1;
}
int h_pos_track(mdl_3ds_stream* s) { return key_track(s, 0xB020); }
int h_rot_track(mdl_3ds_stream* s) { return key_track(s, 0xB021); }
int h_scale_track(mdl_3ds_stream* s) { return key_track(s, 0xB022); }
int h_fov_track(mdl_3ds_stream* s) { return key_track(s, 0xB023); }
int h_roll_track(mdl_3ds_stream* s) { return key_track(s, 0xB024); }
int h_color_track(mdl_3ds_stream* s) { return key_track(s, 0xB025); }
int h_morph_track(mdl_3ds_stream* s) { return key_track(s, 0xB026); }
// Keys here are a fixed 6 bytes with no value. The printed state comes from the key's place alone,
// starting with 1 and alternating: 1, 0, 1, 0.
int h_hide_track(mdl_3ds_stream* s) {
  uint16_t count;
  if (!track_header(s, &count)) return -1;
  if (verbose()) log_msg("Hide keys: %d", count);
  for (int k = 0; k < count; ++k) {
    if (!skip(s, 6)) return -1;
    if (verbose()) log_msg("Hide: %i", (k & 1) ? 0 : 1);
  }
  return 1;
}
}  // namespace

// Columns are id, trace name, whether child chunks follow, and handler. A row with both a handler
// and children has the handler read the chunk's own data first, and the children are taken from
// where it stops. So such a handler must consume exactly that data, while one without children may
// leave bytes unread.
const chunk_def mdl_3ds_chunks[80] = {
    {0x0002, "Version", 0, h_version},
    {0x0010, "RGB float", 0, h_rgb_float},
    {0x0011, "RGB byte", 0, h_rgb_byte},
    {0x0012, "RGB byte 2", 0, h_rgb_byte},
    {0x0030, "Amount", 0, h_amount},
    {0x0100, "Master scale", 0, h_master_scale},
    {0xC23D, "Project", 1, nullptr},
    {0x3DAA, "Material Library", 1, nullptr},
    {0x3D3E, "Mesh version", 0, h_mesh_version},
    {0x4D4D, "Main", 1, nullptr},
    {0x3D3D, "Object Mesh", 1, nullptr},
    {0x1200, "Background color", 1, nullptr},
    {0x2100, "Ambient color", 1, nullptr},
    {0x4000, "Object Block", 1, h_object_block},
    {0x4100, "Tri-Mesh", 1, nullptr},
    {0x4110, "Vertex list", 0, h_vertex_list},
    {0x4111, "Vertex flags", 0, h_vertex_flags},
    {0x4120, "Face list", 1, h_face_list},
    {0x4130, "Face material", 0, h_face_material},
    {0x4140, "Mappings list", 0, h_mapping_list},
    {0x4150, "Smoothings", 0, h_smoothing},
    {0x4160, "Matrix", 0, h_matrix},
    {0x4165, "Mesh Color", 0, h_nothing},
    {0x4170, "TxtInfo", 0, h_nothing},
    {0x4190, "BoxMap", 0, h_box_map},
    {0x4600, "Light", 1, h_light},
    {0x4610, "Spotlight", 0, h_spotlight},
    {0x4700, "Camera", 0, h_camera},
    {0x4F00, "Hierarchy", 1, nullptr},
    {0x7001, "Viewport info", 0, h_nothing},
    {0xAFFF, "Material", 1, nullptr},
    {0xA000, "Material name", 0, h_material_name},
    {0xA010, "Ambient color", 1, nullptr},
    {0xA020, "Diffuse color", 1, nullptr},
    {0xA030, "Specular color", 1, nullptr},
    {0xA040, "Shiness", 1, nullptr},
    {0xA041, "Shiness strength", 1, nullptr},
    {0xA050, "Transparency", 1, nullptr},
    {0xA052, "Falloff", 1, nullptr},
    {0xA053, "Reflection blur", 1, nullptr},
    {0xA084, "Self illumination", 1, nullptr},
    {0xA081, "Twosided", 0, h_two_sided},
    {0xA083, "TransAdd", 0, h_trans_add},
    {0xA085, "Wire On", 0, h_wireframe},
    {0xA087, "Wire Size", 0, h_wire_size},
    {0xA08C, "Soften", 0, h_soften},
    {0xA100, "Shading", 0, h_shading},
    {0xA200, "Texture map", 1, nullptr},
    {0xA220, "Reflection map", 1, nullptr},
    {0xA230, "Bump map", 1, nullptr},
    {0xA252, "Bump amount", 0, h_amount},
    {0xA300, "Map filename", 0, h_map_file},
    {0xA351, "Map flags", 0, h_map_flags},
    {0xA353, "Map blurring", 0, h_map_blur},
    {0xA354, "Map U scale", 0, h_map_u_scale},
    {0xA356, "Map V scale", 0, h_map_v_scale},
    {0xA358, "Map U offset", 0, h_map_u_offset},
    {0xA35A, "Map V offset", 0, h_map_v_offset},
    {0xA35C, "Map rot angle", 0, h_map_rotation},
    {0xB000, "Keyframer data", 1, nullptr},
    {0xB001, "Ambient key", 1, nullptr},
    {0xB002, "Track info", 1, nullptr},
    {0xB008, "Frames", 0, h_frames},
    {0xB010, "Track obj. name", 0, h_track_name},
    {0xB011, "Dummy name", 0, h_dummy_name},
    {0xB013, "Pivot point", 0, h_pivot},
    {0xB020, "Position keys", 0, h_pos_track},
    {0xB025, "Color track", 0, h_color_track},
    {0xB021, "Rotation keys", 0, h_rot_track},
    {0xB022, "Scale keys", 0, h_scale_track},
    {0xB026, "Morph track", 0, h_morph_track},
    {0xB029, "Hide track", 0, h_hide_track},
    {0xB030, "Object number", 0, h_object_number},
    {0xB003, "Camera track", 1, nullptr},
    {0xB004, "Camera target track", 1, nullptr},
    {0xB005, "Pointlight track", 1, nullptr},
    {0xB006, "Pointlight target track", 1, nullptr},
    {0xB007, "Spotlight track", 1, nullptr},
    {0xB023, "FOV track", 0, h_fov_track},
    {0xB024, "Roll track", 0, h_roll_track},
};

// Linear search where the first match wins; null means the id is unknown, which the reader treats
// as a chunk to step over, not as an error.
const chunk_def* mdl_3ds_find_chunk(uint16_t id) {
  for (const chunk_def& c : mdl_3ds_chunks)
    if ((c.id & 0xFFFF) == id) return &c;
  return nullptr;
}

namespace {
// Walks the chunks from the cursor up to `limit`; -1 on any fault (logged).
int chunk_reader(mdl_3ds_stream* s, int64_t limit, int depth) {
  while (s->pos < limit) {
    // depth counts the enclosing chunks; the chunk read here sits one level deeper.
    if (depth >= mdl_3ds_max_depth) {
      log_msg("3DS chunks nested deeper than %d", mdl_3ds_max_depth);
      return -1;
    }
    const int64_t p = s->pos;
    // Reset on every turn, because the previous chunk's handler or children left a narrower end
    // behind, which would make this header read fail.
    s->end = limit;
    uint16_t id;
    uint32_t length;
    if (!rd_u16(s, &id) || !rd_u32(s, &length)) {
      log_msg("3DS ChunkReader error 1");
      return -1;
    }
    if (length == 0) {
      log_msg("234234");
      return -1;
    }
    // The length includes the 6-byte header, so anything smaller is malformed; this also
    // guarantees that each turn moves forward. A chunk may not outgrow its parent: at offset 40
    // with a limit of 100, 60 is accepted and 61 refused.
    if (length < 6 || int64_t{length} > limit - p) {
      log_msg("3DS chunk 0x%04X at 0x%lX: length %lu runs past its end", id,
              static_cast<unsigned long>(s->base + p), static_cast<unsigned long>(length));
      return -1;
    }
    const int64_t end = p + length;
    const chunk_def* row = mdl_3ds_find_chunk(id);
    if (!row) {
      if (verbose())
        log_msg("Unknown chunk: 0x%04X, offset 0x%lX, size: %lu bytes.", id,
                static_cast<unsigned long>(s->base + p), static_cast<unsigned long>(length));
      s->pos = end;
      continue;
    }
    if (verbose() && !(mdl_3ds_quiet && row->handler))
      log_msg("Chunk type \"%s\", offset 0x%lX, size %lu bytes", row->name,
              static_cast<unsigned long>(s->base + p), static_cast<unsigned long>(length));
    if (row->handler) {
      // Confines the handler's reads to this chunk, so a bad count inside it cannot run into its
      // neighbour.
      s->end = end;
      if (row->handler(s) != 1) {
        log_msg("3DS ChunkReader error 2");
        return -1;
      }
    }
    // The children start at the cursor, wherever the handler left it, or straight after the header
    // when there is none. If no bytes remain, the call returns 1 at once.
    if (row->has_children && chunk_reader(s, end, depth + 1) != 1) {
      log_msg("3DS ChunkReader error 3");
      return -1;
    }
    // Lands on the next sibling whatever was left unread.
    s->pos = end;
  }
  return 1;
}

// Fills one mesh from an object; 0 when out of memory.
int build_mesh(mesh* m, const object_data& o) {
  if (!mdl_mesh_alloc(m, o.vertex_count, o.face_count)) return 0;
  for (int32_t j = 0; j < o.vertex_count; ++j) {
    const float* d = &o.vertices[static_cast<size_t>(j) * 5];
    vertex& v = m->vertices[j];
    v.x = d[0];
    // A file position of (1, 2, 3) becomes x 1, y 3, z 2.
    v.y = d[2];  // the file's y and z are swapped
    v.z = d[1];
    // Negative texture coordinates are mirrored to positive ones: -0.25 becomes 0.25.
    v.u = std::fabs(d[3]);
    v.v = std::fabs(d[4]);
    v.index = j;
    v.kind = 0;
    v.intensity = 255;
  }
  for (int32_t k = 0; k < o.face_count; ++k) {
    const uint16_t* d = &o.faces[static_cast<size_t>(k) * 4];
    face& f = m->faces[k];
    // Faces point into the mesh's own vertex array, so that array must stay where it is for as
    // long as the faces are used.
    f.a = &m->vertices[d[0]];
    f.b = &m->vertices[d[1]];
    f.c = &m->vertices[d[2]];
  }
  // Comes last because it works on the finished faces and their vertices.
  mdl_face_normals(m);
  return 1;
}
}  // namespace

// Returns 1 only when at least one object was read and every mesh was built; on 0, mdl is
// untouched. An empty buffer passes the walk but then fails for having no objects. On success the
// mesh array belongs to mdl.
int mdl_load_3ds_mem(const uint8_t* data, int64_t size, int64_t base, model* mdl) {
  if (!mdl || size < 0 || (!data && size > 0)) return 0;
  mdl_3ds_stream s{};
  s.data = data;
  s.size = size;
  s.base = base;
  // Marks that no vertex list has been seen; zero would already mean the first object.
  s.current = -1;
  if (chunk_reader(&s, size, 0) != 1) {
    log_msg("error loading 3ds");
    return 0;
  }
  if (s.objects.empty()) {
    log_msg("0 error loading 3ds");
    return 0;
  }
  const int32_t count = static_cast<int32_t>(s.objects.size());
  if (verbose()) log_msg("= objects: %d", count);
  mesh* meshes = nullptr;
  if (!mem_alloc(&meshes, int64_t(sizeof(mesh)) * count, 1)) {
    log_msg("error loading 3ds");
    return 0;
  }
  for (int32_t i = 0; i < count; ++i) {
    const object_data& o = s.objects[static_cast<size_t>(i)];
    if (verbose()) {
      log_msg("------------------------------------------------------------");
      log_msg("v: %d f: %d", o.vertex_count, o.face_count);
    }
    if (!build_mesh(&meshes[i], o)) {
      // Meshes 0 to i - 1 are complete and own their arrays, so these go before the array that
      // holds the meshes.
      for (int32_t j = 0; j < i; ++j) mdl_mesh_free(&meshes[j]);
      mem_free(meshes, int64_t(sizeof(mesh)) * count);
      log_msg("error loading 3ds");
      return 0;
    }
    if (verbose()) {
      log_msg("------------------------------------------------------------ 2");
      log_msg("------------------------------------------------------------ 3");
    }
  }
  mdl->mesh_count = count;
  mdl->meshes = meshes;
  return 1;
}

namespace {
// Closes the descriptor on every way out of the loader; a negative one, from a failed open, is
// left alone.
struct fd_guard {
  int fd;
  ~fd_guard() {
    if (fd >= 0) plat_close(fd);
  }
};
}  // namespace

int mdl_load_3ds(const char* name, model* mdl) {
  if (!name || !mdl) return 0;
  // Bounds the copy into mdl->name below, which includes the closing zero.
  if (std::strlen(name) > static_cast<size_t>(name_max)) {
    log_msg("3DS model name over %d characters", name_max);
    log_msg("error loading 3ds");
    return 0;
  }
  char folded[mdl_name_size];
  file_fold_name(folded, sizeof folded, name);
  // Stored before the file is opened, so the model carries the name even when reading fails.
  std::memcpy(mdl->name, name, std::strlen(name) + 1);

  // The file layer opens the pack entry (positioned at its first byte) or the "dat/" file.
  const bool in_pack = pack_entry_offset(folded) != 0;
  if (!in_pack) log_fmt("Datapack 3ds not found: %s", name);
  fd_guard f{file_open_read(name)};
  int64_t size = -1, base = 0;
  if (f.fd >= 0) {
    // Taken right after opening, so it is the offset of the model's first byte: the entry's start
    // inside the pack.
    base = plat_tell(f.fd);
    const int64_t total = plat_file_size_fd(f.fd);
    size = in_pack ? pack_entry_size(folded) : total;
    // A pack entry must lie wholly inside the pack file.
    if (base < 0 || total < 0 || size < 0 || size > total - base) size = -1;
  }
  std::vector<uint8_t> bytes;
  if (size >= 0 && size <= max_file_bytes) {
    bytes.resize(static_cast<size_t>(size));
    if (size > 0 && plat_read(f.fd, bytes.data(), size) != size) size = -1;
  } else {
    size = -1;
  }
  if (size < 0) {
    log_fmt("3DS model fileread error %s", name);
    return 0;
  }
  if (verbose()) log_msg(" lets go ");
  mdl_load_3ds_mem(bytes.data(), size, base, mdl);
  return 1;
}

// Adds the edge unless the same ordered pair is already there; (3, 7) and (7, 3) count as two
// edges. The search runs through the whole list, so the cost of each call grows with the count.
// When the table is full, new edges are dropped, with a message only when tracing.
void mdl_wire_add_edge(int32_t a, int32_t b) {
  for (int32_t i = 0; i < mdl_wire_edge_count; ++i)
    if (mdl_wire_edges[i][0] == a && mdl_wire_edges[i][1] == b) return;
  if (mdl_wire_edge_count >= mdl_wire_capacity) {
    if (verbose()) log_msg("wire buff full\r");
    return;
  }
  mdl_wire_edges[mdl_wire_edge_count][0] = a;
  mdl_wire_edges[mdl_wire_edge_count][1] = b;
  ++mdl_wire_edge_count;
}
