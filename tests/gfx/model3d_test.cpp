// The ".3d" reader: a generated cube with the y/z exchange, the fields the reader fills, and
// damaged files (each count and index, and a mutated corpus) refused with a log line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/mem.h"
#include "core/pack.h"
#include "data/gen/gen_models3d.h"
#include "gfx/model3d.h"
#include "gfx/random.h"
#include "platform/plat_file.h"
#include "tests/test_support.h"

using testsup::log_has_since;
using testsup::ScratchDir;

namespace {
using B = std::vector<uint8_t>;

void put_u32(B& b, uint32_t v) { gen_3ds_u32(b, v); }
void put_f32(B& b, float f) { gen_3ds_f32(b, f); }
void put_u16(B& b, uint16_t v) { gen_3ds_u16(b, v); }

// One object: vertices as x, y, z, u, v in file order; faces as a, b, c.
B object(const std::vector<float>& xyzuv, const std::vector<uint16_t>& abc, int32_t v = -1,
         int32_t f = -1) {
  // The vectors supply the data, while v and f can override the counts written ahead of it, so a
  // header can claim more than follows. A negative v or f takes the count from the data: the 15
  // floats of tri give 15 / 5 = 3 vertices.
  B b;
  put_u32(b, static_cast<uint32_t>(v >= 0 ? v : static_cast<int32_t>(xyzuv.size() / 5)));
  put_u32(b, static_cast<uint32_t>(f >= 0 ? f : static_cast<int32_t>(abc.size() / 3)));
  for (float x : xyzuv) put_f32(b, x);
  for (size_t i = 0; i < abc.size(); i += 3) {
    // The fourth 16-bit word of a face record is not an index. Read as one, 0xBEEF would lie far
    // past the three vertices of tri, and the load would be refused.
    put_u16(b, abc[i]), put_u16(b, abc[i + 1]), put_u16(b, abc[i + 2]), put_u16(b, 0xBEEF);
  }
  return b;
}

// The count n is written as given and not compared with the objects passed, which lets a case
// announce two objects and hold one.
B file_of(uint32_t n, std::initializer_list<B> objects) {
  B b;
  put_u32(b, n);
  for (const B& o : objects) b.insert(b.end(), o.begin(), o.end());
  return b;
}

// The last z is 10 and not 9 because (1, 2, 3), (4, 5, 6), (7, 8, 9) lie on one line and would
// have no unit normal. The texture coordinates cover a negative value, one above 1 and one that is
// both.
const std::vector<float> tri = {1, 2, 3, -0.5f, 1.5f,  //
                                4, 5, 6, 0.25f, -2.0f,  //
                                7, 8, 10, 1.0f, 0.0f};

class Model3d : public ::testing::Test {
 protected:
  void SetUp() override {
    pack_close();  // loose files in the scratch folder's "dat/"
    ASSERT_EQ(plat_mkdir_p("dat/m"), 0);
  }
  // The name is relative to "dat/", just as the loader takes it. The copy goes by iterators, so
  // zero bytes in the middle of a file survive.
  void write(const char* name, const B& b) {
    testsup::write_file(std::string("dat/") + name, std::string(b.begin(), b.end()));
  }
  // As a member it exists before SetUp creates "dat/m" and lasts until the test body is done.
  ScratchDir dir_;
};

// A 2 KB file of 256 empty objects: what is committed follows the counts the file gives.
TEST_F(Model3d, EmptyObjectsCommitLittle) {
  // The file is 4 + 256 * 8 = 2052 bytes: the object count, then a zero vertex count and a zero
  // face count for each object.
  B b;
  put_u32(b, 256);
  for (int k = 0; k < 256; ++k) {
    put_u32(b, 0);
    put_u32(b, 0);
  }
  write("m/empty.3d", b);
  const int64_t before = mem_total.load();
  model mdl{};
  ASSERT_EQ(mdl_load_3d("m/empty.3d", &mdl), 1);
  ASSERT_EQ(mdl.mesh_count, 256);
  // The limit of 1 MiB averages 4096 bytes a mesh, so reserving room for the largest possible mesh
  // 256 times would fail here.
  EXPECT_LT(mem_total.load() - before, int64_t{1} << 20);
  mdl_free(&mdl);
  EXPECT_EQ(mem_total.load(), before);
}

TEST_F(Model3d, GeneratedCubeLoadsWithAxisSwap) {
  const gen_3ds_mesh cube = gen_3ds_cube(100.0f);
  write("m/cube.3d", gen_3d({cube}));
  const int64_t before = mem_total.load();
  model mdl{};
  // The file was written as "m/cube.3d", so the open has to accept the backslash and the other
  // letter case, while the name field keeps the caller's spelling.
  ASSERT_EQ(mdl_load_3d("M\\Cube.3d", &mdl), 1);
  EXPECT_STREQ(mdl.name, "M\\Cube.3d");
  ASSERT_EQ(mdl.mesh_count, 1);
  const mesh& m = mdl.meshes[0];
  ASSERT_EQ(m.face_count, 12);
  // Normals are stored as extra vertices behind those of the file: 24 read plus one for each of
  // the 12 faces. The normal of face i is therefore vertex 24 + i.
  ASSERT_EQ(m.vertex_count, 24 + 12);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.matrix.m[i], (i % 5 == 0) ? 1.0f : 0.0f);
  for (int j = 0; j < 24; ++j) {
    // The shapes are made in engine space; the file holds (x, z, y) and the reader swaps back.
    EXPECT_EQ(m.vertices[j].x, cube.xyz[j * 3]);
    EXPECT_EQ(m.vertices[j].y, cube.xyz[j * 3 + 1]);
    EXPECT_EQ(m.vertices[j].z, cube.xyz[j * 3 + 2]);
    EXPECT_EQ(m.vertices[j].u, cube.uv[j * 2]);
    EXPECT_EQ(m.vertices[j].v, cube.uv[j * 2 + 1]);
  }
  for (int i = 0; i < 12; ++i) {
    const face& f = m.faces[i];
    EXPECT_EQ(f.a, &m.vertices[cube.abc[i * 3]]);
    EXPECT_EQ(f.c, &m.vertices[cube.abc[i * 3 + 2]]);
    EXPECT_EQ(f.normal, &m.vertices[24 + i]);
    // Faces are wound outwards: the normal points away from the centre.
    const float cx = (f.a->x + f.b->x + f.c->x) / 3, cy = (f.a->y + f.b->y + f.c->y) / 3,
                cz = (f.a->z + f.b->z + f.c->z) / 3;
    // With the cube around the origin, a triangle's centroid doubles as its outward direction, so
    // a positive dot product proves the winding. An exchange of y and z without matching corner
    // order would turn the sign.
    EXPECT_GT(f.normal->x * cx + f.normal->y * cy + f.normal->z * cz, 0.0f) << "face " << i;
  }
  EXPECT_NE(m.work_vertices, nullptr);
  EXPECT_NE(m.work_faces, nullptr);
  mdl_free(&mdl);
  EXPECT_EQ(mem_total.load(), before);
}

