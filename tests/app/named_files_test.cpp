// Files the engine opens by a name it read (list lines, configuration keys, pictures, fonts,
// models, texts): a FIFO at the name is refused at once, never waited on, and a file larger
// than any real one of its kind is refused before it is read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "control/osc.h"
#include "core/cfg.h"
#include "core/log.h"
#include "core/pack.h"
#include "gfx/coltab.h"
#include "gfx/gif.h"
#include "gfx/imgcache.h"
#include "gfx/model3d.h"
#include "gfx/picture.h"
#include "gfx/ttf.h"
#include "platform/plat_audio_follow.h"
#include "platform/plat_avi.h"
#include "scene/toolkit/bvh_motion.h"
#include "scene/toolkit/objloader.h"
#include "scene/toolkit/scene_mesh.h"
#include "scene/toolkit/scene_spline.h"
#include "sources/pictures/pictures.h"
#include "tests/test_support.h"

namespace {
namespace fs = std::filesystem;

struct reader_row {
  const char* what;
  std::vector<std::string> files;  // made as FIFOs, or as sparse files, before the read
  std::function<bool()> read;      // true when the reader took the file
};

// One source's list load: the noise source with its list.
bool noise_list_takes(const char* picture) {
  source_ctx c{};
  noise_proc(SRC_MSG_INIT, &c);
  const bool taken = imgcache_find((std::string("noise/") + picture).c_str()) != nullptr;
  noise_pool_release();
  imgcache_clear();
  return taken;
}

bool picture_loads(const char* name) {
  image img{};
  const bool ok = img_load(name, &img, -1, -1) == 0;
  img_free(&img);
  return ok;
}

bool font_loads(const char* name) {
  gfx_ttf_init();
  image out{};
  const bool ok = gfx_ttf_text(reinterpret_cast<const uint8_t*>("a"), false, -1, name, 12, 1.0f, 1.0f, &out,
                               0, 0, false) == 0;
  img_free(&out);
  gfx_ttf_done();
  return ok;
}

bool model_loads(const char* name) {
  model m{};
  const bool ok = mdl_load_3d(name, &m) == 1;
  mdl_free(&m);
  return ok;
}

bool mesh_loads(const char* path) {
  scene_mesh m{};
  const bool ok = scene_mesh_load(&m, path, 0) == 1;
  scene_mesh_clear(&m);
  return ok;
}

bool motion_loads(const char* path) {
  try {
    bvh_motion b{std::string(path)};
  } catch (const fileNotFound&) {
    return false;
  }
  return true;
}

bool ini_read(const char* path) {
  cfg_reset();
  cfg_fill(path);
  const bool ok = cfg_has("from_the_file") != 0;
  cfg_reset();
  return ok;
}

// The rows every reader kind gives: a picture by list line and by name in every decoder, a
// font, models, motions, paths, a configuration file and a text.
std::vector<reader_row> rows(const char* stem) {
  const std::string s = stem;
  const auto in_dat = [&](const char* ext) { return "dat/" + s + ext; };
  return {
      {"a picture named in a list", {"dat/noise/" + s + ".tga"}, [s] { return noise_list_takes((s + ".tga").c_str()); }},
      {"a TGA", {in_dat(".tga")}, [s] { return picture_loads((s + ".tga").c_str()); }},
      {"a PNG", {in_dat(".png")}, [s] { return picture_loads((s + ".png").c_str()); }},
      {"a JPEG", {in_dat(".jpg")}, [s] { return picture_loads((s + ".jpg").c_str()); }},
      {"a PNG's header", {in_dat(".png")}, [s] {
         image img{};
         return img_load_info((s + ".png").c_str(), &img) == 0;
       }},
      {"a TGA's header", {in_dat(".tga")}, [s] {
         image img{};
         return img_load_info((s + ".tga").c_str(), &img) == 0;
       }},
      {"an animated GIF", {in_dat(".gif")}, [s] {
         gif_file* g = gif_load(("dat/" + s + ".gif").c_str());
         gif_file_free(g);
         return g != nullptr;
       }},
      {"a font", {in_dat(".ttf")}, [s] { return font_loads((s + ".ttf").c_str()); }},
      {"a model", {in_dat(".3d")}, [s] { return model_loads((s + ".3d").c_str()); }},
      {"an OBJ mesh", {s + ".obj"}, [s] { return mesh_loads((s + ".obj").c_str()); }},
      {"an OBJ object", {s + ".obj"}, [s] {
         try {
           objloader o{s + ".obj"};
         } catch (const fileNotFound&) {
           return false;
         }
         return true;
       }},
      {"a motion", {s + ".bvh"}, [s] { return motion_loads((s + ".bvh").c_str()); }},
      {"a path", {s + ".txt"}, [s] {
         scene_spline sp;
         scene_spline_load(&sp, (s + ".txt").c_str());
         return sp.count > 0;
       }},
      {"a video clip", {s + ".avi"}, [s] {
         plat_avi* a = nullptr;
         plat_avi_info info{};
         plat_avi_step step{};
         plat_avi_open((s + ".avi").c_str(), &a, &info, &step);
         plat_avi_close(a);
         return a != nullptr;
       }},
      {"a sound", {s + ".wav"}, [s] {
         plat_audio_follower* f = plat_audio_follower_open((s + ".wav").c_str(), nullptr, 0);
         plat_audio_follower_close(f);
         return f != nullptr;
       }},
      {"a configuration file", {s + ".ini"}, [s] { return ini_read((s + ".ini").c_str()); }},
      {"a text", {s + ".txt"}, [s] {
         std::string text;
         return get_file_content((s + ".txt").c_str(), &text) == 0;
       }},
  };
}

class NamedFiles : public ::testing::Test {
 protected:
  testsup::ScratchDir dir;
  void SetUp() override {
    pack_close();
    imgcache_clear();
    if (!coltab) gfx_init();
    fs::create_directories("dat/noise");
  }
  void TearDown() override {
    noise_pool_release();
    imgcache_clear();
    cfg_reset();
  }
};

TEST_F(NamedFiles, AFifoIsRefusedAtOnce) {
  testsup::write_file("dat/noise/list.txt", "pipe.tga\n");
  for (const reader_row& r : rows("pipe")) {
    SCOPED_TRACE(r.what);
    for (const std::string& f : r.files) {
      fs::remove(f);
      ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0) << f;
    }
    bool taken = true;
    EXPECT_TRUE(testsup::returns_without_waiting(r.files, [&] { taken = r.read(); }));
    EXPECT_FALSE(taken);
    for (const std::string& f : r.files) fs::remove(f);
  }
}

