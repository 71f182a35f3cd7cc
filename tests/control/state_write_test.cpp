// State files: the line order of a snapshot, its thumbnail (read back by ImageMagick), the
// round trip through the interpreter, the hand-over to the launcher and the grid, and an
// update that cannot be written keeping the old pair.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/requests.h"
#include "control/evt_apply.h"
#include "control/launcher.h"
#include "control/lp_grid.h"
#include "control/presets.h"
#include "control/rec_line.h"
#include "control/state_write.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/eng_settings.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mem.h"
#include "gfx/picture.h"
#include "gfx/scale.h"
#include "glout/glout.h"
#include "mixer/mixer.h"
#include "mixer/mixer_state.h"
#include "mixer/mix_params.h"
#include "sources/host/source_host.h"
#include "tests/test_support.h"

namespace {
// Two sources and a chain that keep one number per row or stage, written and read as lines.
int32_t speed[4], level[4];
// A source that keeps one number per row. Each row has its own slot in speed, so two rows showing
// alpha save different numbers. The "& 3" keeps the index within the four slots whatever row comes
// in.
int alpha(int32_t msg, source_ctx* ctx) {
  const int r = ctx->row & 3;
  if (msg == SRC_MSG_RESET) speed[r] = 1;
  if (msg == SRC_MSG_SAVE && ctx->write_line) {
    char line[32];
    std::snprintf(line, sizeof line, "speed,%d", speed[r]);
    ctx->write_line(line);
    // A second, fixed line, so a row gives more than one state line and their order can be
    // checked. Loading ignores it, and a later save writes it again regardless, so the round trip
    // still gives the same text.
    ctx->write_line("mode,spin");
  }
  // Six characters are compared and skipped: "speed,5" leaves "5" for atoi. Any other line leaves
  // the slot as it was.
  if (msg == SRC_MSG_LOAD_LINE && ctx->line && std::strncmp(ctx->line, "speed,", 6) == 0)
    speed[r] = std::atoi(ctx->line + 6);
  return 0;
}
// Keeps nothing and reads nothing back: its one line shows that a row writes the lines of its own
// source and not those of alpha.
int beta(int32_t msg, source_ctx* ctx) {
  if (msg == SRC_MSG_SAVE && ctx->write_line) ctx->write_line("beta_only");
  return 0;
}
// Stands in for the effect chain through src_pfx_proc. Here ctx->row picks the stage, so level[2]
// = 4 comes out as "posteffect,right,level,4" at the end of a state file.
int chain(int32_t msg, source_ctx* ctx) {
  const int s = ctx->row & 3;
  if (msg == SRC_MSG_SAVE && ctx->write_line) {
    char line[32];
    std::snprintf(line, sizeof line, "level,%d", level[s]);
    ctx->write_line(line);
  }
  if (msg == SRC_MSG_LOAD_LINE && ctx->line && std::strncmp(ctx->line, "level,", 6) == 0)
    level[s] = std::atoi(ctx->line + 6);
  return 0;
}

// Splits at CR LF only. A text that ends with CR LF gives no empty last entry, and a last line
// without one is still kept: "a\r\nb" gives "a" and "b".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t e = text.find("\r\n", at);
    if (e == std::string::npos) {
      out.push_back(text.substr(at));
      break;
    }
    out.push_back(text.substr(at, e - at));
    at = e + 2;
  }
  return out;
}

