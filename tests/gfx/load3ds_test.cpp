// The ".3ds" reader: meshes with the y/z swap and unit normals, the chunk trace, loads from the
// pack (stored plain) and from "dat/", and damaged files refused with a log line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "core/pack_writer.h"
#include "data/gen/gen_3ds.h"
#include "gfx/load3ds.h"
#include "platform/plat_file.h"
#include "tests/test_support.h"

using testsup::log_has_since;
using testsup::log_lines_since;
using testsup::ScratchDir;

namespace {
using B = std::vector<uint8_t>;

// Numbers in the file are little-endian, so the low byte goes first whatever the host order.
B u16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
B u32(uint32_t v) {
  B b;
  gen_3ds_u32(b, v);
  return b;
}
B f32(float f) {
  B b;
  gen_3ds_f32(b, f);
  return b;
}
B cat(std::initializer_list<B> parts) {
  B out;
  for (const B& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// A chunk is a 2-byte id, a 4-byte length and the body. The length counts its own 6-byte header,
// so an empty chunk says 6.
B chunk(uint16_t id, std::initializer_list<B> parts) {
  const B body = cat(parts);
  return cat({u16(id), u32(static_cast<uint32_t>(body.size() + 6)), body});
}
B text(const std::string& s) {
  B b(s.begin(), s.end());
  b.push_back(0);
  return b;
}
// Vertex list in file order (x, y, z).
B vlist(const std::vector<float>& xyz) {
  // The 16-bit count comes from the number of floats, so xyz must hold whole triples, at most
  // 65535 of them.
  B b = u16(static_cast<uint16_t>(xyz.size() / 3));
  for (float f : xyz) b = cat({b, f32(f)});
  return chunk(0x4110, {b});
}
B flist(const std::vector<uint16_t>& abc, std::initializer_list<B> children = {}) {
  // A face takes four 16-bit words: three corner indices and a flag word, 0 here. Child chunks
  // follow the faces inside the same chunk, so its length covers them.
  B b = u16(static_cast<uint16_t>(abc.size() / 3));
  for (size_t i = 0; i < abc.size(); i += 3)
    b = cat({b, u16(abc[i]), u16(abc[i + 1]), u16(abc[i + 2]), u16(0)});
  return chunk(0x4120, {b, cat(children)});
}
B maplist(const std::vector<float>& uv) {
  B b = u16(static_cast<uint16_t>(uv.size() / 2));
  for (float f : uv) b = cat({b, f32(f)});
  return chunk(0x4140, {b});
}
B object(const std::string& name, std::initializer_list<B> mesh_parts) {
  return chunk(0x4000, {text(name), chunk(0x4100, mesh_parts)});
}
B file3ds(std::initializer_list<B> editor) {
  return chunk(0x4D4D, {chunk(0x3D3D, editor)});
}
B triangle_object(const std::string& name = "tri") {
  // Sizes add up from the inside: vertex list 6 + 2 + 36 = 44, face list 6 + 2 + 8 = 16, mesh 66,
  // object 6 + 4 + 66 = 76. With file3ds around it the editor chunk is 82 bytes and the file 88;
  // the damaged-length cases depend on these numbers.
  return object(name, {vlist({1, 2, 3, 4, 5, 6, 7, 8, 10}), flist({0, 1, 2})});
}

// Loads bytes into a fresh model; the model is released by the fixture.
struct Load3ds : ::testing::Test {
  model mdl{};
  // Memory in use before the test. TearDown wants the same total after freeing the model, so a
  // refused load that leaks fails its test too.
  int64_t mem_start = 0;
  void SetUp() override {
    mem_start = mem_total.load();
    mdl_3ds_verbose = 0;
    mdl_3ds_quiet = 0;
  }
  void TearDown() override {
    // Tests end with a model that was filled, never filled or already freed, and mdl_free has to
    // cope with each of these.
    mdl_free(&mdl);
    mdl_3ds_verbose = 0;
    mdl_3ds_quiet = 0;
    EXPECT_EQ(mem_total.load(), mem_start);
  }
  int load(const B& b) { return mdl_load_3ds_mem(b.data(), static_cast<int64_t>(b.size()), 0, &mdl); }
};

float length(const vertex& n) { return std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z); }

// Face normals share the vertex array: after the v file vertices come f entries of kind 1, so the
// normal of face k is vertex v + k. A failed ASSERT leaves only this helper; the calling test goes
// on.
void expect_invariants(const mesh& m, int32_t v, int32_t f) {
  ASSERT_EQ(m.vertex_count, v + f);
  ASSERT_EQ(m.face_count, f);
  for (int32_t j = 0; j < v; ++j) {
    EXPECT_EQ(m.vertices[j].kind, 0);
    EXPECT_EQ(m.vertices[j].intensity, 255);
    EXPECT_EQ(m.vertices[j].index, j);
    EXPECT_GE(m.vertices[j].u, 0.0f);
    EXPECT_GE(m.vertices[j].v, 0.0f);
  }
  for (int32_t k = 0; k < f; ++k) {
    const face& fc = m.faces[k];
    EXPECT_EQ(fc.index, k);
    EXPECT_EQ(fc.normal, &m.vertices[v + k]);
    EXPECT_EQ(fc.normal->kind, 1);
    // Corners must point at one of the first v entries, never at a normal.
    for (const vertex* c : {fc.a, fc.b, fc.c}) {
      EXPECT_GE(c, m.vertices);
      EXPECT_LT(c, m.vertices + v);
    }
  }
  // Indices 0, 5, 10 and 15 are the diagonal of the 4 x 4 matrix, so a loaded mesh starts with the
  // identity.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.matrix.m[i], (i % 5 == 0) ? 1.0f : 0.0f);
  EXPECT_EQ(m.work_vertex_count + m.work_normal_count + m.work_face_count, 0);
}
}  // namespace

TEST_F(Load3ds, OneTriangleSwapsYAndZ) {
  const int mark = log_count();
  ASSERT_EQ(load(file3ds({triangle_object()})), 1);
  EXPECT_EQ(log_count(), mark);  // no trace without the switch
  ASSERT_EQ(mdl.mesh_count, 1);
  const mesh& m = mdl.meshes[0];
  expect_invariants(m, 3, 1);
  // The second and third values change places: (1, 2, 3) in the file is (1, 3, 2) in the model.
  // Each vertex has different y and z, so a missing swap cannot pass.
  const float want[3][3] = {{1, 3, 2}, {4, 6, 5}, {7, 10, 8}};
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(m.vertices[j].x, want[j][0]);
    EXPECT_EQ(m.vertices[j].y, want[j][1]);
    EXPECT_EQ(m.vertices[j].z, want[j][2]);
  }
  EXPECT_EQ(m.faces[0].a, &m.vertices[0]);
  EXPECT_EQ(m.faces[0].c, &m.vertices[2]);
  EXPECT_NEAR(length(*m.faces[0].normal), 1.0f, 1e-6f);
}

