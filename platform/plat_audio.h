// Music playback as the engine sees it: a file becomes a stream that decodes on its own thread
// into a ring; one output device mixes every playing stream in its callback. Stereo floats at
// the device rate. All calls but the callback's own work may come from any thread.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

struct plat_audio_stream;

// Brings the output device up once (the system's default driver, else a silent "dummy" one).
// 0 when a device runs, -1 when none could be opened (streams then fail to open).
int plat_audio_init();
// Closes the device and the audio subsystem; open streams must be closed first.
void plat_audio_quit();
// Frames per second of the device, 0 while there is none.
int plat_audio_rate();
// Name of the driver in use ("dummy", "disk", "pulseaudio", ...), "" while there is none.
const char* plat_audio_driver();

// The most of a file the decoder reads to find its sound (32 MiB): music shows it within a few
// megabytes, its tags' pictures included. A large file of another kind (a picture, a text that
// a subtitle reader would take whole into memory) is refused there, with "no music in the
// first N MiB" as its reason. Tests lower it.
extern std::atomic<int64_t> plat_audio_probe_budget;

// Opens a music file (any format the decoder libraries know); stopped at 0 s. Null on failure,
// with the reason in err.
plat_audio_stream* plat_audio_open_file(const char* path, char* err, size_t err_size);
// The same from a file held in memory (the bytes are copied).
plat_audio_stream* plat_audio_open_memory(const uint8_t* data, size_t size, char* err,
                                          size_t err_size);
void plat_audio_close(plat_audio_stream* s);  // null is ignored
void plat_audio_play(plat_audio_stream* s);
void plat_audio_stop(plat_audio_stream* s);  // keeps the position
// Moves to the position in seconds from the start (negative: 0; past the end: silence).
void plat_audio_seek(plat_audio_stream* s, double seconds);
bool plat_audio_playing(const plat_audio_stream* s);

// For analysis, apart from playback and the device's rate: n stereo frames (2n floats) at
// plat_audio_follow_rate ending just before frame `end` of the stream's file, from a decoder
// of the stream's own that follows the position it is asked for (forward decoding while the
// position moves on, a jump when it jumps). Zeros before the start and past the end. One
// caller at a time. False, with zeros, when the file can't be read so.
constexpr int plat_audio_follow_rate = 44100;
bool plat_audio_frames_at(plat_audio_stream* s, int64_t end, float* out, int n);

// The last n mono samples sent to the device, oldest first (n up to plat_audio_history).
// False, with zeros, when no stream is playing.
constexpr int plat_audio_history = 4096;
bool plat_audio_recent(float* out, int n);
