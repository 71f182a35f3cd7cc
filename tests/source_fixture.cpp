/*
 * Drives one source through the engine's message interface. start() prepares the working folder,
 * opens the pack, writes the configuration, starts the engine and loads the source into a row.
 * Keys, knobs and parameter lines then go to that row through src_row_send, between calls to
 * frames().
 */
#include "tests/source_fixture.h"

#include <filesystem>

#include "app/eng_run.h"
#include "core/input.h"
#include "core/mem.h"
#include "core/pack.h"
#include "mixer/mix_frame.h"
#include "sources/host/source_host.h"

namespace testsup {
namespace {
std::vector<std::string> saved_lines;
void collect_line(const char* l) { saved_lines.emplace_back(l); }

// The input record the row's source reads for one message; the engine's own is restored.
void send_input(int32_t row, const input_record& in) {
  // app_input is global, so it is put back once the send returns and later frames don't see the
  // test's key or knob.
  const input_record keep = app_input;
  app_input = in;
  source_ctx ctx{};
  src_row_send(row, SRC_MSG_INPUT, &ctx);
  app_input = keep;
}
}  // namespace

std::vector<std::string> row_save_lines(int32_t row) {
  // Cleared first because the previous call moved the vector's contents out.
  saved_lines.clear();
  source_ctx ctx{};
  ctx.write_line = collect_line;
  src_row_send(row, SRC_MSG_SAVE, &ctx);
  return std::move(saved_lines);
}

void row_load_lines(int32_t row, const std::vector<std::string>& lines) {
  for (const std::string& l : lines) {
    source_ctx ctx{};
    ctx.line = l.c_str();
    src_row_send(row, SRC_MSG_LOAD_LINE, &ctx);
  }
}

SourceRun::~SourceRun() {
  if (!running_) return;
  eng_shutdown();
  pack_close();
}

bool SourceRun::start(const char* name, int row, const source_run_options& opt) {
  namespace fs = std::filesystem;
  if (running_ || row < 0 || row > 3) return false;
  row_ = row;
  std::error_code ec;
  // A pack the test put here first is kept; the error code stops a failed link from throwing.
  if (!fs::exists("sormandelix.dat"))
    fs::create_symlink(build_dir() + "/sormandelix.dat", "sormandelix.dat", ec);
  if (!fs::exists("dat")) fs::create_symlink(build_dir() + "/dat", "dat", ec);
  if (pack_open("") != 0) return false;
  write_file("sormandelix.ini", "fps25\nfps_video=25\nnosound\nres_x=" + std::to_string(opt.width) +
                                    "\nres_y=" + std::to_string(opt.height) + "\nrender_mth=" +
                                    std::to_string(opt.render_mode) + "\nsource_" + name + "\n" + opt.ini);
  // Set before the engine starts, so the destructor shuts down and closes the pack even when a
  // later step fails.
  running_ = true;
  eng_run_options run;
  run.light = 1;
  if (eng_run_start(run) != 1) return false;
  const int32_t idx = src_registry_find(name);
  return idx >= 0 && src_row_load(row, idx) == 1;
}

int SourceRun::frames(int n) { return running_ ? eng_run_frames(n) : 0; }

const uint32_t* SourceRun::picture() const { return running_ ? mix_row_buffer(row_) : nullptr; }

size_t SourceRun::pixels() const {
  return static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height);
}

void SourceRun::key(uint8_t k, uint8_t ctrl) const {
  input_record in{};
  in.kind = 2;
  in.key = k;
  in.ctrl = ctrl;
  in.left_ctrl = ctrl;
  send_input(row_, in);
}

void SourceRun::knob(int k, int delta) const {
  if (k < 0 || k > 7) return;
  input_record in{};
  in.kind = 4;
  in.knob_changed[row_][k] = 1;
  // The record holds signed bytes, so delta has to lie in -128..127.
  in.knob_delta[row_][k] = static_cast<int8_t>(delta);
  send_input(row_, in);
}
}  // namespace testsup
