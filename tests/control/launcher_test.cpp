// The launcher's banks: presets from state files (text, thumbnail, MIDI note), searches that
// let the lowest bank and slot win, launches that become due events through the runner.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/launcher.h"
#include "core/clock.h"
#include "gfx/tga_writer.h"
#include "tests/test_support.h"

namespace {
std::vector<std::string> events() {
  std::vector<std::string> out;
  for (const rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next)
    out.push_back(std::to_string(e->time) + " " + e->name + (e->value ? std::string(",") + e->value : ""));
  return out;
}

class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    lp_free_banks();
    rec_clear();
    eng_time_ms = 0;
  }
  void TearDown() override {
    lp_free_banks();
    rec_clear();
    eng_time_ms = 0;
  }
  // A preset file in the scratch folder; its name is the path handed to the launcher.
  static std::string preset(const std::string& name, const std::string& text) {
    testsup::write_file(name, text);
    return name;
  }
  testsup::ScratchDir dir;
};

TEST_F(Launcher, PresetsFillBanksInOrder) {
  for (int i = 0; i < 66; ++i) {
    const std::string p = preset("p" + std::to_string(i) + ".crs", "log,x\n");
    ASSERT_EQ(lp_add_preset(p.c_str(), 0), 0) << i;
  }
  const struct {
    const char* name;
    int32_t bank, slot;
  } rows[] = {{"p0.crs", 0, 0}, {"p2.crs", 0, 2}, {"p63.crs", 0, 63}, {"p64.crs", 1, 0}, {"p65.crs", 1, 1}};
  for (const auto& r : rows) {
    int32_t b = -7, s = -7;
    ASSERT_EQ(lp_find_by_name(r.name, &b, &s), 0) << r.name;
    EXPECT_EQ(b, r.bank) << r.name;
    EXPECT_EQ(s, r.slot) << r.name;
    EXPECT_STREQ(lp_slot_name(b, s), r.name);
  }
  int32_t b = -7, s = -7;
  EXPECT_EQ(lp_find_by_name("nosuch.crs", &b, &s), 1);
  EXPECT_EQ(b, -7);  // untouched
  EXPECT_EQ(s, -7);
  EXPECT_EQ(lp_slot_name(1, 2), nullptr);
  EXPECT_EQ(lp_slot_used(1, 2), 0);
}

TEST_F(Launcher, FullBanksStoreNothing) {
  const std::string p = preset("a.crs", "log,x\n");
  for (int i = 0; i < lp_bank_count * lp_slots_per_bank; ++i) ASSERT_EQ(lp_add_preset(p.c_str(), 0), 0);
  // The 513th is refused; its texts and picture are released (the leak checker holds it).
  const uint32_t px[1] = {0x00FF0000u};
  ASSERT_EQ(tga_save("a.tga", reinterpret_cast<const uint8_t*>(px), 1, 1, 2, false), 0);
  EXPECT_EQ(lp_add_preset(p.c_str(), 0), 1);
  EXPECT_EQ(lp_add_preset("missing.crs", 0), 1);
  // A replace of a name no slot carries stores nothing either.
  EXPECT_EQ(lp_add_preset(preset("c.crs", "x").c_str(), 1), 1);
}

TEST_F(Launcher, MidiNoteIsTheThirdFieldOfTheFirstLine) {
  const struct {
    const char* text;
    int found_by;  // note that finds it, -1 none from a device
    uint8_t note;
  } rows[] = {
      {"log,a\nx,midi_note,60\n", 60, 60},
      {"midi_note,60\n", 0, 0},                     // no third field: note 0
      {"a,midi_note,61\nb,midi_note,62\n", 61, 61},  // the first line counts
      {"log,a\n", -1, lp_no_note},
      {"x,midi_note,900\n", -1, lp_no_note},        // above 255: no note
      {"x,midi_note,zz\n", 0, 0},
  };
  int i = 0;
  for (const auto& r : rows) {
    lp_free_banks();
    const std::string p = preset("n" + std::to_string(i++) + ".crs", r.text);
    ASSERT_EQ(lp_add_preset(p.c_str(), 0), 0);
    EXPECT_EQ(lp_banks[0].slots[0].midi_note, r.note) << r.text;
    int32_t b = -1, s = -1;
    for (int n = 0; n < 128; ++n) {
      const bool hit = lp_find_by_note(static_cast<uint8_t>(n), &b, &s) == 0;
      EXPECT_EQ(hit, n == r.found_by) << r.text << " note " << n;
    }
  }
}

