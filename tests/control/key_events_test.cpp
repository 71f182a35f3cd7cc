// Live keys: the ones the focus rows take become recorded "key_down"/"key_up" events with the
// focus word and the held modifiers; the others are the mixer's commands and record no key.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/requests.h"
#include "core/globals.h"
#include "core/input.h"
#include "sources/host/source_host.h"

namespace {
// The key events of the record list (a mixer command may record its own events).
std::vector<std::string> recorded() {
  std::vector<std::string> out;
  for (const rec_event* e = &rec_list.head; e != rec_list.tail; e = e->next)
    if (std::strncmp(e->name, "key_", 4) == 0) out.push_back(std::string(e->name) + ":" + (e->value ? e->value : ""));
  return out;
}

class KeyEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    rec_clear();
    std::memset(&app_input, 0, sizeof app_input);
    input_focus = 0;
    eng_time_ms = 0;
    overlay_info_on = 0;
  }
  void TearDown() override {
    rec_clear();
    std::memset(&app_input, 0, sizeof app_input);
    input_focus = 0;
    overlay_info_on = 0;
  }
};

TEST_F(KeyEvents, PressesRecordedWithFocusWordAndModifiers) {
  struct row {
    int32_t focus;
    uint8_t key;
    int32_t scan;
    uint8_t lctrl, rctrl, lalt, ralt, shift;
    const char* want;  // "" when no key event is recorded
  } rows[] = {
      {0, 'A', 0x1E, 0, 0, 0, 0, 0, "key_down:down,A"},
      {2, 'Z', 0x2C, 0, 0, 0, 0, 0, "key_down:right,Z"},  // the letters' other end
      {1, '9', 0x0A, 0, 0, 0, 0, 0, "key_down:up,9"},
      {1, '5', 0x06, 1, 0, 0, 0, 0, "key_down:up,lctrl-5"},
      {3, 13, 0x1C, 1, 0, 0, 0, 1, "key_down:master,lctrlshift-enter"},
      {2, 32, 0x39, 0, 0, 0, 1, 0, "key_down:right,ralt-space"},
      {4, 0xBD, 12, 0, 0, 0, 0, 0, "key_down:downup,-"},   // the minus key's position
      {0, 0xBB, 13, 0, 1, 0, 0, 0, "key_down:down,rctrl-+"},
      {0, 0xBA, 0x27, 0, 0, 0, 0, 0, ""},  // not a row key: the mixer's
      {5, 'A', 0x1E, 0, 0, 0, 0, 0, ""},   // a mix view: the mixer's
      {8, 'A', 0x1E, 0, 0, 0, 0, 0, ""},   // the tool row gets it without an event
  };
  for (const row& r : rows) {
    rec_clear();
    std::memset(&app_input, 0, sizeof app_input);
    input_focus = r.focus;
    app_input.key = r.key;
    app_input.scan = r.scan;
    app_input.left_ctrl = r.lctrl;
    app_input.right_ctrl = r.rctrl;
    app_input.ctrl = r.lctrl | r.rctrl;
    app_input.left_alt = r.lalt;
    app_input.right_alt = r.ralt;
    app_input.alt = r.lalt | r.ralt;
    app_input.shift = r.shift;
    evt_key_down();
    const std::vector<std::string> got = recorded();
    if (*r.want) {
      ASSERT_EQ(got.size(), 1u) << r.want;
      EXPECT_EQ(got[0], r.want);
    } else {
      EXPECT_TRUE(got.empty()) << r.focus << " " << int(r.key);
    }
  }
}

TEST_F(KeyEvents, ReleasesOfRowKeysOnly) {
  app_input.key = 'A';
  evt_key_up();
  input_focus = 6;
  evt_key_up();
  const std::vector<std::string> got = recorded();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], "key_up:down,A");
}

TEST_F(KeyEvents, MixViewKeysAreMixerCommands) {
  input_focus = 5;
  app_input.key = 'I';
  app_input.right_ctrl = app_input.ctrl = 1;
  evt_key_down();
  EXPECT_EQ(overlay_info_on, 1);
  input_focus = 0;  // the same key on a row is the row's input
  evt_key_down();
  EXPECT_EQ(overlay_info_on, 1);
  EXPECT_EQ(recorded().size(), 1u);
}
TEST(RowWords, LongAndShortWordsNameRows) {
  const struct {
    const char* text;
    int32_t row;
  } rows[] = {{"down", 0}, {"s1", 0}, {"up", 1}, {"s2", 1}, {"right", 2}, {"s3", 2},
              {"master", 3}, {"mst", 3}, {"downup", -1}, {"Down", -1}, {"", -1}, {nullptr, -1}};
  for (const auto& r : rows) EXPECT_EQ(row_by_word(r.text), r.row) << (r.text ? r.text : "(null)");
}
}  // namespace
