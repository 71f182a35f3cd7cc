/*
 * Plays the cued states one after another in a single engine run inside a scratch folder, and
 * copies each saved picture into the pack. The working directory is process-wide, so it is
 * switched for the run and put back afterwards.
 */
#include "data/gen/gen_show_thumbs.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/eng_run.h"
#include "control/rec_line.h"
#include "control/state_write.h"
#include "core/mem.h"
#include "data/gen/gen_timeline.h"
#include "data/gen/gen_writers.h"

namespace {
// The state names the cues insert, in cue order.
std::vector<std::string> cued_states() {
  std::vector<std::string> out;
  const std::string text = gen_timeline_cues_text();
  const std::string folder = "sormandelix/states/";
  // The search resumes at the ".crs" just found, so each path is taken once;
  // "sormandelix/states/rise.crs" yields "rise". A state cued twice is listed twice.
  for (size_t at = 0; (at = text.find(folder, at)) != std::string::npos;) {
    const size_t end = text.find(".crs", at);
    out.push_back(text.substr(at + folder.size(), end - at - folder.size()));
    at = end;
  }
  return out;
}
}  // namespace

bool gen_show_thumbnails(const std::string& pack_dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path old = fs::current_path();
  const fs::path run = fs::absolute(pack_dir).parent_path() / "thumb_run";
  fs::remove_all(run, ec);
  fs::create_directories(run / "st", ec);
  // The link target must be absolute, as a relative one would be resolved from the run folder.
  fs::create_directory_symlink(fs::absolute(pack_dir), run / "dat", ec);
  // Each call resets ec, so this tests the link, which also fails if the run folder is missing or
  // an old "dat" remains.
  if (ec) return false;
  fs::current_path(run, ec);
  bool ok = gen_write_text("sormandelix.ini", "nosound\nres_x=320\nres_y=180\nfps25\nstate_dir=st\n");
  eng_run_options opt;
  if (!ok || eng_run_start(opt) != 1) {
    std::fprintf(stderr, "sorm_datagen: the engine run for the state thumbnails did not start\n");
    eng_shutdown();
    fs::current_path(old, ec);
    return false;
  }
  ok &= eng_run_frames(2) == 2;
  for (const std::string& name : cued_states()) {
    const std::string text = gen_show_state_text(name);
    script_insert_text(text.c_str(), nullptr, nullptr);
    // A second of the state at 25 frames a second, then its picture through the state writer.
    ok &= eng_run_frames(25) == 25;
    const std::string crs = "st/" + name + ".crs";
    ok &= gen_write_text(crs, "");
    // Zero means written; otherwise the copy is skipped and the remaining states still play.
    if (state_write(frame_pool.frame_output, crs.c_str()) != 0) {
      std::fprintf(stderr, "sorm_datagen: state %s not written\n", name.c_str());
      ok = false;
      continue;
    }
    ok &= gen_copy_file("st/" + name + ".tga", pack_dir + "/sormandelix/states/" + name + ".tga");
  }
  eng_shutdown();
  fs::current_path(old, ec);
  // Removes the "dat" link itself, not the pack it points to.
  fs::remove_all(run, ec);
  return ok;
}