TEST_F(Load3ds, ObjectsInFileOrderCamerasAddNoneUnknownChunksSkipped) {
  // An object block that holds a camera instead of a mesh; it must not raise mesh_count.
  const B cam = chunk(0x4000, {text("cam"), chunk(0x4700, {f32(0), f32(0), f32(0), f32(1),
                                                           f32(1), f32(1), f32(0), f32(50)})});
  const B unknown = chunk(0x4F10, {u32(0xDEADBEEF), u32(1)});
  // A leaf whose handler reads less than its length is skipped to its end.
  const B long_version = chunk(0x0002, {u16(3), u32(0x4D4D4D4D), u32(0x4D4D4D4D)});
  // The fourth vertex belongs to no face and is still kept. After the swap the first three are
  // (0,0,0), (1,0,0) and (0,1,0); the two faces take them in opposite order, which turns the
  // normal round.
  const B second = object("two", {vlist({0, 0, 0, 1, 0, 0, 0, 0, 1, 5, 5, 5}),
                                  flist({0, 1, 2, 0, 2, 1}), unknown});
  ASSERT_EQ(load(file3ds({long_version, cam, triangle_object(), unknown, second})), 1);
  ASSERT_EQ(mdl.mesh_count, 2);
  expect_invariants(mdl.meshes[0], 3, 1);
  expect_invariants(mdl.meshes[1], 4, 2);
  EXPECT_EQ(mdl.meshes[1].vertices[3].y, 5.0f);
  // (1,0,0) x (0,1,0) after the swap, and its reverse.
  EXPECT_EQ(mdl.meshes[1].faces[0].normal->z, 1.0f);
  EXPECT_EQ(mdl.meshes[1].faces[1].normal->z, -1.0f);
}