TEST_F(Model3d, FieldsOfOneTriangle) {
  write("m/tri.3d", file_of(1, {object(tri, {0, 1, 2})}));
  model mdl{};
  ASSERT_EQ(mdl_load_3d("m/tri.3d", &mdl), 1);
  const mesh& m = mdl.meshes[0];
  ASSERT_EQ(m.vertex_count, 4);
  const vertex& v0 = m.vertices[0];
  EXPECT_EQ(v0.x, 1.0f);
  EXPECT_EQ(v0.y, 3.0f);  // file z
  EXPECT_EQ(v0.z, 2.0f);  // file y
  EXPECT_EQ(v0.u, 0.5f);  // |u|
  EXPECT_EQ(v0.v, 1.0f);  // at most 1
  EXPECT_EQ(m.vertices[1].u, 0.25f);
  EXPECT_EQ(m.vertices[1].v, 1.0f);
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(m.vertices[j].intensity, 255);
    EXPECT_EQ(m.vertices[j].kind, 0);
    EXPECT_EQ(m.vertices[j].index, j);
  }
  const face& f = m.faces[0];
  EXPECT_EQ(f.a, &m.vertices[0]);
  EXPECT_EQ(f.b, &m.vertices[1]);
  EXPECT_EQ(f.c, &m.vertices[2]);
  EXPECT_EQ(f.normal, &m.vertices[3]);
  EXPECT_EQ(f.texture, nullptr);
  EXPECT_EQ(f.state, 0);
  const vertex& n = m.vertices[3];
  // The normal shares the array with the corners and is told apart by kind 1 against their 0. Its
  // index is 0, not its array position 3.
  EXPECT_EQ(n.kind, 1);
  EXPECT_EQ(n.index, 0);
  EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-6f);
  mdl_free(&mdl);
}

