// Flash movies, played by the Ruffle player (JavaScript and WebAssembly) in a headless Chromium
// that this module starts as a child process on the first create and ends when the last
// instance is destroyed or the engine ends. Each instance has a page of its own in a browser
// context of its own (its own renderer process), made when its first movie is loaded, so one
// movie cannot hold or break another row's player. The browser is driven through its DevTools pipe (descriptors 3 and 4, no port),
// resolves no host name and serves nothing from disk itself: every request of a page comes to
// this module, which answers with the page, the player's files, the files of the folder of the
// row's movie and what the movie's own "http://" host answers (fetched here), within bounds of
// size and of bytes in flight, and refuses everything else. Its home, cache and temporary files
// live in its profile, which goes with it.
//
// A browser that dies is reaped at once; the next movie chosen starts a new one. A page whose
// renderer crashed or whose player failed goes, and the row's next movie gets a fresh one; a
// page that stops answering is named in the log.
//
// Pictures come back as the player's canvas, read in the page whenever the player drew, only
// the rows that changed, as exact 8-bit RGBA (base64 in the protocol's JSON); a thread of this
// module receives them into a double buffer per instance. Nothing the engine calls waits for
// the browser: commands go out through a queue, `plat_flash_draw` copies the newest picture.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int32_t plat_flash_instance_count = 4;

// Where lines for the engine's log go (from any thread of this module); null: nowhere.
using plat_flash_log_fn = void (*)(const char* line);
void plat_flash_set_log(plat_flash_log_fn fn);
// Whether the engine quits (from any thread of this module); null: it never does. Once it
// does, every wait for the browser ends at once: an export frame's wait for its rows' pictures
// as well as the start of a browser.
using plat_flash_quit_fn = bool (*)();
void plat_flash_set_quit(plat_flash_quit_fn fn);

// The folder holding the player's files (ruffle.js, its wasm, package.json). Null or empty:
// "ruffle" beside the executable, else "ruffle" in the current folder.
void plat_flash_set_player_dir(const char* dir);
// The browser's program. Null or empty: Debian's chromium.
void plat_flash_set_browser(const char* path);

// Ruffle's version from its package.json (major << 16 | minor); -1 when the files are missing.
int32_t plat_flash_version();
// The Flash Player version the player stands for: movies made for it or earlier play.
int32_t plat_flash_player_version();

// Instance i (0..3) with pictures of width x height; starts the browser when none runs and
// tries the player's script in it (the instance's page comes with its first movie). 1 ready;
// 0 with one log line naming what is missing (browser, player files, a player script that does
// not run, a browser that did not answer in time).
int32_t plat_flash_create(int32_t i, int32_t width, int32_t height);
// Ends instance i; the browser ends with the last one.
void plat_flash_destroy(int32_t i);

// A "file://" path (the movie's folder becomes readable to the page), an "http://" address
// (its host becomes reachable) or "file://" alone for no movie.
void plat_flash_load(int32_t i, const char* url);
void plat_flash_play(int32_t i);
void plat_flash_stop(int32_t i);
// Pictures delivered since the instance was created: the player tells no frame number. While
// the clock is stepped, the picture of the last step first (see plat_flash_advance).
int32_t plat_flash_current_frame(int32_t i);
// A frame before the last current frame read steps the main timeline back one frame, one after
// it forward (the player's own stepping; it stops there); anything else does nothing.
void plat_flash_goto_frame(int32_t i, int32_t frame);
// The movie's frame count from its header, 0 until the player has read it.
int32_t plat_flash_total_frames(int32_t i);
// The Flash control's view: 0 shows the whole movie; a factor under 100 enlarges the view by
// 100 / factor, over 100 reduces it, each relative to the view before.
void plat_flash_zoom(int32_t i, int32_t factor);
// Moves the view by dx, dy output pixels (the picture moves the other way).
void plat_flash_pan(int32_t i, int32_t dx, int32_t dy);
// Background colour 0xRRGGBB shown where the movie draws nothing; negative: the movie's own.
void plat_flash_bgcolor(int32_t i, int32_t rgb);
// Pointer at x, y of the output picture; buttons: 1 left, 2 right, 16 middle.
void plat_flash_mouse(int32_t i, int32_t x, int32_t y, int32_t buttons);
// The player's clock follows the caller's: ms > 0 moves it by ms and returns at once; the
// picture of that moment is what the next current_frame and draw give, which wait for it. A
// movie loaded while the clock is stepped starts at the first step after its load: that step
// shows its first frame however long the load took, each step after it moves it on by ms.
// ms <= 0: the wall clock again. For exports, which step the engine's clock from their first
// frame on, a row with a movie or not.
void plat_flash_advance(int32_t i, int32_t ms);
// How long the pictures of a step are waited for (ms; 0 or less: 30 s; 300 s at least while
// the row's movie loads). The wait of every row's step ends then, so a browser that does not
// answer holds an export frame once, not once a row; a player that does not answer is named
// and not waited for again until it answers. A quit ends the wait (see plat_flash_set_quit).
void plat_flash_set_step_wait(int32_t ms);
// How long a movie may take from its choice until the player has read it before its load is
// named slow, once (ms; 0 or less: 2 minutes, which healthy loads on a busy machine stay under).
void plat_flash_set_slow_load(int32_t ms);
// Copies the newest picture, bottom row first, 0x00RRGGBB, into bits (width x height, the
// instance's size; anything else is left alone). After the load of a new movie, the movie
// before goes on showing until the new one's first picture comes (never black between them);
// black at once after a load of no movie. While the clock is stepped, the picture of the last
// step: a movie chosen after a step shows its first frame at the next.
void plat_flash_draw(int32_t i, uint32_t* bits, int32_t width, int32_t height);