// A folder that does not exist gives an empty list. The iterator promises no order, so the names
// are sorted; the tests rely on this to find the .crs of a pair at index 0 and its .tga at index
// 1.
std::vector<std::string> files_in(const std::string& folder) {
  std::vector<std::string> out;
  if (!std::filesystem::exists(folder)) return out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Not next to alpha's 0, so registry entries 1 and 2 stay empty, and different from the row beta
// is shown in (2), so a mix-up of row and source number would show.
constexpr int kBeta = 3;

// Swaps the first four registry entries, the chain, the screen size and the launcher's state for
// small known ones. All of it is global to the test program, so TearDown has to put back what
// SetUp replaced.
class StateWrite : public ::testing::Test {
 protected:
  source_entry keep[kBeta + 1];
  source_proc keep_pfx = src_pfx_proc;
  int32_t keep_w = screen_width, keep_h = screen_height;
  void SetUp() override {
    // Each entry is copied before it is cleared; the copies are what TearDown puts back. The loop
    // bound and the size of keep both follow kBeta and must change together.
    for (int i = 0; i <= kBeta; ++i) {
      keep[i] = source_registry[i];
      source_registry[i] = {};
    }
    src_rows_init();
    source_registry[0] = {};
    source_registry[0].proc = alpha;
    source_registry[0].name = "alpha";
    source_registry[0].load_state = 1;
    source_registry[kBeta].proc = beta;
    source_registry[kBeta].name = "beta";
    source_registry[kBeta].load_state = 1;
    src_pfx_proc = chain;
    mix_reset();
    std::memset(&app_input, 0, sizeof app_input);
    std::memset(speed, 0, sizeof speed);
    std::memset(level, 0, sizeof level);
    lp_free_banks();
    lp_grid_free();
    rec_clear();
    snap_state_request = 0;
    state_snap_slot = -1;
    std::snprintf(rec_state_dir, sizeof rec_state_dir, "state");
    screen_width = 8;
    screen_height = 4;
    // state_write is handed a bare pointer without a size, so the buffer has to match the screen
    // size set above: 8 * 4 = 32 pixels.
    frame.assign(32, 0xFF204060u);
    img_build_bilinear_weights();  // the engine builds the table at start-up
  }
  void TearDown() override {
    for (int i = 0; i <= kBeta; ++i) source_registry[i] = keep[i];
    src_pfx_proc = keep_pfx;
    src_rows_init();
    mix_reset();
    std::memset(&app_input, 0, sizeof app_input);
    lp_free_banks();
    lp_grid_free();
    rec_clear();
    snap_state_request = 0;
    state_snap_slot = -1;
    screen_width = keep_w;
    screen_height = keep_h;
  }
  std::vector<uint32_t> frame;
  testsup::ScratchDir dir;
};

// Follows one snapshot all the way: the event raises a request, serving it writes the pair, the
// launcher and the grid receive it, and the text played back gives the same file again.
TEST_F(StateWrite, SnapEventWritesThePairInLineOrderAndHandsItOn) {
  source_rows[0].source = 0;
  source_rows[2].source = kBeta;
  source_rows[3].source = 0;
  speed[0] = 5;
  speed[3] = 9;
  level[2] = 4;
  std::strcpy(mix_fader(0).seq[3], "blend");

  rec_insert(0, "state_snap", nullptr, 0);
  // Playing the event only sets the request. The files are written by state_snap_serve, which is
  // given the frame to make the thumbnail from.
  rec_play_due(0, evt_special, evt_apply_entry);
  ASSERT_EQ(snap_state_request, 1);
  state_snap_serve(frame.data());

  const std::vector<std::string> names = files_in("state");
  ASSERT_EQ(names.size(), 2u);
  const std::regex stamp("vexa-[0-9]{6}-[0-9]{6}\\.crs");
  ASSERT_TRUE(std::regex_match(names[0], stamp)) << names[0];
  // Both files share one stem: the four characters of ".crs" are cut off and ".tga" is put in
  // their place.
  EXPECT_EQ(names[1], names[0].substr(0, names[0].size() - 4) + ".tga");
  const std::string crs = "state/" + names[0];

  int status = -1;
  const std::string id = testsup::run_command("identify -format '%w %h %[channels] %z' state/" + names[1], &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(id, "40 40 srgb 8");  // three 8-bit channels: 24 bits

  const std::vector<std::string> got = lines_of(testsup::read_file(crs));
  const std::vector<std::string> head = {
      "source,down,alpha",  "state,down,speed,5", "state,down,mode,spin", "source,up,<none>",
      "source,right,beta",  "state,right,beta_only", "source,master,alpha", "state,master,speed,9",
      "state,master,mode,spin", "fader,cross"};
  ASSERT_GE(got.size(), head.size());
  for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(got[i], head[i]) << i;
  // Counts the lines that start with the prefix and a comma. The comma keeps "fader_seq" from
  // matching longer names, and rfind from position 0 looks at the start of the line only.
  auto count = [&](const std::string& prefix) {
    int n = 0;
    for (const std::string& l : got) n += l.rfind(prefix + ",", 0) == 0;
    return n;
  };
  EXPECT_EQ(count("fader_seq"), 8);
  EXPECT_EQ(count("fader_param_seq"), 8);
  EXPECT_EQ(count("fader2_seq"), 8);
  EXPECT_EQ(count("blur_seq"), 8);
  EXPECT_EQ(count("fader3_seq"), 0);
  EXPECT_EQ(count("fader3_param_seq"), 0);
  EXPECT_EQ(count("value"), mixer_param_count);
  EXPECT_NE(std::find(got.begin(), got.end(), "fader_seq,3,blend"), got.end());
  const std::vector<std::string> tail = {"engine,master_last,0", "engine,master_with_fx,0",
                                         "posteffect,down,level,0", "posteffect,up,level,0",
                                         "posteffect,right,level,4", "posteffect,master,level,0"};
  ASSERT_GE(got.size(), tail.size());
  // Compared from the end backwards, since the number of lines between head and tail depends on
  // the mixer's parameters. The sizes were asserted first, as the subtraction is unsigned and
  // would wrap on a short file.
  for (size_t i = 0; i < tail.size(); ++i) EXPECT_EQ(got[got.size() - tail.size() + i], tail[i]) << i;

  // A preset of that name and the first record pad.
  int32_t bank = -1, slot = -1;
  ASSERT_EQ(lp_find_by_name(crs.c_str(), &bank, &slot), 0);
  EXPECT_EQ(bank, 0);
  EXPECT_EQ(slot, 0);
  EXPECT_NE(lp_slot_picture(0, 0)->pixels, nullptr);
  ASSERT_NE(lp_grid.lp_target_name[lp_pad_index(4, 0, 0)], nullptr);
  EXPECT_STREQ(lp_grid.lp_target_name[lp_pad_index(4, 0, 0)], crs.c_str());
  EXPECT_EQ(lp_grid.lp_record_count, 1);

  // Played into a fresh setting and written again: the same text.
  const std::string text = testsup::read_file(crs);
  // Everything the snapshot was made from is wiped first. Otherwise the second file could match
  // through values left in memory, and not because the text restored speeds 5 and 9, level 4 and
  // "blend".
  src_rows_init();
  mix_reset();
  std::memset(&app_input, 0, sizeof app_input);
  std::memset(speed, 0, sizeof speed);
  std::memset(level, 0, sizeof level);
  rec_clear();
  script_insert_text(text.c_str(), nullptr, nullptr);
  rec_play_due(0, evt_special, evt_apply_entry);
  ASSERT_EQ(state_write(frame.data(), "again.crs"), 0);
  EXPECT_EQ(testsup::read_file("again.crs"), text);
}

TEST_F(StateWrite, EmptyRowsGiveFourNoneLinesThenTheFader) {
  app_input.mouse_x = 12;
  app_input.mouse_y = 34;
  // Left and middle are pressed together to show where each goes: left is the first number of
  // mouse_buttons, while middle is written as mouse_wheel_button and leaves the second number of
  // mouse_buttons at 0.
  app_input.left = 1;
  app_input.middle = 1;
  ASSERT_EQ(state_write(frame.data(), "empty.crs"), 0);
  const std::vector<std::string> got = lines_of(testsup::read_file("empty.crs"));
  const std::vector<std::string> want = {"source,down,<none>", "source,up,<none>", "source,right,<none>",
                                         "source,master,<none>"};
  ASSERT_GE(got.size(), 5u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(got[i], want[i]);
  EXPECT_EQ(got[4].rfind("fader,", 0), 0u) << got[4];
  for (const char* line : {"mouse_position,12,34", "mouse_buttons,1,0", "mouse_wheel,0", "mouse_wheel_button,1"})
    EXPECT_NE(std::find(got.begin(), got.end(), line), got.end()) << line;
}

// The shader lines follow the pass, not the GL context: a state saved while the pass is off
// must not switch it on when loaded.
TEST_F(StateWrite, ShaderLinesOnlyWhileThePassIsOn) {
  const uint8_t keep_gl = glout_on, keep_pass = glout_state.glout_shader_on;
  // The first row is the telling one: the context is on and the pass off, and no shader line may
  // be written. With both on there are 12.
  const struct {
    uint8_t gl, pass;
    int lines;
  } rows[] = {{1, 0, 0}, {0, 0, 0}, {1, 1, 12}};
  for (const auto& r : rows) {
    glout_on = r.gl;
    glout_state.glout_shader_on = r.pass;
    ASSERT_EQ(state_write(frame.data(), "s.crs"), 0);
    int n = 0;
    for (const std::string& l : lines_of(testsup::read_file("s.crs"))) n += l.rfind("shader,", 0) == 0;
    EXPECT_EQ(n, r.lines) << int(r.gl) << int(r.pass);
  }
  glout_on = keep_gl;
  glout_state.glout_shader_on = keep_pass;
}

// The thumbnail is the centred square of the shorter side: the plain scaler's result on a copy
// of that square alone (within 1 level), with nothing of the red outside, and close to a
// bilinear sample computed here (the scaler's weight table loses a few levels by design).
TEST_F(StateWrite, ThumbnailIsTheCentredSquare) {
  struct row {
    const char* name;
    int32_t w, h;
  } rows[] = {{"wide 1280x720", 1280, 720}, {"tall 720x1280", 720, 1280}, {"square", 64, 64}};
  for (const row& r : rows) {
    // For 1280x720 the side is 720, x0 is (1280 - 720) / 2 = 280 and y0 is 0; the tall frame swaps
    // the two offsets, and the square one has none.
    const int32_t side = std::min(r.w, r.h), x0 = (r.w - side) / 2, y0 = (r.h - side) / 2;
    // Outside the square pure red; inside blue rises along x and green along y.
    std::vector<uint32_t> f(static_cast<size_t>(r.w) * r.h, 0xFFFF0000u), square;
    for (int32_t y = 0; y < side; ++y)
      for (int32_t x = 0; x < side; ++x) {
        // Red stays 0 inside the square, so any red in the thumbnail must come from outside it.
        // Both ramps run the full range: at side 720 the last column gives 719 * 255 / 719 = 255.
        const uint32_t p = 0xFF000000u | static_cast<uint32_t>(y * 255 / (side - 1)) << 8 |
                           static_cast<uint32_t>(x * 255 / (side - 1));
        f[static_cast<size_t>(y + y0) * r.w + x + x0] = p;
        square.push_back(p);
      }
    // Bilinear sample of one channel in doubles; shift 0 picks blue and 8 picks green. The right
    // and lower neighbours are held to side - 1 so that a position on the last column or row reads
    // no pixel beyond it.
    auto at = [&](double x, double y, int shift) {
      const int xi = static_cast<int>(x), yi = static_cast<int>(y);
      const int x1 = std::min(xi + 1, side - 1), y1 = std::min(yi + 1, side - 1);
      const double fx = x - xi, fy = y - yi;
      auto v = [&](int xx, int yy) { return static_cast<double>((square[static_cast<size_t>(yy) * side + xx] >> shift) & 255); };
      return (v(xi, yi) * (1 - fx) + v(x1, yi) * fx) * (1 - fy) + (v(xi, y1) * (1 - fx) + v(x1, y1) * fx) * fy;
    };
    uint32_t thumb[40 * 40], want[40 * 40];
    state_thumbnail(f.data(), r.w, r.h, thumb);
    img_scale_bilinear_opaque_ref(want, 40, 40, square.data(), side, side, side);
    int worst_ref = 0, worst_model = 0;
    for (int j = 0; j < 40; ++j) {
      for (int i = 0; i < 40; ++i) {
        const uint32_t p = thumb[j * 40 + i], q = want[j * 40 + i];
        EXPECT_EQ(p >> 24, 255u) << r.name;
        EXPECT_EQ((p >> 16) & 255, 0u) << r.name << " " << i << "," << j;  // nothing from outside
        for (int sh : {0, 8})
          worst_ref = std::max(worst_ref, std::abs(static_cast<int>((p >> sh) & 255) - static_cast<int>((q >> sh) & 255)));
        // The model's sample positions step by (side - 1) / 40: at side 720, column 39 reads x =
        // 39 * 719 / 40 = 701.025, a blend of columns 701 and 702.
        const double sx = i * (side - 1) / 40.0, sy = j * (side - 1) / 40.0;
        worst_model = std::max(worst_model, static_cast<int>(std::fabs((p & 255) - at(sx, sy, 0)) + 0.5));
        worst_model = std::max(worst_model, static_cast<int>(std::fabs(((p >> 8) & 255) - at(sx, sy, 8)) + 0.5));
      }
    }
    EXPECT_LE(worst_ref, 1) << r.name;
    EXPECT_LE(worst_model, 6) << r.name;
  }
}

TEST_F(StateWrite, FailedUpdateKeepsTheOldPairAndHandsNothingOn) {
  std::filesystem::create_directory("keep");
  testsup::write_file("keep/s.crs", "log,old\r\n");
  testsup::write_file("keep/s.tga", "old picture");
  int status = -1;
  // The immutable flag stops new files in the folder even for root, whom plain permissions would
  // not stop. Where it cannot be set the test is skipped.
  testsup::run_command("chattr +i keep 2>&1", &status);
  if (status != 0) GTEST_SKIP() << "this file system cannot make a folder unwritable for root";
  const int mark = log_count();
  const int r = state_write(frame.data(), "keep/s.crs");
  // Taken off before anything is checked, so that the folder can be deleted again whatever the
  // checks find. The write's result is already kept in r.
  testsup::run_command("chattr -i keep", &status);
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(testsup::log_has_since(mark, "ERROR (state_snap) >> can't create keep/s.crs file"));
  EXPECT_EQ(testsup::read_file("keep/s.crs"), "log,old\r\n");
  EXPECT_EQ(testsup::read_file("keep/s.tga"), "old picture");
  // The exact list also shows that the failed write left no temporary file beside the old pair.
  EXPECT_EQ(files_in("keep"), (std::vector<std::string>{"s.crs", "s.tga"}));
  int32_t b = -1, s = -1;
  EXPECT_EQ(lp_find_by_name("keep/s.crs", &b, &s), 1);
  EXPECT_EQ(lp_grid.lp_record_count, 0);
}

// The hook is a plain function pointer without a context argument, so the count lives outside the
// test and is set to 0 at its start.
int32_t grid_redraws = 0;
void count_grid_redraw() { ++grid_redraws; }

// A state written, new or updated, asks the console's presets grid to draw its icons again, so
// the state's icon shows at once; a write that fails asks nothing.
TEST_F(StateWrite, AWrittenStateAsksThePresetsGridToRedraw) {
  ASSERT_NE(presets_redraw_hook, nullptr);  // the console's, installed at the test's start
  const presets_redraw_fn keep_hook = presets_redraw_hook;
  presets_redraw_hook = count_grid_redraw;
  grid_redraws = 0;
  // The request is raised by hand, without an event. With state_snap_slot at -1 this makes a new
  // state; the direct state_write below then updates that same file.
  snap_state_request = 1;
  state_snap_serve(frame.data());
  EXPECT_EQ(grid_redraws, 1);
  ASSERT_EQ(files_in("state").size(), 2u);
  const std::string saved = "state/" + files_in("state")[0];
  ASSERT_EQ(state_write(frame.data(), saved.c_str()), 0);
  EXPECT_EQ(grid_redraws, 2);
  // The folder is missing, so the write returns 1 and the count must stay at 2.
  EXPECT_EQ(state_write(frame.data(), "no_such_folder/s.crs"), 1);
  EXPECT_EQ(grid_redraws, 2);
  presets_redraw_hook = nullptr;  // without a console a write still succeeds
  EXPECT_EQ(state_write(frame.data(), saved.c_str()), 0);
  presets_redraw_hook = keep_hook;
}

// With a slot set, serving a request rewrites that preset's own file instead of making a new
// stamped pair.
TEST_F(StateWrite, UpdateRewritesThePairAndTheLaunchersCopy) {
  ASSERT_EQ(state_write(frame.data(), "u.crs"), 0);
  ASSERT_EQ(lp_add_preset("u.crs", 0), 0);  // a second preset of the same file is replaced below
  // Changed only after the first write, so the old and new texts differ and a stale copy in the
  // grid would be noticed.
  speed[0] = 7;
  source_rows[0].source = 0;
  lp_add_record_target("u.crs");
  state_snap_slot = 0;  // bank 0, slot 0
  snap_state_request = 1;
  state_snap_serve(frame.data());
  // Serving uses the slot up; were it left set, the next snapshot would overwrite this preset
  // again.
  EXPECT_EQ(state_snap_slot, -1);
  const std::string text = testsup::read_file("u.crs");
  EXPECT_EQ(text.rfind("source,down,alpha\r\nstate,down,speed,7\r\n", 0), 0u);
  // The pad holds the text of the file and not just its name, so an update on disk has to reach
  // this copy too.
  EXPECT_STREQ(lp_grid.lp_target[lp_pad_index(4, 0, 0)], text.c_str());
  int32_t b = -1, s = -1;
  ASSERT_EQ(lp_find_by_name("u.crs", &b, &s), 0);
  // Just u.crs and u.tga: a new stamped pair would also have added the "state" folder to this
  // list.
  EXPECT_EQ(files_in(".").size(), 2u);  // no temporaries left
}
}  // namespace