TEST_F(Load3ds, MappingTakesMagnitudesAndSkipsOutOfRangeEntries) {
  // Four pairs for three vertices. Signs are dropped, the pair with 2000000 is rejected whole, so
  // its 0.5 is not stored either, and the fourth pair has no vertex to go to.
  const B b = file3ds({object("m", {vlist({0, 0, 0, 1, 0, 0, 0, 1, 0}),
                                    maplist({-0.5f, 0.25f, 2000000.0f, 0.5f, 0.75f, -1.0f, 9, 9}),
                                    flist({0, 1, 2})})});
  ASSERT_EQ(load(b), 1);
  const vertex* v = mdl.meshes[0].vertices;
  EXPECT_EQ(v[0].u, 0.5f);
  EXPECT_EQ(v[0].v, 0.25f);
  EXPECT_EQ(v[1].u, 0.0f);
  EXPECT_EQ(v[1].v, 0.0f);
  EXPECT_EQ(v[2].u, 0.75f);
  EXPECT_EQ(v[2].v, 1.0f);
}

TEST_F(Load3ds, DamagedFilesAreRefusedWithALogLine) {
  B nested = file3ds({triangle_object()});
  for (int i = 0; i < 40; ++i) nested = chunk(0x4D4D, {nested});
  B many;
  for (int i = 0; i < 101; ++i) many = cat({many, triangle_object()});
  B past = file3ds({triangle_object()});
  // Byte 2 is the low byte of the main chunk's length, which goes from 88 to 89.
  past[2] = static_cast<uint8_t>(past[2] + 1);  // main chunk one byte longer than the file
  B child_past = file3ds({triangle_object()});
  // The editor chunk starts at offset 6, so its length begins at byte 8. It becomes 82 + 7 = 89,
  // while main has only 82 bytes left for it.
  child_past[8] = static_cast<uint8_t>(child_past[8] + 7);  // editor chunk past main's end
  const std::string long_name(128, 'n');
  struct bad_case {
    const char* what;
    B bytes;
    const char* line;  // a line the refusal must log
  };
  const bad_case cases[] = {
      {"101 objects", file3ds({many}), "3DS more than 100 objects"},
      {"faces first", file3ds({object("f", {flist({0, 1, 2}), vlist({0, 0, 0, 1, 0, 0, 0, 1, 0})})}),
       "3DS face list before the first vertex list"},
      {"mapping first", file3ds({object("f", {maplist({0, 0}), vlist({0, 0, 0})})}),
       "3DS mapping list before the first vertex list"},
      {"corner beyond", file3ds({object("c", {vlist({0, 0, 0, 1, 0, 0, 0, 1, 0}), flist({0, 1, 3})})}),
       "3DS face 0 corner 3 beyond 3 vertices"},
      {"long name", file3ds({triangle_object(long_name)}), "3DS name over 127 characters"},
      {"length past file", past, "3DS chunk 0x4D4D at 0x0: length 89 runs past its end"},
      {"child past parent", child_past, "3DS chunk 0x3D3D at 0x6: length 89 runs past its end"},
      {"length 0", cat({u16(0x4D4D), u32(0)}), "234234"},
      {"length 5", cat({u16(0x4D4D), u32(5), u32(0)}), "3DS chunk 0x4D4D at 0x0: length 5 runs past its end"},
      {"short header", B{0x4D, 0x4D, 6, 0, 0}, "3DS ChunkReader error 1"},
      {"nesting", nested, "3DS chunks nested deeper than 32"},
      {"count past chunk", file3ds({object("v", {chunk(0x4110, {u16(2), f32(0), f32(0), f32(0)})})}),
       "3DS ChunkReader error 2"},
      {"empty", B{}, "0 error loading 3ds"},
      {"keyframer only", chunk(0xB000, {chunk(0xB008, {u32(0), u32(100)})}), "0 error loading 3ds"},
  };
  // All cases share one model, so each refusal must leave it empty for the next. A file with only
  // keyframer data is refused as well, because it yields no mesh.
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.what);
    const int mark = log_count();
    EXPECT_EQ(load(c.bytes), 0);
    EXPECT_EQ(mdl.mesh_count, 0);
    EXPECT_EQ(mdl.meshes, nullptr);
    EXPECT_TRUE(log_has_since(mark, c.line)) << log_lines_since(mark).size();
    EXPECT_TRUE(log_has_since(mark, "error loading 3ds"));
  }
  // The limits themselves: 100 objects, a 127-character name, 32 levels of chunks.
  B hundred;
  for (int i = 0; i < 100; ++i) hundred = cat({hundred, triangle_object()});
  ASSERT_EQ(load(file3ds({hundred})), 1);
  EXPECT_EQ(mdl.mesh_count, 100);
  mdl_free(&mdl);
  B deep = file3ds({triangle_object(std::string(127, 'n'))});  // faces at level 5
  // Main, editor, object, mesh and face list make 5 levels, and 27 wrappers bring the face list to
  // 32, the deepest level accepted. One more wrapper further down makes 33, and that load fails.
  for (int i = 0; i < 27; ++i) deep = chunk(0x4D4D, {deep});
  ASSERT_EQ(load(deep), 1);
  EXPECT_EQ(mdl.mesh_count, 1);
  mdl_free(&mdl);
  const int mark = log_count();
  EXPECT_EQ(load(chunk(0x4D4D, {deep})), 0);
  EXPECT_TRUE(log_has_since(mark, "3DS chunks nested deeper than 32"));
}