// Sparse files of 3 GiB (nothing is written): each reader refuses its file with one line that
// names it and the bound of its kind, without reading it.
TEST_F(NamedFiles, FilesLargerThanTheirKindAreNotRead) {
  constexpr uintmax_t big = uintmax_t{3} << 30;
  const std::string holds = " holds " + std::to_string(big) + " bytes, more than the ";
  // 256 MiB for pictures, fonts and models, 64 MiB for texts.
  const struct {
    const char* what;
    const char* file;
    const char* bound;
  } lines[] = {
      {"a picture named in a list", "dat/noise/big.tga", "268435456"},
      {"a TGA", "dat/big.tga", "268435456"},
      {"a PNG", "dat/big.png", "268435456"},
      {"a JPEG", "dat/big.jpg", "268435456"},
      {"an animated GIF", "dat/big.gif", "268435456"},
      {"a font", "dat/big.ttf", "268435456"},
      {"a model", "dat/big.3d", "268435456"},
      {"an OBJ mesh", "big.obj", "268435456"},
      {"a motion", "big.bvh", "268435456"},
      {"a configuration file", "big.ini", "67108864"},
  };
  testsup::write_file("dat/noise/list.txt", "big.tga\n");
  const std::vector<reader_row> all = rows("big");
  for (const auto& l : lines) {
    SCOPED_TRACE(l.what);
    const reader_row* r = nullptr;
    for (const reader_row& c : all)
      if (std::string(c.what) == l.what) r = &c;
    ASSERT_NE(r, nullptr);
    for (const std::string& f : r->files) {
      testsup::write_file(f, "");
      fs::resize_file(f, big);
    }
    const int mark = log_count();
    EXPECT_FALSE(r->read());
    EXPECT_TRUE(testsup::log_has_since(mark, std::string("! ") + l.file + holds + l.bound + " it may - not read"));
    for (const std::string& f : r->files) fs::remove(f);
  }
  // A list file of text size at most.
  fs::create_directories("dat/picliner");
  testsup::write_file("dat/picliner/list.txt", "");
  fs::resize_file("dat/picliner/list.txt", big);
  const int mark = log_count();
  source_ctx c{};
  picliner_proc(SRC_MSG_INIT, &c);
  EXPECT_TRUE(testsup::log_has_since(mark, "! dat/picliner/list.txt" + holds + "67108864 it may - not read"));
  EXPECT_TRUE(testsup::log_has_since(mark, "picliner error access picliner/list.txt"));
  picliner_pool_release();
}
}  // namespace
