// Files the engine opens by a name it read (list lines, configuration keys, pictures, fonts,
// models, texts): a FIFO at the name is refused at once, never waited on, and a file larger
// than any real one of its kind is refused before it is read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/launcher.h"
#include "control/osc.h"
#include "control/timeline.h"
#include "core/cfg.h"
#include "core/file.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/pack_format.h"
#include "core/sound.h"
#include "gfx/coltab.h"
#include "gfx/gif.h"
#include "gfx/imgcache.h"
#include "gfx/model3d.h"
#include "gfx/picture.h"
#include "gfx/ttf.h"
#include "glout/glout.h"
#include "platform/plat_audio.h"
#include "platform/plat_audio_follow.h"
#include "platform/plat_avi.h"
#include "platform/plat_file.h"
#include "scene/scene_part.h"
#include "scene/toolkit/bvh_motion.h"
#include "scene/toolkit/objloader.h"
#include "scene/toolkit/scene_mesh.h"
#include "scene/toolkit/scene_spline.h"
#include "sources/media/geoplay.h"
#include "sources/media/vectvid.h"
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

// The readers below say whether they took their file by what they keep or log.
bool coltab_taken() {
  const int mark = log_count();
  gfx_init();
  return !testsup::log_has_since(mark, "!! coltab.dat");
}

bool output_shader_taken(const std::string& file) {
  testsup::write_file("dat/sormandelix/shaders/list.txt", "X \"" + file + "\" 0 0 0 0\r\n");
  glout_shaders_load();
  return glout_state.glout_shader_count > 0;
}

bool vector_videos_taken(const std::string& file) {
  testsup::write_file("dat/geoplay/list.txt", file + "\n");
  geoplay_load_list(nullptr);
  const bool taken = geoplay_video_count > 0 && geoplay_videos[0].data != nullptr;
  geoplay_free_all();
  return taken;
}

bool vector_clips_taken() {
  const int mark = log_count();
  source_ctx c{};
  vectvid_proc(SRC_MSG_INIT, &c);
  return !testsup::log_has_since(mark, "error loading vector video");
}

bool state_drop_taken(const std::string& file) {
  state_preset_drop(file.c_str());
  const bool taken = lp_pending_script != nullptr;
  lp_set_pending_script(nullptr);
  return taken;
}

bool timeline_music_taken(const std::string& file) {
  cfg_reset();
  cfg_add_line(("timeline_music=" + file).c_str());
  gui_timeline_load();
  const bool taken = timeline_state.music_loaded != 0;
  snd_release_all();
  cfg_reset();
  return taken;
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
      {"a scene shader", {in_dat(".glsl")}, [s] {
         char* text = scene_shader_read_source((s + ".glsl").c_str());
         delete[] text;
         return text != nullptr;
       }},
      {"an output shader", {"dat/sormandelix/shaders/" + s + ".glsl"}, [s] { return output_shader_taken(s + ".glsl"); }},
      {"the blend table", {"dat/sormandelix/coltab.dat"}, [] { return coltab_taken(); }},
      {"a vector video in a list", {"dat/geoplay/" + s + ".vec"}, [s] { return vector_videos_taken(s + ".vec"); }},
      {"the vector clips", {"dat/demos/drovnik/aviplay.vec", "dat/demos/drovnik/aviplay3.vec"}, [] {
         return vector_clips_taken();
       }},
      {"a dropped state", {s + ".crs"}, [s] { return state_drop_taken(s + ".crs"); }},
      {"the replay script", {in_dat(".ctl")}, [s] {
         const bool taken = rec_load_file((s + ".ctl").c_str()) == 1;
         rec_clear();
         return taken;
       }},
      {"the timeline's music", {s + ".mp3"}, [s] { return timeline_music_taken(s + ".mp3"); }},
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
    fs::create_directories("dat/sormandelix/shaders");
    fs::create_directories("dat/geoplay");
    fs::create_directories("dat/demos/drovnik");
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

// A data pack holding one plain entry of `size` bytes never written (a hole in a sparse
// file), in the layout the pack reader takes: no gigabyte passes through memory to make it.
void sparse_pack(const char* path, const char* name, int64_t size) {
  uint8_t record[pack_record_size] = {};
  std::memcpy(record, name, std::strlen(name));
  pack_apply_name_key(record);
  pack_put_u32(record + pack_name_size, static_cast<uint32_t>(size) ^ pack_size_mask_at(0));
  record[pack_record_size - 1] = pack_flag_plain ^ pack_flag_mask;
  const int64_t total = pack_banner_size + size + pack_skip_size + pack_record_size + pack_trailer_size;
  uint8_t trailer[pack_trailer_size] = {};
  pack_put_u32(trailer, pack_checksum_step(0, 0, static_cast<uint32_t>(size), pack_flag_plain));
  pack_put_u32(trailer + 4, 1u ^ pack_count_mask);
  pack_put_u32(trailer + 8, static_cast<uint32_t>(total) ^ pack_distance_mask);
  trailer[12] = pack_version;
  std::memcpy(trailer + 13, pack_banner, pack_banner_size);
  std::string tail(pack_skip_size, '\0');
  tail.append(reinterpret_cast<const char*>(record), sizeof record);
  tail.append(reinterpret_cast<const char*>(trailer), sizeof trailer);
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, pack_banner, pack_banner_size, 0), pack_banner_size);
  ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), pack_banner_size + size), static_cast<ssize_t>(tail.size()));
  ::close(fd);
}