TEST_F(Load3ds, RefusedLoadKeepsThePreviousModel) {
  ASSERT_EQ(load(file3ds({triangle_object()})), 1);
  // Comparing the array pointer shows that the old meshes stay where they are and are not replaced
  // by an equal copy.
  mesh* before = mdl.meshes;
  EXPECT_EQ(load(cat({u16(0x4D4D), u32(0)})), 0);
  EXPECT_EQ(mdl.mesh_count, 1);
  EXPECT_EQ(mdl.meshes, before);
}

TEST_F(Load3ds, TraceAnnouncesEveryChunk) {
  // The position track has one key, at frame 5. Its flag 0x1 brings one extra float, the tension
  // 0.5, ahead of the position, which the trace prints in file order without the y/z swap.
  const B b = file3ds({object("t", {vlist({0, 0, 0, 1, 0, 0, 0, 1, 0}), flist({0, 1, 2}),
                                    chunk(0x4F10, {u16(0)})}),
                       chunk(0xB000, {chunk(0xB002, {chunk(0xB020, {u16(3), u32(0), u32(0), u16(1), u16(0),
                                                                   u16(5), u16(0), u16(1), f32(0.5f), f32(1),
                                                                   f32(2), f32(3)})})})});
  mdl_3ds_verbose = 1;
  int mark = log_count();
  ASSERT_EQ(load(b), 1);
  // Offsets follow from the 6-byte headers: the object is at 6 + 6 = 0xC, its mesh at 0xC + 6 + 2
  // (the name "t" and its zero) = 0x14, the vertex list at 0x1A and the face list 44 bytes later
  // at 0x46.
  const std::vector<std::string> want_in_order = {
      "Chunk type \"Main\", offset 0x0, size " + std::to_string(b.size()) + " bytes",
      "Chunk type \"Object Mesh\", offset 0x6, size " + std::to_string(b.size() - 6) + " bytes",
      "Chunk type \"Object Block\", offset 0xC, size 82 bytes",
      "Object name: ", "\"", "t", "\"",
      "Chunk type \"Tri-Mesh\", offset 0x14, size 74 bytes",
      "Chunk type \"Vertex list\", offset 0x1A, size 44 bytes", "Vertices: 3",
      "Chunk type \"Face list\", offset 0x46, size 16 bytes", "Faces: 1", "faces done",
      "Unknown chunk: 0x4F10, offset 0x56, size: 8 bytes.",
      "Chunk type \"Keyframer data\", offset 0x5E, size 54 bytes",
      "Chunk type \"Track info\", offset 0x64, size 48 bytes",
      "Chunk type \"Position keys\", offset 0x6A, size 42 bytes",
      "repeat,", "loop,", "Position keys: 1", "Frame   5: Flags 0x1",
      "Tension         = 0.500000", "X: 1.000000, Y: 2.000000, Z: 3.000000",
      "= objects: 1", "v: 3 f: 1"};
  std::vector<std::string> got = log_lines_since(mark);
  size_t at = 0;
  // The wanted lines must appear in this order, but others may stand between them. If one is
  // absent, at stops there, and the message below names it.
  for (const std::string& line : got)
    if (at < want_in_order.size() && line == want_in_order[at]) ++at;
  EXPECT_EQ(at, want_in_order.size()) << "missing: " << (at < want_in_order.size() ? want_in_order[at] : "");
  // Quiet drops chunks that have a handler but keeps containers.
  mdl_free(&mdl);
  mdl_3ds_quiet = 1;
  mark = log_count();
  ASSERT_EQ(load(b), 1);
  EXPECT_TRUE(log_has_since(mark, "Chunk type \"Tri-Mesh\""));
  // Only the announcement goes: the face list handler still runs and logs its own "Faces: 1".
  EXPECT_FALSE(log_has_since(mark, "Chunk type \"Face list\""));
  EXPECT_TRUE(log_has_since(mark, "Faces: 1"));
}

