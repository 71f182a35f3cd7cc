// The MIDI outputs: each output number connects its own port, records its own messages on a
// test port and closes alone; numbers outside the outputs are refused.
#include <gtest/gtest.h>

#include "platform/plat_midi.h"

namespace {
// Exercises the MIDI outputs through free functions whose state outlasts a test, so the fixture
// resets it after each one. Tests add ports, open outputs on them by name, send, then read back
// each output's record. Calls that name no output use output 0.
class MidiOutputs : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int o = 0; o < plat_midi_out_count; ++o) {
      plat_midi_out_close(o);
      // Closing an output keeps its recorded messages, so they are cleared separately.
      plat_midi_test_sent_clear(o);
    }
    plat_midi_test_clear_ports();
  }
};

TEST_F(MidiOutputs, TwoOutputsRecordApart) {
  plat_midi_test_add_port("test pads");
  plat_midi_test_add_port("river notes");
  ASSERT_EQ(plat_midi_out_open("test pads"), 1);
  EXPECT_EQ(plat_midi_out_is_open(1), 0);
  plat_midi_out_send({0x99, 36, 80}, 1);  // nothing open there: dropped
  // The port was added in lower case: names match regardless of case.
  ASSERT_EQ(plat_midi_out_open("River Notes", 1), 1);
  plat_midi_out_send({0x90, 60, 1});
  plat_midi_out_send({0x99, 36, 42}, 1);
  plat_midi_out_send({0x80, 60, 0}, 1);
  ASSERT_EQ(plat_midi_test_sent_count(0), 1);
  EXPECT_EQ(plat_midi_test_sent(0).data1, 60);
  // Had the early send been recorded, this would be 3; its status, also 0x99, would not show it.
  ASSERT_EQ(plat_midi_test_sent_count(1), 2);
  EXPECT_EQ(plat_midi_test_sent(0, 1).status, 0x99);
  EXPECT_EQ(plat_midi_test_sent(1, 1).status, 0x80);
  plat_midi_out_close(1);
  EXPECT_EQ(plat_midi_out_is_open(0), 1);
  EXPECT_EQ(plat_midi_out_is_open(1), 0);
  plat_midi_test_sent_clear(0);
  EXPECT_EQ(plat_midi_test_sent_count(0), 0);
  EXPECT_EQ(plat_midi_test_sent_count(1), 2);
}

TEST_F(MidiOutputs, NumbersOutsideTheOutputsAreRefused) {
  plat_midi_test_add_port("test pads");
  // Just below and just past the valid numbers.
  for (int out : {-1, plat_midi_out_count}) {
    EXPECT_EQ(plat_midi_out_open("test pads", out), 0);
    EXPECT_EQ(plat_midi_out_is_open(out), 0);
    plat_midi_out_send({0x90, 1, 1}, out);
    EXPECT_EQ(plat_midi_test_sent_count(out), 0);
    const plat_midi_msg m = plat_midi_test_sent(0, out);
    EXPECT_EQ(m.status, 0);
    plat_midi_out_close(out);
  }
  // Output 1 is valid, so the unknown name alone causes this 0.
  EXPECT_EQ(plat_midi_out_open("no such port", 1), 0);
}
}  // namespace
