// MIDI input fed through the layer's test ports and its injection entry (this machine has no
// sequencer): the byte decoder, the controller queue with its 20 ms merge and its full state,
// the monitor texts, MIDI clock from the sync device and the "interactive" switch.
#include "control/midi_in.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/eng_run.h"
#include "app/engine.h"
#include "control/control.h"
#include "core/cfg.h"
#include "core/clock.h"
#include "core/eng_settings.h"
#include "core/globals.h"
#include "core/input.h"
#include "core/log.h"
#include "gui/gui.h"
#include "gui/gui_widgets.h"
#include "platform/plat_file.h"
#include "platform/plat_midi.h"
#include "tests/test_support.h"

namespace {
// Devices in the order the opener takes the keys: control, launch, sync.
constexpr int keys = 0, pads = 1, clock_in = 2;

class MidiIn : public ::testing::Test {
 protected:
  uint8_t saved_hold = 0;
  int32_t saved_bpm = 0;
  void SetUp() override {
    cfg_reset();
    saved_hold = clock_bpm_hold;
    saved_bpm = clock_bpm;
    plat_midi_test_clear_ports();
    plat_midi_test_add_port("Test Keys");
    plat_midi_test_add_port("Test Clock");
    plat_midi_test_add_port("Test Pads");
  }
  void TearDown() override {
    app_midi_in_close_all();
    plat_midi_test_clear_ports();
    app_midi_reset(0);
    clock_bpm_hold = saved_hold;
    clock_bpm = saved_bpm;
    eng_ready.store(0);
    eng_time_ms = 0;
    cfg_reset();
  }
  // Opens the three test ports.
  void open(bool interactive, uint8_t hold = 0) {
    if (interactive) cfg_add_line("interactive");
    cfg_add_line("midi_control_device=test keys");
    cfg_add_line("midi_sync_device=Test Clock");
    cfg_add_line("midi_launch_device=test pads");
    clock_bpm_hold = hold;
    eng_time_ms = 0;
    app_midi_reset(0);
    ASSERT_EQ(app_midi_in_open_all(), 1);
    ASSERT_EQ(midi_sync_device.load(), clock_in);
    ASSERT_EQ(midi_launch_device.load(), pads);
  }
  static int send(int device, std::vector<uint8_t> bytes, uint32_t t) {
    return plat_midi_inject(device, bytes.data(), static_cast<int>(bytes.size()), t);
  }
  static void cc(uint8_t c, uint8_t v, int32_t engine_ms) {
    app_midi_set_engine_time(engine_ms);
    send(keys, {0xB0, c, v}, 0);
  }
};
}  // namespace

TEST(MidiDecode, BytesToShortMessages) {
  struct {
    std::vector<uint8_t> in;
    std::vector<uint32_t> want;  // status << 16 | data1 << 8 | data2
  } cases[] = {
      {{0xB0, 7, 100}, {0xB00764}},
      {{0xB0, 7, 100, 8, 101}, {0xB00764, 0xB00865}},                  // running status
      {{0x90, 60, 0xF8, 127}, {0xF80000, 0x903C7F}},                   // clock inside a message
      {{0xF0, 1, 2, 3, 0xF7, 0xC1, 5}, {0xC10500}},                    // system exclusive skipped
      {{5, 6, 0xFA, 0xFC}, {0xFA0000, 0xFC0000}},                      // stray data bytes
      {{0xB2, 1}, {}},                                                  // cut short
      {{0xF2, 1, 2, 3}, {0xF20102}},                                    // no running status after it
      {{0x90, 60, 0x80, 60, 0}, {0x803C00}},                           // new status restarts
  };
  for (const auto& c : cases) {
    plat_midi_msg out[8];
    uint8_t running = 0;
    const int n = plat_midi_decode(c.in.data(), static_cast<int>(c.in.size()), out, 8, &running);
    std::vector<uint32_t> got;
    for (int i = 0; i < n; ++i) got.push_back(uint32_t(out[i].status) << 16 | uint32_t(out[i].data1) << 8 | out[i].data2);
    EXPECT_EQ(got, c.want) << "case starting " << int(c.in[0]);
  }
  plat_midi_msg one[1];
  const uint8_t many[] = {0xF8, 0xF8, 0xF8};
  EXPECT_EQ(plat_midi_decode(many, 3, one, 1, nullptr), 1);  // never past the output
}