TEST_F(Load3ds, TrackFlagsRepeatAndLoop) {
  struct flag_case {
    uint16_t flags;
    bool repeat, loop;
  };
  // The bit of value 2 turns on repeat, and loop needs both low bits, so 1 alone gives neither.
  const flag_case cases[] = {{3, true, true}, {2, true, false}, {1, false, false}};
  mdl_3ds_verbose = 1;
  for (const flag_case& c : cases) {
    // The track chunk follows the main chunk at the top level, so the reader has to carry on after
    // main ends. Its two keys, at frames 1 and 9, carry only zero data.
    const B b = cat({file3ds({triangle_object()}),
                     chunk(0xB029, {u16(c.flags), u32(0), u32(0), u16(2), u16(0), u16(1), u32(0),
                                    u16(9), u32(0)})});
    mdl_free(&mdl);
    const int mark = log_count();
    ASSERT_EQ(load(b), 1);
    EXPECT_EQ(log_has_since(mark, "repeat,"), c.repeat);
    EXPECT_EQ(log_has_since(mark, "loop,"), c.loop);
    const auto lines = log_lines_since(mark);
    int hides = 0;
    // "Hide: 1" counts one and "Hide: 0" counts ten, so 11 stands for one line of each: the state
    // changes from key to key.
    for (const auto& l : lines) hides += l == "Hide: 1" ? 1 : l == "Hide: 0" ? 10 : 0;
    EXPECT_EQ(hides, 11);
  }
}