TEST_F(Launcher, ThumbnailBesideTheFileAndReplaceKeepsTheSlot) {
  const uint32_t px[4] = {0x00102030u, 0x00405060u, 0x00708090u, 0x00A0B0C0u};
  ASSERT_EQ(tga_save("s.tga", reinterpret_cast<const uint8_t*>(px), 2, 2, 2, false), 0);
  const std::string p = preset("s.crs", "a,midi_note,10\n");
  ASSERT_EQ(lp_add_preset(preset("first.crs", "log,1\n").c_str(), 0), 0);
  ASSERT_EQ(lp_add_preset(p.c_str(), 0), 0);
  image* pic = lp_slot_picture(0, 1);
  ASSERT_NE(pic, nullptr);
  ASSERT_NE(pic->pixels, nullptr);
  EXPECT_EQ(pic->width, 2);
  EXPECT_EQ(pic->height, 2);
  EXPECT_EQ(lp_slot_picture(0, 0)->pixels, nullptr);  // no picture beside first.crs
  lp_set_slot_selected(0, 1, 1);
  // Rewritten state: script, picture and note change in place; name and flag stay.
  testsup::write_file("s.crs", "b,midi_note,20\n");
  std::remove("s.tga");
  ASSERT_EQ(lp_add_preset(p.c_str(), 1), 0);
  EXPECT_STREQ(lp_banks[0].slots[1].script, "b,midi_note,20\n");
  EXPECT_EQ(lp_banks[0].slots[1].midi_note, 20);
  EXPECT_EQ(lp_slot_picture(0, 1)->pixels, nullptr);
  EXPECT_EQ(lp_slot_selected(0, 1), 1);
  EXPECT_STREQ(lp_slot_name(0, 1), "s.crs");
  EXPECT_EQ(lp_slot_used(0, 2), 0);
  // A path whose only "." stands in a folder name is cut there: "my.tga".
  std::filesystem::create_directories("my.folder");
  testsup::write_file("my.folder/state", "log,x\n");
  ASSERT_EQ(tga_save("my.tga", reinterpret_cast<const uint8_t*>(px), 2, 2, 2, false), 0);
  ASSERT_EQ(lp_add_preset("my.folder/state", 0), 0);
  EXPECT_NE(lp_slot_picture(0, 2)->pixels, nullptr);
}

TEST_F(Launcher, SelectedSlotsCountedAcrossBanks) {
  for (int i = 0; i < 70; ++i) ASSERT_EQ(lp_add_preset(preset("a.crs", "x").c_str(), 0), 0);
  lp_set_slot_selected(0, 5, 1);
  lp_set_slot_selected(1, 2, 1);
  lp_set_slot_selected(1, 40, 1);  // a free slot: not counted
  EXPECT_EQ(lp_count_selected(), 2);
  const struct {
    int32_t n, result, bank, slot;
  } rows[] = {{0, 0, 0, 5}, {1, 0, 1, 2}, {2, 1, -3, -3}, {-1, 1, -3, -3}};
  for (const auto& r : rows) {
    int32_t b = -3, s = -3;
    EXPECT_EQ(lp_nth_selected(r.n, &b, &s), r.result) << r.n;
    EXPECT_EQ(b, r.bank) << r.n;
    EXPECT_EQ(s, r.slot) << r.n;
  }
}

// A preset rewritten while its delayed launch waits (the presets panel's update) frees the
// slot's old text: the launch plays the text it was launched with.
TEST_F(Launcher, DelayedLaunchKeepsItsTextWhenThePresetIsRewritten) {
  ASSERT_EQ(lp_add_preset(preset("a.crs", "log,before\n").c_str(), 0), 0);
  eng_time_ms = 1000;
  lp_launch_slot(0, 0, 500);
  ASSERT_EQ(lp_add_preset(preset("a.crs", "log,after\n").c_str(), 1), 0);
  ASSERT_STREQ(lp_banks[0].slots[0].script, "log,after\n");
  eng_time_ms = 1600;
  lp_run_pending();
  EXPECT_EQ(events(), (std::vector<std::string>{"1600 log,before"}));
  EXPECT_EQ(lp_pending_script, nullptr);
}

TEST_F(Launcher, LaunchBecomesDueEventsAtItsTime) {
  ASSERT_EQ(lp_add_preset(preset("a.crs", "log,one\n+100,log,two\n").c_str(), 0), 0);
  eng_time_ms = 10000;
  lp_launch_slot(0, 1, 500);  // free slot: nothing
  EXPECT_EQ(lp_pending_script, nullptr);
  lp_launch_slot(0, 0, 500);
  EXPECT_EQ(lp_pending_time, 10500);
  const int32_t frames[] = {10000, 10480, 10520};
  for (int32_t t : frames) {
    eng_time_ms = t;
    lp_run_pending();
    if (t < 10500) { EXPECT_TRUE(events().empty()) << t; }
  }
  EXPECT_EQ(events(), (std::vector<std::string>{"10520 log,one", "10620 log,two"}));
  EXPECT_EQ(lp_pending_script, nullptr);
  EXPECT_EQ(rec_list.head.origin, rec_origin_launcher);
  // By name: due at once; an unknown name changes nothing.
  rec_clear();
  lp_launch_by_name("nosuch");
  EXPECT_EQ(lp_pending_script, nullptr);
  lp_launch_by_name("a.crs");
  lp_run_pending();
  EXPECT_EQ(events().size(), 2u);
}
}  // namespace
