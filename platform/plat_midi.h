// MIDI input as the engine sees it: a sequencer client of its own, input ports connected by
// name, and one callback for every short message, on the layer's own thread. The back-end is
// the ALSA sequencer; a machine without one is reported by plat_midi_open.
// Tests add ports of their own and inject bytes with a millisecond time stamp instead.
#pragma once
#include <cstdint>

// One short message: status, first and second data byte (unused bytes 0).
struct plat_midi_msg {
  uint8_t status, data1, data2;
};
using plat_midi_in_fn = void (*)(int device, plat_midi_msg msg);

// Opens the sequencer as a client named `client_name` with one input port. 1 open (or test
// ports exist), 0 none (the reason in plat_midi_error).
int plat_midi_open(const char* client_name);
// Disconnects every port, stops the input thread and closes the client.
void plat_midi_close();
int plat_midi_is_open();
const char* plat_midi_error();

// Input ports the sequencer offers ("client name:port name"), including test ports.
int plat_midi_port_count();
const char* plat_midi_port_name(int index);  // null outside the list
// Takes the port list again while no client is open (the test ports; the sequencer's ports
// when it is reachable).
void plat_midi_refresh_ports();
// Output ports. Not served by this back-end yet: no output port is offered (0 and null), so
// device lists read "midi not found".
int plat_midi_out_port_count();
const char* plat_midi_out_port_name(int index);
// Connects the first port whose name, port name alone or client name equals `name` (case
// does not matter, blanks at the ends neither) and gives its messages the device number.
// 1 connected, 0 no such port.
int plat_midi_connect(const char* name, int device);
void plat_midi_set_callback(plat_midi_in_fn fn);

// Platform milliseconds of the message being delivered (the injected stamp in tests; the
// monotonic clock otherwise).
uint32_t plat_midi_time();
// The monotonic millisecond clock real messages are stamped with.
uint32_t plat_midi_clock_ms();

// Splits a byte stream into short messages (running status, real-time bytes anywhere, system
// exclusive and unknown bytes skipped). Returns how many messages were written (at most max).
// `running` keeps the running status between calls (start with 0).
int plat_midi_decode(const uint8_t* bytes, int n, plat_midi_msg* out, int max, uint8_t* running);

// Tests: a port that plat_midi_open and plat_midi_connect treat as present.
void plat_midi_test_add_port(const char* name);
void plat_midi_test_clear_ports();
// Delivers the messages in `bytes` from a connected device as if they arrived at time_ms, on
// the caller's thread. Returns the number of messages delivered (0 when the device is not
// connected or MIDI is not open).
int plat_midi_inject(int device, const uint8_t* bytes, int n, uint32_t time_ms);

// MIDI outputs: plat_midi_out_count ports at a time, each opened by number and connected by
// name as the inputs are (output 0 the Launchpad's LEDs, output 1 the transaction river's
// notes). With no port open on an output its messages are dropped. Sends may come from several
// threads at once; they are serialised, so each message leaves whole and in the order its
// sender made it. 1 connected (a test port records instead of sending), 0 no such port or no
// such output (the reason in plat_midi_error).
constexpr int plat_midi_out_count = 2;
int plat_midi_out_open(const char* name, int out = 0);
void plat_midi_out_close(int out = 0);
int plat_midi_out_is_open(int out = 0);
void plat_midi_out_send(plat_midi_msg msg, int out = 0);

// Tests: the messages an output sent to a test port since its last clear, in sending order.
int plat_midi_test_sent_count(int out = 0);
plat_midi_msg plat_midi_test_sent(int index, int out = 0);  // {0, 0, 0} outside the list
void plat_midi_test_sent_clear(int out = 0);