TEST(Load3dsFiles, GeneratedModelsFromThePackHaveOutwardUnitNormals) {
  ScratchDir dir;
  // The open pack is global state, so whatever an earlier test left open is closed first.
  pack_close();
  // The pack is taken from the build directory, so the build must have made it before this test
  // runs.
  const std::string pack = testsup::read_file(testsup::build_dir() + "/sormandelix.dat");
  ASSERT_FALSE(pack.empty());
  testsup::write_file("sormandelix.dat", pack);
  ASSERT_EQ(pack_open(nullptr), 0);
  // Taken with the pack open and compared again before it is closed, so the pack's own memory does
  // not count.
  const int64_t start = mem_total.load();
  struct shape {
    const char* name;
    gen_3ds_mesh want;
    float ring;  // torus: the tube centre's distance from the axis
  };
  // The torus's ring must match its first argument, 1.0; a ring of 0 marks shapes measured from
  // the origin.
  const shape shapes[] = {{"sormandelix/models/cube.3ds", gen_3ds_cube(1.0f), 0},
                          {"sormandelix/models/torus.3ds", gen_3ds_torus(1.0f, 0.35f, 32, 16), 1},
                          {"sormandelix/models/sphere.3ds", gen_3ds_sphere(1.0f, 16, 24), 0}};
  for (const shape& s : shapes) {
    SCOPED_TRACE(s.name);
    model mdl{};
    const int mark = log_count();
    ASSERT_EQ(mdl_load_3ds(s.name, &mdl), 1);
    EXPECT_FALSE(log_has_since(mark, "Datapack 3ds not found"));
    EXPECT_STREQ(mdl.name, s.name);
    ASSERT_EQ(mdl.mesh_count, 1);
    const mesh& m = mdl.meshes[0];
    const int32_t v = static_cast<int32_t>(s.want.xyz.size() / 3);
    const int32_t f = static_cast<int32_t>(s.want.abc.size() / 3);
    expect_invariants(m, v, f);
    // The wanted xyz is already in model axes, so the packed file must hold y and z exchanged for
    // the reader to turn back. The values must match exactly, with no tolerance.
    for (int32_t j = 0; j < v; ++j) {
      EXPECT_EQ(m.vertices[j].x, s.want.xyz[j * 3]);
      EXPECT_EQ(m.vertices[j].y, s.want.xyz[j * 3 + 1]);
      EXPECT_EQ(m.vertices[j].z, s.want.xyz[j * 3 + 2]);
    }
    for (int32_t k = 0; k < f; ++k) {
      const face& fc = m.faces[k];
      EXPECT_NEAR(length(*fc.normal), 1.0f, 1e-5f);
      float cx = (fc.a->x + fc.b->x + fc.c->x) / 3, cy = (fc.a->y + fc.b->y + fc.c->y) / 3,
            cz = (fc.a->z + fc.b->z + fc.c->z) / 3;
      if (s.ring > 0) {  // direction from the tube's centre line
        // The centre line is a circle of radius ring in the xz plane. A face centre at x = 0.7, z
        // = 0 on the inner side becomes 0.7 - 1 = -0.3, so there the normal must point towards the
        // axis.
        const float r = std::sqrt(cx * cx + cz * cz);
        cx -= s.ring * cx / r;
        cz -= s.ring * cz / r;
      }
      // A positive dot product means that the corner order gives a normal facing outwards.
      EXPECT_GT(fc.normal->x * cx + fc.normal->y * cy + fc.normal->z * cz, 0.0f) << "face " << k;
    }
    // The sphere has ring 0 too, so the vertex count picks out the cube. The absolute components
    // of a unit vector add up to 1 only when a single one is non-zero.
    if (s.ring == 0 && v == 24) {  // the cube: every normal is an axis
      for (int32_t k = 0; k < f; ++k) {
        const vertex* n = m.faces[k].normal;
        EXPECT_EQ(std::fabs(n->x) + std::fabs(n->y) + std::fabs(n->z), 1.0f);
      }
    }
    mdl_free(&mdl);
  }
  EXPECT_EQ(mem_total.load(), start);
  pack_close();
}