// Sparse files (nothing is written) larger than their kind's bound: each reader refuses its
// file with one line that names it and the bound, without reading it. The 3 GiB ones pass any
// bound; the others are just over their kind's own, which a 2 GiB bound let through whole.
TEST_F(NamedFiles, FilesLargerThanTheirKindAreNotRead) {
  constexpr int64_t gib3 = int64_t{3} << 30;
  constexpr int64_t mib = int64_t{1} << 20;
  // What a reader may read besides its file: the list that names it.
  constexpr int64_t list_bytes = 4096;
  // 256 MiB for pictures, fonts and models, 64 MiB for texts, lists, the replay script and
  // vector videos, 16 MiB for states, 256 KiB for shaders, 1 GiB for music; the blend table is
  // 64 KiB exactly.
  const struct {
    const char* what;
    const char* file;
    int64_t size;
    const char* bound;
  } lines[] = {
      {"a picture named in a list", "dat/noise/big.tga", gib3, "268435456"},
      {"a TGA", "dat/big.tga", gib3, "268435456"},
      {"a PNG", "dat/big.png", gib3, "268435456"},
      {"a JPEG", "dat/big.jpg", gib3, "268435456"},
      {"an animated GIF", "dat/big.gif", gib3, "268435456"},
      {"a font", "dat/big.ttf", gib3, "268435456"},
      {"a model", "dat/big.3d", gib3, "268435456"},
      {"an OBJ mesh", "big.obj", gib3, "268435456"},
      {"a motion", "big.bvh", gib3, "268435456"},
      {"a configuration file", "big.ini", gib3, "67108864"},
      {"a scene shader", "dat/big.glsl", mib, "262144"},
      {"an output shader", "dat/sormandelix/shaders/big.glsl", mib, "262144"},
      {"the blend table", "dat/sormandelix/coltab.dat", mib, "65536"},
      {"a vector video in a list", "dat/geoplay/big.vec", 65 * mib, "67108864"},
      {"the vector clips", "dat/demos/drovnik/aviplay.vec", 65 * mib, "67108864"},
      {"a dropped state", "big.crs", 17 * mib, "16777216"},
      {"the replay script", "dat/big.ctl", 65 * mib, "67108864"},
      {"the timeline's music", "big.mp3", (int64_t{1} << 30) + mib, "1073741824"},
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
      fs::resize_file(f, static_cast<uintmax_t>(l.size));
    }
    const int mark = log_count();
    const int64_t read = plat_bytes_read();
    EXPECT_FALSE(r->read());
    EXPECT_LE(plat_bytes_read() - read, list_bytes);
    EXPECT_TRUE(testsup::log_has_since(mark, std::string("! ") + l.file + " holds " + std::to_string(l.size) +
                                                 " bytes, more than the " + l.bound + " it may - not read"));
    for (const std::string& f : r->files) fs::remove(f);
  }
  // A list file of text size at most.
  const std::string holds = " holds " + std::to_string(gib3) + " bytes, more than the ";
  fs::create_directories("dat/picliner");
  testsup::write_file("dat/picliner/list.txt", "");
  fs::resize_file("dat/picliner/list.txt", gib3);
  const int mark = log_count();
  source_ctx c{};
  picliner_proc(SRC_MSG_INIT, &c);
  EXPECT_TRUE(testsup::log_has_since(mark, "! dat/picliner/list.txt" + holds + "67108864 it may - not read"));
  EXPECT_TRUE(testsup::log_has_since(mark, "picliner error access picliner/list.txt"));
  picliner_pool_release();
  // Music kept in the data pack is read whole into memory: an entry larger than a music file
  // may be is refused by its size in the pack's directory.
  const int64_t packed = (int64_t{1} << 30) + mib;
  sparse_pack("sparse.dat", "music/big.wav", packed);
  ASSERT_EQ(pack_open("sparse.dat"), 0);
  ASSERT_EQ(pack_entry_size("music/big.wav"), packed);
  const int sound_mark = log_count();
  const int64_t read = plat_bytes_read();
  EXPECT_NE(snd_open(0, "music/big.wav"), 0);
  EXPECT_EQ(plat_bytes_read(), read);
  EXPECT_TRUE(testsup::log_has_since(sound_mark, "! music/big.wav holds " + std::to_string(packed) +
                                                     " bytes, more than the 1073741824 it may - not read"));
  snd_release_all();
  pack_close();
}