TEST_F(Model3d, EmptyAndNegativeRecordCountsMeanNoRecords) {
  // The expected vertex counts include the normals, so three corners and one face give 4. A single
  // block of 256 * 8 zero bytes serves as 256 empty object headers.
  const struct {
    B bytes;
    int32_t meshes, vertices, faces;
  } cases[] = {
      {file_of(0, {}), 0, 0, 0},
      {file_of(256, {B(256 * 8, 0)}), 256, 0, 0},
      {file_of(1, {object({}, {}, 0, 0)}), 1, 0, 0},
      {file_of(1, {object(tri, {}, 3, -5)}), 1, 3, 0},
      // Bytes after the last object are ignored.
      {file_of(1, {object(tri, {0, 1, 2}), B(13, 0xAA)}), 1, 4, 1},
  };
  for (const auto& c : cases) {
    write("m/e.3d", c.bytes);
    model mdl{};
    ASSERT_EQ(mdl_load_3d("m/e.3d", &mdl), 1);
    ASSERT_EQ(mdl.mesh_count, c.meshes);
    // A file with no objects leaves no first mesh to look at.
    if (c.meshes) {
      EXPECT_EQ(mdl.meshes[0].vertex_count, c.vertices);
      EXPECT_EQ(mdl.meshes[0].face_count, c.faces);
    }
    mdl_free(&mdl);
  }
}