TEST(Load3dsFiles, PackThenLooseFileAndFailures) {
  ScratchDir dir;
  pack_close();
  const B good = file3ds({triangle_object()});
  pack_source src;
  src.name = "m/in_pack.3ds";
  src.bytes = good;
  src.store = pack_store_plain;
  std::string err;
  ASSERT_EQ(pack_write_file("sormandelix.dat", {src}, &err), 0) << err;
  ASSERT_EQ(pack_open(nullptr), 0);
  ASSERT_EQ(plat_mkdir_p("dat/m"), 0);
  // Two objects here against one in the pack, so mesh_count tells which source was read.
  const B loose = file3ds({triangle_object(), triangle_object()});
  testsup::write_file("dat/m/loose.3ds", std::string(loose.begin(), loose.end()));

  model a{}, b{}, c{};
  int mark = log_count();
  EXPECT_EQ(mdl_load_3ds("m/in_pack.3ds", &a), 1);
  EXPECT_EQ(a.mesh_count, 1);
  EXPECT_FALSE(log_has_since(mark, "Datapack 3ds not found"));
  mdl_free(&a);
  // Names are folded like every data-file name; trace offsets count from the pack's start.
  mdl_3ds_verbose = 1;
  mark = log_count();
  EXPECT_EQ(mdl_load_3ds("M\\In_Pack.3DS", &a), 1);
  mdl_3ds_verbose = 0;
  EXPECT_EQ(a.mesh_count, 1);
  EXPECT_STREQ(a.name, "M\\In_Pack.3DS");
  EXPECT_FALSE(log_has_since(mark, "Datapack 3ds not found"));
  EXPECT_TRUE(log_has_since(mark, " lets go "));
  EXPECT_TRUE(log_has_since(mark, "Chunk type \"Main\", offset 0x"));
  EXPECT_FALSE(log_has_since(mark, "Chunk type \"Main\", offset 0x0,"));
  mark = log_count();
  EXPECT_EQ(mdl_load_3ds("m/loose.3ds", &b), 1);
  EXPECT_EQ(b.mesh_count, 2);
  // A miss in the pack is logged but is no failure, as the copy under "dat/" is read next.
  EXPECT_TRUE(log_has_since(mark, "Datapack 3ds not found: m/loose.3ds"));
  mark = log_count();
  EXPECT_EQ(mdl_load_3ds("m/missing.3ds", &c), 0);
  EXPECT_TRUE(log_has_since(mark, "3DS model fileread error m/missing.3ds"));
  EXPECT_EQ(mdl_load_3ds("m", &c), 0);  // a folder is not a model
  // append: gcc 12 takes `string + text` here for a write past the string
  const std::string long_name = std::string(124, 'x').append(".3ds");
  // The name is 124 + 4 = 128 characters long; the call must answer 0 and leave the model empty.
  EXPECT_EQ(mdl_load_3ds(long_name.c_str(), &c), 0);
  EXPECT_EQ(c.mesh_count, 0);
  // A damaged loose file: the load answers 1 and leaves the model unfilled.
  testsup::write_file("dat/m/bad.3ds", std::string("\x4d\x4d\x00\x00\x00\x00", 6));
  mark = log_count();
  // The same six bytes make mdl_load_3ds_mem answer 0. Here a caller has to look at mesh_count,
  // since the return value does not tell whether the model was filled.
  EXPECT_EQ(mdl_load_3ds("m/bad.3ds", &c), 1);
  EXPECT_EQ(c.mesh_count, 0);
  EXPECT_TRUE(log_has_since(mark, "error loading 3ds"));
  mdl_free(&a);
  mdl_free(&b);
  pack_close();
}

TEST(Load3dsWire, PairsAreKeptOnceInOrder) {
  const int32_t saved = mdl_wire_edge_count;
  mdl_wire_edge_count = 0;
  mdl_wire_add_edge(1, 2);
  mdl_wire_add_edge(1, 2);
  EXPECT_EQ(mdl_wire_edge_count, 1);
  // An edge is an ordered pair, so (2, 1) is no repeat of (1, 2) and takes its own entry.
  mdl_wire_add_edge(2, 1);
  EXPECT_EQ(mdl_wire_edge_count, 2);
  // Setting the count to the capacity makes the list look full; a further pair must be dropped
  // without raising the count.
  mdl_wire_edge_count = mdl_wire_capacity;
  mdl_wire_add_edge(7, 8);
  EXPECT_EQ(mdl_wire_edge_count, mdl_wire_capacity);
  // The count is global, so the value found at the start is put back for other tests.
  mdl_wire_edge_count = saved;
}