TEST(MidiLayer, NoSequencerIsReported) {
  if (plat_exists("/dev/snd/seq")) GTEST_SKIP() << "this machine has a sequencer";
  plat_midi_test_clear_ports();
  EXPECT_EQ(plat_midi_open("Sormandelix"), 0);
  EXPECT_STREQ(plat_midi_error(), "no ALSA sequencer");
  cfg_reset();
  cfg_add_line("midi_control_device=keys");
  const int mark = log_count();
  EXPECT_EQ(app_midi_in_open_all(), 0);
  EXPECT_TRUE(testsup::log_has_since(mark, "> midi < no ALSA sequencer - no midi input"));
  EXPECT_EQ(midi_in_open.load(), 0);
  cfg_reset();
}

// No device named in the configuration: one line says there is no MIDI input and which keys
// name one.
TEST(MidiLayer, NoDeviceNamedIsLoggedOnce) {
  plat_midi_test_clear_ports();
  cfg_reset();
  const int mark = log_count();
  EXPECT_EQ(app_midi_in_open_all(), 0);
  std::vector<std::string> midi;
  for (const std::string& l : testsup::log_lines_since(mark))
    if (l.find("midi") != std::string::npos) midi.push_back(l);
  ASSERT_EQ(midi.size(), 1u);
  EXPECT_NE(midi[0].find("> midi < no input named (midi_control_device, midi_launch_device, "
                         "midi_sync_device) - no midi input"),
            std::string::npos)
      << midi[0];
  EXPECT_EQ(midi_in_open.load(), 0);
}

TEST_F(MidiIn, UnknownControllerShowsInTheMonitor) {
  open(true);
  cc(74, 100, 40);
  app_midi_frame();
  EXPECT_STREQ(midi_monitor.lines[5].name, "cc 74 (4a)");
  EXPECT_STREQ(midi_monitor.lines[5].value, "100");
  EXPECT_EQ(midi_monitor.count, 1u);
  cc(1, 5, 100);
  app_midi_frame();
  EXPECT_STREQ(midi_monitor.lines[4].name, "cc 74 (4a)");  // moved up by one
  EXPECT_STREQ(midi_monitor.lines[5].name, "cc 1 (1)");
  ASSERT_EQ(midi_monitor.list_count, 2);
  EXPECT_EQ(midi_monitor.list[0].controller, 74);
  EXPECT_EQ(midi_monitor.list[0].value, 100);
  EXPECT_EQ(midi_monitor.list[0].time, 40);
  EXPECT_EQ(midi_monitor.list[1].device, 0);
}

TEST_F(MidiIn, TwentyMillisecondMerge) {
  open(true);
  cc(10, 1, 100);
  cc(10, 2, 119);  // same slot, same controller: the entry takes the new value
  EXPECT_EQ(app_midi_queue_count(), 1);
  cc(10, 2, 120);  // next slot, same value: nothing at all
  EXPECT_EQ(app_midi_queue_count(), 1);
  cc(11, 2, 121);  // another controller: a new entry
  cc(11, 3, 141);  // next slot, new value: a new entry
  EXPECT_EQ(app_midi_queue_count(), 3);
  app_midi_frame();
  EXPECT_EQ(midi_monitor.count, 4u);  // the merged change shows too, the repeat does not
  midi_queue_entry e{};
  const uint32_t want[3][3] = {{10, 2, 100}, {11, 2, 121}, {11, 3, 141}};
  for (const auto& w : want) {
    ASSERT_EQ(app_midi_queue_take(&e), 1);
    EXPECT_EQ(e.controller, w[0]);
    EXPECT_EQ(e.value, w[1]);
    EXPECT_EQ(static_cast<uint32_t>(e.time), w[2]);
  }
  EXPECT_EQ(app_midi_queue_take(&e), 0);
}

TEST_F(MidiIn, FullQueueDropsTheNewest) {
  open(true);
  for (int i = 0; i < 1023; ++i) cc(static_cast<uint8_t>(i % 100), static_cast<uint8_t>(i % 128), i * 20);
  ASSERT_EQ(app_midi_queue_count(), 1023);
  const int mark = log_count();
  cc(120, 1, 30000);
  cc(121, 2, 30020);
  EXPECT_EQ(app_midi_queue_count(), 1023);
  EXPECT_TRUE(testsup::log_has_since(mark, "!! midi queue full - message dropped !!"));
  midi_queue_entry e{};
  ASSERT_EQ(app_midi_queue_take(&e), 1);  // the oldest is still first
  EXPECT_EQ(e.controller, 0);
  EXPECT_EQ(e.time, 0);
  cc(122, 3, 30040);  // room again
  EXPECT_EQ(app_midi_queue_count(), 1023);
  int last_controller = -1;
  while (app_midi_queue_take(&e)) last_controller = e.controller;
  EXPECT_EQ(last_controller, 122);
}