// One band of a picture as the page sends it: base64 of pixel runs (a word with the top bit set
// repeats the next word that many times; any other word counts the literal words after it).
// True when `len` characters of text fill exactly n pixels of out.
bool plat_flash_decode_band(const char* text, size_t len, uint32_t* out, size_t n);

// The browser's process id, 0 when none runs.
int64_t plat_flash_browser_pid();

// What the answers to the pages may hold at once, in the bytes of the files they carry (a
// movie's answer counts from its admission until its page has taken it, the browser holding it
// meanwhile): an answer of `n` more bytes for row `row` fits when the row then holds at most
// 96 MB, and the browser's answers (every row's and the player's files) at most 160 MB, of which
// each row keeps 16 MB for itself whatever the others ask. held: what each row holds now
// (plat_flash_instance_count values); all: what all answers hold. Empty when it fits; else why
// not. A movie's request that does not fit waits until it does.
const char* plat_flash_fits(int32_t row, int64_t n, const int64_t* held, int64_t all);
// The most the answers to the pages held at once (as plat_flash_fits counts) since the browser
// started; 0 without a browser. For tests and figures.
int64_t plat_flash_in_flight_peak();

// What a row's movie may be served at once: `left` bytes were left to it `ms` ago (a movie that
// has been served nothing yet: -1), and it earns 8 MB a second back, up to 64 MB. A request for
// more than is left waits until the movie has earned it.
int64_t plat_flash_allowance(int64_t left, int64_t ms);
// The bytes of answers row `row`'s movies were served since the browser started (each movie may
// be served 8 MB a second over time, 64 MB at once after a quiet spell); 0 without a browser.
// For tests and figures.
int64_t plat_flash_served(int32_t row);

// The player leaves a little of every movie behind in its page, which nothing in the page can
// free: after n movies (0 or less: 32) a row moves to a fresh page, made while the old one
// plays, at its next movie, and the old page goes.
void plat_flash_set_page_movies(int32_t n);
// What one row's page may hold, its renderer's proportional memory (PSS) in bytes, looked at
// once a second: a page past it goes as a crashed one does (one line names the row and its
// movie), and the row's next movie plays in a fresh page. 0 or less: 1 GB. For tests.
void plat_flash_set_page_memory(int64_t bytes);
// The movies row i's page has been handed (1 for the first movie in a fresh page), without
// asking the page; 0 when the row has no page. For tests and figures.
int32_t plat_flash_movies_in_page(int32_t i);

// What row i's page holds after a full garbage collection, for checks that a long show keeps
// it bounded; -1 where it did not answer.
struct plat_flash_page_use {
  int64_t movies = -1;     // movies the page has played
  int64_t ahead = -1;      // 1 while a fresh page waits for the row's next movie, else 0
  int64_t nodes = -1;      // document nodes, those only scripts still hold too
  int64_t listeners = -1;  // event listeners
  int64_t sounds = -1;     // sound contexts, closed ones too
  int64_t heap = -1;       // script heap in use, bytes
  // A page made ahead plays a movie of its own first, so a row's first movie in it shows as
  // soon as in the page left: the players that started and the pictures they gave (read and sent
  // as a row's are) before it became the row's; 0 for a page that was not made ahead.
  int64_t warm_players = -1;
  int64_t warm_pictures = -1;
};
// Waits up to `ms` for the page (not for an engine thread). False when row i has no page.
bool plat_flash_measure_page(int32_t i, int32_t ms, plat_flash_page_use* out);

// For measuring the engine's side alone: instance i set up at width x height without a
// browser (when it is not set up yet), and `rgb` (0x00RRGGBB, top row first) delivered to it
// as the newest picture, as a picture from the page is. 0 when i or the size does not fit,
// or while a browser runs.
int32_t plat_flash_feed(int32_t i, int32_t width, int32_t height, const uint32_t* rgb);

// The view of one instance: magnification m and the view's centre in the picture's pixels at
// magnification 1. The player's element is placed at ox, oy with size ew x eh in the output.
struct plat_flash_view {
  double m = 1.0;
  double cx = 0.0, cy = 0.0;
};
struct plat_flash_place {
  int32_t ox = 0, oy = 0, ew = 0, eh = 0;
};
// Magnification stays within 1/64..4 (the element's canvas grows with it).
constexpr double plat_flash_max_zoom = 4.0;
plat_flash_view plat_flash_view_reset(int32_t width, int32_t height);
void plat_flash_view_zoom(plat_flash_view* v, int32_t width, int32_t height, int32_t factor);
void plat_flash_view_pan(plat_flash_view* v, int32_t width, int32_t height, int32_t dx, int32_t dy);
plat_flash_place plat_flash_view_place(const plat_flash_view& v, int32_t width, int32_t height);