TEST_F(Model3d, DamagedFilesAreRefusedWithALogLine) {
  const float nan = std::nanf("");
  std::vector<float> bad_coord = tri;
  // Five floats make a vertex, so element 7 is the file z of vertex 1, and element 13 below is the
  // u of vertex 2.
  bad_coord[7] = nan;
  std::vector<float> bad_uv = tri;
  bad_uv[13] = INFINITY;
  const B good = object(tri, {0, 1, 2});
  // Index 3 is the first bad one for three vertices, yet slot 3 does exist after a load, as the
  // normal. The check must therefore use the file's vertex count, not the mesh's. The 257 empty
  // objects are complete in the file, so only the limit of 256 can refuse them.
  const struct {
    const char* what;
    B bytes;
  } cases[] = {
      {"empty file", {}},
      {"short object count", {1, 0, 0}},
      {"object count past the file", file_of(2, {good})},
      {"huge object count", file_of(0x7FFFFFFFu, {good})},
      {"negative object count", file_of(0xFFFFFFFFu, {})},
      {"most negative object count", file_of(0x80000000u, {good})},
      {"257 empty objects", file_of(257, {B(257 * 8, 0)})},
      {"object header cut", file_of(1, {B{3, 0, 0, 0, 1, 0}})},
      {"vertex count past the file", file_of(1, {object(tri, {0, 1, 2}, 4, 1)})},
      {"huge vertex count", file_of(1, {object(tri, {0, 1, 2}, 0x7FFFFFFF, 1)})},
      {"face count past the file", file_of(1, {object(tri, {0, 1, 2}, 3, 2)})},
      {"huge face count", file_of(1, {object(tri, {0, 1, 2}, 3, 0x7FFFFFFF)})},
      {"index a at V", file_of(1, {object(tri, {3, 1, 2})})},
      {"index b past V", file_of(1, {object(tri, {0, 65535, 2})})},
      {"index c at V", file_of(1, {object(tri, {0, 1, 3})})},
      {"index into a face-less object", file_of(1, {object({}, {0, 0, 0})})},
      {"second object bad", file_of(2, {good, object(tri, {0, 1, 9})})},
      {"NaN coordinate", file_of(1, {object(bad_coord, {0, 1, 2})})},
      {"infinite texture coordinate", file_of(1, {object(bad_uv, {0, 1, 2})})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write("m/bad.3d", c.bytes);
    model mdl{};
    mdl.mesh_count = 77;  // a failed load keeps the meshes it had
    const int64_t before = mem_total.load();
    // Each case logs the same file name, so the mark is taken anew; otherwise the line of an
    // earlier case would satisfy the check.
    const int mark = log_count();
    EXPECT_EQ(mdl_load_3d("m/bad.3d", &mdl), 0);
    EXPECT_TRUE(log_has_since(mark, "3D model fileread error m/bad.3d"));
    EXPECT_EQ(mdl.mesh_count, 77);
    EXPECT_EQ(mdl.meshes, nullptr);
    // The name is set even when the load fails, unlike the mesh fields.
    EXPECT_STREQ(mdl.name, "m/bad.3d");
    EXPECT_EQ(mem_total.load(), before);
  }
}

TEST_F(Model3d, MissingFileAndOverlongName) {
  model mdl{};
  int mark = log_count();
  EXPECT_EQ(mdl_load_3d("m/none.3d", &mdl), 0);
  EXPECT_TRUE(log_has_since(mark, "3D model fileread error m/none.3d"));
  EXPECT_STREQ(mdl.name, "m/none.3d");
  const std::string long_name(200, 'a');
  mark = log_count();
  EXPECT_EQ(mdl_load_3d(long_name.c_str(), &mdl), 0);
  // Only the start of the name is matched, which leaves open how much of the 200 letters the log
  // line keeps.
  EXPECT_TRUE(log_has_since(mark, "3D model fileread error aaaa"));
  EXPECT_EQ(mdl.mesh_count, 0);
}

// Mutated cubes and spheres: every result either loads a mesh whose links stay inside it, or
// is refused with the line.
TEST_F(Model3d, MutatedCorpusNeverCrashes) {
  // The second seed holds two objects, so edits can also hit a header that follows another
  // object's data.
  const B seeds[2] = {gen_3d({gen_3ds_cube(100.0f)}),
                      gen_3d({gen_3ds_sphere(50.0f, 4, 6), gen_3ds_cube(1.0f)})};
  // The generator's state is shared, so it is saved here and put back after the loop, and the
  // fixed seed does not carry over into other tests.
  const uint32_t state = gfx_rand_state();
  gfx_srand(1234);
  int loaded = 0, refused = 0;
  for (int it = 0; it < 400; ++it) {
    B b = seeds[it & 1];
    const int edits = 1 + gfx_rand() % 6;
    for (int e = 0; e < edits; ++e) {
      const int kind = gfx_rand() % 4;
      // The modulus is size + 1, so the position may equal the size: resize then changes nothing
      // and the byte edits are skipped. It also keeps the modulus above zero once an earlier edit
      // has cut the file to nothing.
      const size_t at = static_cast<size_t>(gfx_rand() * 32768 + gfx_rand()) % (b.size() + 1);
      // Four 0xFF bytes turn a count into -1, a float into NaN or an index into 65535. When they
      // no longer fit before the end, kind 2 falls through to the single bit flip.
      if (kind == 0 && at < b.size()) b[at] = static_cast<uint8_t>(gfx_rand());
      else if (kind == 1) b.resize(at);
      else if (kind == 2 && at + 4 <= b.size()) std::memset(&b[at], 0xFF, 4);
      else if (at < b.size()) b[at] ^= static_cast<uint8_t>(1 << (gfx_rand() % 8));
    }
    write("m/fz.3d", b);
    model mdl{};
    const int mark = log_count();
    if (mdl_load_3d("m/fz.3d", &mdl) == 1) {
      ++loaded;
      for (int32_t k = 0; k < mdl.mesh_count; ++k) {
        const mesh& m = mdl.meshes[k];
        for (int32_t i = 0; i < m.face_count; ++i) {
          const face& f = m.faces[i];
          for (const vertex* v : {f.a, f.b, f.c, f.normal}) {
            ASSERT_GE(v, m.vertices);
            ASSERT_LT(v, m.vertices + m.vertex_count);
          }
          // One sum covers all three parts, since a NaN or an infinity in any of them makes it
          // non-finite.
          ASSERT_TRUE(std::isfinite(f.normal->x + f.normal->y + f.normal->z));
        }
      }
      mdl_free(&mdl);
    } else {
      ++refused;
      ASSERT_TRUE(log_has_since(mark, "3D model fileread error m/fz.3d"));
    }
  }
  gfx_srand(state);
  // Both outcomes must occur, or the corpus would exercise only one side of the reader.
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}
}  // namespace