TEST_F(MidiIn, WithoutInteractiveEverythingIsIgnoredForGood) {
  open(false);
  cc(5, 5, 0);
  EXPECT_EQ(midi_in_enabled.load(), 0);
  cfg_add_line("interactive");
  cc(6, 6, 40);
  EXPECT_EQ(app_midi_queue_count(), 0);
}

TEST_F(MidiIn, LaunchpadAndNotesGoToTheLatchesNotTheQueue) {
  open(true);
  EXPECT_EQ(send(pads, {0xB0, 104, 127}, 0), 1);  // a controller from the pads is a pad message
  EXPECT_EQ(send(keys, {0x90, 60, 100}, 0), 1);
  EXPECT_EQ(send(keys, {0xF8}, 0), 1);  // clock from a device that does not sync
  EXPECT_EQ(app_midi_queue_count(), 0);
  EXPECT_EQ(send(5, {0xB0, 1, 1}, 0), 0);  // not connected
}

// Beat lengths to BPM: 24 clocks after a Start, the last at `beat` ms.
TEST_F(MidiIn, ClockSetsTheTempo) {
  open(true, 1);
  eng_ready.store(1);
  struct {
    uint32_t beat;
    int32_t bpm;
  } cases[] = {{500, 120}, {61, 983}, {59, 999}, {1000, 60}};
  for (const auto& c : cases) {
    clock_bpm = 90;
    ASSERT_EQ(send(clock_in, {0xFA}, 1000), 1);
    for (uint32_t k = 1; k <= 24; ++k) send(clock_in, {0xF8}, 1000 + c.beat * k / 24);
    app_midi_frame();
    EXPECT_EQ(clock_bpm, c.bpm) << c.beat;
    EXPECT_EQ(clock_beat_tick, 0);
    EXPECT_EQ(clock_tick_count, 24);
  }
  // 24 clocks within one millisecond leave the tempo; the next whole beat sets it again.
  clock_bpm = 90;
  send(clock_in, {0xFA}, 5000);
  for (int k = 0; k < 24; ++k) send(clock_in, {0xF8}, 5000);
  app_midi_frame();
  EXPECT_EQ(clock_bpm, 90);
  send(clock_in, {0xF8}, 5250);
  app_midi_frame();
  EXPECT_EQ(clock_bpm, 240);
}

TEST_F(MidiIn, ClockNeedsHoldAndAReadyEngine) {
  struct {
    uint8_t hold, ready;
  } cases[] = {{0, 1}, {1, 0}};
  for (const auto& c : cases) {
    open(true, c.hold);
    eng_ready.store(c.ready);
    clock_bpm = 90;
    send(clock_in, {0xFA}, 0);
    for (int k = 1; k <= 24; ++k) send(clock_in, {0xF8}, static_cast<uint32_t>(k * 500 / 24));
    app_midi_frame();
    EXPECT_EQ(clock_bpm, 90);
    app_midi_in_close_all();
    cfg_reset();
  }
}

// A whole headless run: "bpm_sync=ext" from the configuration, the sync port named by
// "midi_sync_device", clock injected once the engine is ready.
TEST(MidiEngine, ExternalClockSetsTheEngineTempo) {
  testsup::ScratchDir dir;
  testsup::write_file("sormandelix.ini",
                      "nosound\ntimeline_play\ninteractive\nbpm_sync=ext\nmidi_sync_device=test clock\n"
                      "midi_control_device=test keys\n");
  plat_midi_test_clear_ports();
  plat_midi_test_add_port("Test Keys");
  plat_midi_test_add_port("Test Clock");
  eng_run_options opt;
  ASSERT_EQ(eng_run_start(opt), 1);
  EXPECT_EQ(midi_in_open.load(), 1);
  EXPECT_EQ(clock_bpm_hold, 1);
  const uint8_t start[] = {0xFA}, tick[] = {0xF8};
  EXPECT_EQ(plat_midi_inject(1, start, 1, 10000), 1);
  for (uint32_t k = 1; k <= 24; ++k) plat_midi_inject(1, tick, 1, 10000 + 500 * k / 24);
  const uint8_t change[] = {0xB3, 20, 99};
  plat_midi_inject(0, change, 3, 10600);
  ASSERT_EQ(eng_run_frames(1), 1);
  EXPECT_EQ(clock_bpm, 120);
  EXPECT_EQ(app_input.midi_cc_value[20], 99);
  EXPECT_EQ(app_input.midi_cc_changed[20], 0);  // changed only during its dispatch
  eng_shutdown();
  EXPECT_EQ(midi_in_open.load(), 0);
  plat_midi_test_clear_ports();
}