// The decoder reads no more than the first part of a music file to find its sound: a large
// file of another kind under the music bound (a picture's signature before 64 MiB of nothing,
// which the decoder library's picture reader would gather whole into memory) is given up
// there. The budget is lowered to 1 MiB to keep the test short.
TEST_F(NamedFiles, MusicWithoutSoundIsGivenUpEarly) {
  testsup::write_file("picture.mp3", std::string("\x89PNG\r\n\x1a\n", 8));
  fs::resize_file("picture.mp3", uintmax_t{64} << 20);
  const int64_t budget = plat_audio_probe_budget.exchange(int64_t{1} << 20);
  const int mark = log_count();
  EXPECT_NE(snd_open(0, "picture.mp3"), 0);
  plat_audio_probe_budget = budget;
  EXPECT_TRUE(testsup::log_has_since(mark, "> sound < no music in the first 1 MiB: picture.mp3"));
  snd_release_all();
}

// A picture that failed is not read again for the next line that names it, and its failure is
// logged once, not once a line. (A file written anew is read again, and logged again.)
TEST_F(NamedFiles, APictureThatFailedIsReadOnce) {
  constexpr int64_t size = int64_t{1} << 20;
  testsup::write_file("dat/noise/bad.tga", "");
  fs::resize_file("dat/noise/bad.tga", size);  // a TGA header of zeros: no picture
  testsup::write_file("dat/noise/list.txt", "bad.tga\nbad.tga\nbad.tga\n");
  const auto failures = [](int mark) {
    int n = 0;
    for (const std::string& l : testsup::log_lines_since(mark)) n += l == "FILEREAD ERROR: noise/bad.tga";
    return n;
  };
  int mark = log_count();
  int64_t read = plat_bytes_read();
  EXPECT_FALSE(noise_list_takes("bad.tga"));
  EXPECT_EQ(failures(mark), 1);
  EXPECT_GE(plat_bytes_read() - read, size);
  EXPECT_LT(plat_bytes_read() - read, 2 * size);
  // Another file at the name is another picture.
  fs::remove("dat/noise/bad.tga");
  testsup::write_file("dat/noise/bad.tga", "");
  fs::resize_file("dat/noise/bad.tga", size + 1);
  mark = log_count();
  read = plat_bytes_read();
  EXPECT_FALSE(noise_list_takes("bad.tga"));
  EXPECT_EQ(failures(mark), 1);
  EXPECT_GE(plat_bytes_read() - read, size + 1);
  EXPECT_LT(plat_bytes_read() - read, 2 * size);
}
}  // namespace