namespace {
struct gui_seen_t {
  int32_t kind = -1, controller = -1, value = -1;
  int32_t count = 0;
} gui_seen;

void gui_field(int32_t, int32_t, gui_w_custom*) {
  gui_seen = {gui_input.kind, gui_input.controller, gui_input.value, gui_seen.count + 1};
}

// A GUI of one window whose only widget notes the input it is handed.
struct SeeingGui {
  int32_t gw = gui_display_width, gh = gui_display_height;
  std::vector<uint32_t> surface = std::vector<uint32_t>(size_t(640) * 480, 0);
  gui_w_custom field{0, nullptr, nullptr, gui_field, 0};
  gui_window w{};
  SeeingGui() {
    gui_surface_reset(640, 480);
    gui_surface.pixels = surface.data();
    gui_surface.pitch = 640 * 4;
    gui_window_create(&w, "midi", 0, 0, 4, 4);
    gui_window_add(&w, 0, 0, &field, GUI_W_CUSTOM);
    gui_window_enlist(&w);
    gui_window_draw(&w);
    gui_seen = {};
    disp_has_gui = 1;
    gui_input.x = 4;
    gui_input.y = 4;
  }
  ~SeeingGui() {
    disp_has_gui = 0;
    gui_window_release(&w);
    gui_windows_reset();
    gui_surface.pixels = nullptr;
    gui_display_width = gw;
    gui_display_height = gh;
  }
};

// A thousand controller changes within one frame: the monitor counts and lists them all, its
// last lines and its list ending on the newest; the GUI is handed the newest of them, in order,
// the last one last.
TEST_F(MidiIn, AFloodWithinOneFrameShowsItsNewestChanges) {
  SeeingGui gui;
  open(true);
  // Message i: controller 1 + i % 100, value i % 128, each in its own 20 ms slot.
  for (int i = 0; i < 1000; ++i) cc(static_cast<uint8_t>(1 + i % 100), static_cast<uint8_t>(i % 128), i * 20);
  ASSERT_EQ(app_midi_queue_count(), 1000);
  app_midi_frame();
  EXPECT_EQ(midi_monitor.count, 1000u);
  EXPECT_STREQ(midi_monitor.lines[5].name, "cc 100 (64)");  // message 999
  EXPECT_STREQ(midi_monitor.lines[5].value, "103");
  EXPECT_STREQ(midi_monitor.lines[4].name, "cc 99 (63)");  // message 998
  EXPECT_STREQ(midi_monitor.lines[4].value, "102");
  ASSERT_EQ(midi_monitor.list_count, midi_monitor_list_max);
  EXPECT_EQ(midi_monitor.list[74].controller, 100);
  EXPECT_EQ(midi_monitor.list[74].value, 103);
  EXPECT_EQ(midi_monitor.list[74].time, 999 * 20);
  EXPECT_EQ(midi_monitor.list[0].controller, 26);  // message 925
  EXPECT_EQ(midi_monitor.list[0].value, 29);
  EXPECT_EQ(midi_monitor.list[0].time, 925 * 20);
  EXPECT_EQ(gui_seen.kind, 5);
  EXPECT_EQ(gui_seen.controller, 100);
  EXPECT_EQ(gui_seen.value, 103);
  EXPECT_EQ(gui_seen.count, 256);
  // The next frame shows only what came after.
  cc(3, 7, 20000);
  app_midi_frame();
  EXPECT_EQ(midi_monitor.count, 1001u);
  EXPECT_STREQ(midi_monitor.lines[5].name, "cc 3 (3)");
  EXPECT_STREQ(midi_monitor.lines[4].name, "cc 100 (64)");
  EXPECT_EQ(gui_seen.count, 257);
}

TEST_F(MidiIn, ControllerReachesTheGuiAsKind5InItsFrame) {
  SeeingGui gui;
  open(true);
  cc(7, 99, 10);
  EXPECT_EQ(gui_seen.kind, -1);  // not before the frame takes it over
  app_midi_frame();
  EXPECT_EQ(gui_seen.kind, 5);
  EXPECT_EQ(gui_seen.controller, 7);
  EXPECT_EQ(gui_seen.value, 99);
}
}  // namespace
