// The Flash module's own parts, shared by its files: the browser process (plat_flash_process),
// the DevTools pipe to it (plat_flash_pipe), what the pages are served (plat_flash_serve), the
// rows' pictures and events (plat_flash_rows) and the module's table (plat_flash). Nothing
// outside platform/plat_flash*.cpp includes it.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/plat_flash.h"

namespace plat_flash_impl {
using json = nlohmann::json;

// The pages' own origin: a name that resolves nowhere, so only this module can answer it.
inline constexpr char origin[] = "http://sormplayer.invalid/";
inline constexpr int32_t start_seconds = 60;        // browser up and pages loaded (two busy cores
                                                    // take tens of seconds)
inline constexpr int64_t max_player_file = 64 << 20;
inline constexpr int64_t max_served_file = 64 << 20;     // one answer to a request of a movie
// What the answers hold, in the bytes of the files they carry (their text in the pipe is 4/3 of
// that), from their admission until the page has taken them: the browser holds what it read
// from the pipe until then, so an answer written is not yet an answer gone.
inline constexpr int64_t max_row_in_flight = 96 << 20;   // of one row's movies
inline constexpr int64_t max_all_in_flight = 160 << 20;  // of all rows and the player's files,
inline constexpr int64_t row_floor_in_flight = 16 << 20; // of which each row keeps this much
// What one row's movie may be served a second, over time: the browser takes every answer apart
// on its own threads, and rows that are served as fast as it can take them leave it no time for
// the other rows' pages. A movie starts with one largest answer's worth (and earns back up to it).
inline constexpr int64_t max_row_per_second = 8 << 20;
inline constexpr int64_t row_burst = max_served_file;
// The browser takes each message whole on one thread, and a large one holds every page's next
// message for seconds. So a file over answer_part goes in parts of that size, each asked for by
// its page once it has the one before (the first answer says the whole size), and the browser
// takes other messages between them; and one such file of all rows is on its way at a time
// (admitted until its page has it whole), in turn (see admit). A movie newly chosen goes first:
// while it loads (up to precedence_ms after its choice) no answer of another row larger than
// precedence_bytes is admitted, save another newly chosen movie's, and its own large files wait
// for no other row's.
inline constexpr int64_t answer_part = 1 << 20;
inline constexpr int64_t precedence_bytes = 1 << 20;
inline constexpr int32_t precedence_ms = 10000;
inline constexpr size_t max_message = 96u << 20;    // one message from the browser
inline constexpr size_t max_queue = 512;            // commands waiting for the browser
inline constexpr int32_t emulated_flash = 32 << 16;
inline constexpr int32_t stall_ms = 3000;           // a page silent this long is stuck: it takes
                                                    // no next movie
// What a user is told of, each past what healthy loads reach on two busy cores: four rows'
// first movies, their pages started together, show a minute after they were chosen, later
// movies in up to 12 s; meanwhile a page is silent for up to 23 s before its movie's header
// is read and 5 s after, and the browser for up to 12 s.
inline constexpr int32_t slow_load_ms = 120000;     // a movie chosen this long ago and not read
                                                    // (see plat_flash_set_slow_load)
inline constexpr int32_t page_silent_ms = 8000;     // a page silent this long after its header
                                                    // (under the player's own 15 s bound on a script)
inline constexpr int32_t browser_silent_ms = 30000;  // the browser silent this long
inline constexpr int32_t load_silent_ms = 60000;     // a page silent this long while its movie
                                                     // loads is stuck too
inline constexpr int32_t tick_wait_ms = 30000;      // an export frame's wait for its pictures
inline constexpr int32_t load_wait_ms = 300000;     // the same while a row's movie loads (a hang guard:
                                                    // four pages starting players on two busy
                                                    // cores take a minute or two)
inline constexpr int32_t http_timeout_ms = 20000;
// Descriptors the browser may hold open at once: its own, and its channels to every page's
// renderer and its other processes (about 180 with four pages; 192 was too few for them).
inline constexpr unsigned long browser_descriptors = 512;
// Each row's requests are served by threads of their own, so a slow host of one movie holds
// neither another row nor the row's next movie; what waits beyond them is bounded.
inline constexpr int serve_threads_per_row = 3;
inline constexpr size_t max_row_requests = 32;   // a row's requests waiting to be served (its
                                                 // page keeps as many open at most: "most")
// A movie whose requests find its row's waiting room full asks nothing more for this long (its
// page fails them itself, sparing the browser a round trip for each).
inline constexpr int32_t full_rest_ms = 1000;
inline constexpr int row_lookups = 4;             // a row's host-name look-ups at once
inline constexpr int serve_lanes = plat_flash_instance_count + 1;  // the rows', the first page's

using clock_type = std::chrono::steady_clock;

inline int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now().time_since_epoch()).count();
}

// The module's settings (plat_flash_set_log, _set_player_dir, _set_browser), under g_cfg_mutex.
extern std::mutex g_cfg_mutex;
extern plat_flash_log_fn g_log;
extern std::atomic<plat_flash_quit_fn> g_quit;
extern std::atomic<int32_t> g_slow_load_ms;
extern std::string g_player_dir, g_browser_path;

// True once the engine quits (see plat_flash_set_quit): every wait for the browser gives up.
bool engine_quits();
// Lines for the engine's log (see plat_flash_set_log).
void say(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A regular file of at most `cap` bytes, read whole (a file that reports no size, as /proc's
// do, to its end); a FIFO in its place is refused, not waited on. Empty reason: read.
std::string read_file(const std::string& path, int64_t cap, std::string* data);
std::string player_dir();
std::string browser_program();
// "0.6.0" -> 0 << 16 | 6; -1 (and the reason) when the files are not there.
int32_t read_version(const std::string& dir, std::string* why);
void base64_append(std::string* out, const uint8_t* p, size_t n);
// Decodes exactly `n` bytes into out; false on a bad character or a length that differs.
bool base64_decode(const char* s, size_t len, uint8_t* out, size_t n);

// ---- rows ----

struct instance {
  std::atomic<bool> created{false};
  int32_t w = 0, h = 0;
  // The view and the pointer (under vm: the keeper hands a fresh page its view and load).
  std::mutex vm;
  plat_flash_view view;
  std::atomic<int32_t> last_read{0};
  int32_t mouse_x = -1, mouse_y = -1, mouse_b = -1;
  std::atomic<int32_t> gen{0};
  std::atomic<int32_t> total_frames{0};
  std::atomic<int32_t> meta_gen{-1};  // the load whose movie's header the player has read
  std::atomic<int32_t> bg_override{-1};
  // The engine's clock drives the player's (an export): steps sent and answered, and when the
  // answer to the last one is due (now_ms).
  std::atomic<bool> stepped{false};
  std::atomic<int32_t> ticks_sent{0}, ticks_done{0};
  std::atomic<bool> tick_late{false};
  std::atomic<int64_t> tick_due{0};
  // A movie handed to the page that has not said it can show yet.
  std::atomic<bool> loading{false};
  // When the row's movie was chosen (now_ms), and whether its load was named slow.
  std::atomic<int64_t> load_ms{0};
  std::atomic<bool> slow_said{false};
  // Loads handed to the page one at a time, in the order they came (before g_names).
  std::mutex lm;
  // Steps (number, ms) for a page on its way, sent after its load (under lm).
  std::vector<std::pair<int32_t, int32_t>> owed;
  // The movie's name for lines, and a load waiting for a page or a browser (under g_names).
  std::string movie;
  std::string pending_url;
  bool pending = false;
  // Reader side: the canvas as read (RGBA bytes), the rectangle it covers, and the picture
  // composed over the background.
  std::vector<uint32_t> rgba, work;
  int32_t built_gen = -1;
  int32_t gx = 0, gy = 0, gw = 0, gh = 0;
  bool premultiplied = false;  // how rgba holds its alpha
  int32_t bg_movie = -1;
  int32_t bg_used = 0;
  // The background the header of load meta_bg_gen names, for its first picture.
  int32_t meta_bg_gen = -1, meta_bg = -1;
  // Shared: two composed pictures; draw copies the front one.
  std::mutex pm;
  std::condition_variable tcv;  // an answered step (with pm)
  std::vector<uint32_t> shown[2];
  int front = 0;
  // The movie generation the front picture is of, and the load of no movie that came last:
  // a picture of a generation before it is not shown.
  std::atomic<int32_t> front_gen{0};
  std::atomic<int32_t> cut_gen{0};
  std::atomic<int32_t> seq{0};
};

// ---- the browser ----

// One row's page: a browser context of its own, so a renderer process of its own.
enum page_state { page_none, page_ready, page_failed };
struct page {
  std::string context, target, session;
  page_state state = page_none;
  bool loaded = false;       // its load event came
  int64_t alive_ms = 0;      // when it was last heard from
  bool stall_said = false;    // silent past stall_ms (a movie's script that runs on, or a load)
  bool stall_named = false;   // silent past page_silent_ms after its header, and a line said so
  std::string broken_why;
  int32_t movies = 0;        // movies handed to it
  int32_t renew_at = 0;      // movies after which a page is made ahead to follow it (0: the bound)
};

// The player leaves a little of each movie behind in its page (its sound's buffers, script
// objects) that no script can free: a row moves to a fresh page after this many movies, made
// ahead while the old one plays (see renew_page). Set by plat_flash_set_page_movies.
inline constexpr int32_t page_movies_default = 32;
int32_t page_movies();
// What one row's page may hold, its renderer's proportional memory (PSS): a movie that makes
// its player grow past it (a large file loaded as a movie that is none took 2.3 GB) ends its
// page as a crash does, and the row's next movie plays in a fresh one. Looked at once a second.
// Set by plat_flash_set_page_memory.
inline constexpr int64_t page_memory_default = int64_t{1} << 30;
inline constexpr int32_t page_memory_every_ms = 1000;
int64_t page_memory();

struct out_msg {
  std::string text;
  int64_t bytes = 0;  // counted in flight until written
  int row = -1;
  // An answer to a request of row `row`'s movie of generation `gen` (-1: none), and what goes
  // instead when the row has left that movie by the time it is written (its player is gone).
  int32_t gen = -1;
  std::string instead;
  // The answer's page and that page's number for the request (-1: none): counted in flight
  // until that page has taken it (see browser::taking), or until it goes instead.
  std::string session;
  int64_t ask = -1;
};

struct serve_job {
  int row = -1;
  int32_t gen = 0;
  std::string session, request_id;
  int64_t ask = -1;  // the page's number for the request (it says when it has taken the answer)
  bool retry = false;  // a web body cut for want of room, fetched again once the row has room
  std::string file;  // a file to read, or
  std::string url;   // a web address to fetch
  std::string type;
  int64_t cap = 0;
  bool movie = false;  // a movie's own request (counted against its row)
  bool pack = false;   // a player's file sent packed
  std::string shown;   // the name lines give it
};

// A process as /proc tells it: its parent, its group and when it started (which tells it from a
// later process that got its number).
struct proc_entry {
  pid_t pid = 0, parent = 0, group = 0;
  unsigned long long start = 0;
};

struct browser {
  pid_t pid = 0;
  int to_fd = -1, from_fd = -1;
  std::string profile;
  int32_t w = 0, h = 0;
  std::atomic<int64_t> next_id{1};
  std::atomic<bool> dead{false};
  std::atomic<bool> closing{false};
  std::atomic<bool> started{false};  // its start-up is over (a death before is the start's to name)
  bool ended = false;  // end_browser ran (under g_browser_mutex or the keeper)
  std::thread reader, writer;
  std::vector<std::thread> servers;
  // Outgoing messages.
  std::mutex qm;
  std::condition_variable qcv;
  std::deque<out_msg> queue;
  bool stop_writer = false;
  bool dropped_said = false;
  // Replies the start-up waits for, the pages, and the start-up's events.
  std::mutex rm;
  std::condition_variable rcv;
  std::set<int64_t> wanted;
  std::map<int64_t, json> replies;
  page pages[plat_flash_instance_count];
  std::string probe_session;  // the browser's first page while it tries the player's script
  bool probe_crashed = false;  // its renderer ended (killed, out of memory) while it loaded
  // A page made ahead, its player's compiled parts loaded, for the next row whose page has
  // played its bound of movies; it serves the page and the player's files alone until a row
  // moves to it (and sets it up).
  page spare;
  bool spare_crashed = false;
  bool spare_yield = false;  // its warm-up gave way to a row's first page (see first_page_starts)
  // The page made ahead warms on a thread of its own (see make_spare): the keeper makes a row's
  // first page, hands loads over and replaces broken pages meanwhile. Started and joined by the
  // keeper, joined at the latest by end_browser.
  std::thread warmer;
  std::atomic<bool> warming{false};
  int64_t spare_due_ms = 0;  // when a row came due for it (now_ms; 0: none is), by the keeper
  std::string player_files;          // the compiled parts' names, as the page's setup takes them
  // Pages a row left, disposed by the keeper once the row's movie in its new page has come
  // (the old page's end would take the browser's time from it meanwhile) and the old page has
  // answered the steps it was sent (their pictures, of the movie before, show until the new
  // movie's first), or after a while.
  struct retired_page {
    std::string context, session;
    int row = -1;
    int32_t gen = 0;    // the load that went to the new page
    int32_t ticks = 0;  // the steps sent to the old page
    int64_t ms = 0;
  };
  std::vector<retired_page> retired;
  bool spawned = false;
  std::string spawn_error;
  // What each row's page may read or reach.
  std::mutex am;
  std::map<std::string, std::string> movies;  // "<i>/<gen>" -> the movie's folder (real path)
  std::set<std::string> http_origins[plat_flash_instance_count];
  // Requests served off the reader's thread, one lane a row (and one for the first page), and
  // what they hold in memory meanwhile, in the bytes of the files they carry: a movie's answers
  // from their admission until their page has taken them (see taking), the player's files until
  // they are written, and web bodies coming in. What is added to them is added under sm, after a
  // check of the bounds; a request that does not fit waits for room (room, with sm).
  std::mutex sm;
  std::condition_variable scv[serve_lanes];
  std::condition_variable room;
  std::deque<serve_job> jobs[serve_lanes];
  std::atomic<bool> stop_server{false};
  // A movie's answers sent and not yet taken, by their page's session and the page's number
  // for the request: their row and bytes (under sm).
  struct taking_answer {
    int row = -1;
    int64_t bytes = 0;
    bool large = false;  // counted in large_in_flight
    // A file sent in parts: all of it, for the parts its page asks for next, and the movie it
    // is of (freed with the last part or once the row has left that movie).
    std::string body;
    int32_t gen = -1;
  };
  std::map<std::pair<std::string, int64_t>, taking_answer> taking;
  std::atomic<int64_t> flight_all{0};
  std::atomic<int64_t> flight_row[plat_flash_instance_count] = {};
  std::atomic<int64_t> fetching_all{0};
  std::atomic<int64_t> fetching_row[plat_flash_instance_count] = {};
  std::atomic<int64_t> flight_peak{0};  // the most flight_all held
  // Under sm.
  int large_in_flight = 0;  // answers over precedence_bytes admitted and not yet taken
  // Answers over precedence_bytes waiting for their turn, in the order they came: a row's
  // earliest holds the row's place in line (its ticket, 0: none), taken at the back once the
  // row's place before it was admitted (see admit).
  struct large_waiter {
    int row = -1;
    int32_t gen = 0;
    int64_t size = 0, fetched = 0;
    int64_t ticket = 0;
  };
  std::vector<large_waiter*> large_line;
  int64_t next_ticket = 1;
  // What each row's movie (of generation allow_gen) may still be served, as of allow_ms.
  int64_t allow_bytes[plat_flash_instance_count] = {};
  int64_t allow_ms[plat_flash_instance_count] = {};
  int32_t allow_gen[plat_flash_instance_count] = {-1, -1, -1, -1};
  std::atomic<int64_t> served_row[plat_flash_instance_count] = {};  // bytes admitted in all
  int32_t refused_gen[plat_flash_instance_count] = {-1, -1, -1, -1};
  // Its processes as last seen (see browser_tree), for those that outlive it.
  std::mutex tm;
  std::vector<proc_entry> tree;
  std::atomic<int64_t> tree_ms{0};
  // Its pages' memory, looked at once a second on a thread of its own (see watch_pages): the
  // renderers it killed for passing the bound whose pages' crash has not come yet, when (now_ms)
  // and their PSS in MB (under rm).
  std::thread watcher;
  std::mutex wm;
  std::condition_variable wcv;
  bool stop_watch = false;  // under wm
  std::deque<std::pair<int64_t, int64_t>> overgrown;
  // The keeper's question whether the browser itself answers (see browser_answers).
  int64_t ping_id = 0, ping_ms = 0;
  int64_t answered_ms = 0;  // when the last question it answered was put
  bool silent = false;       // silent past stall_ms: its pages' silence is not theirs
  bool silent_said = false;  // silent past browser_silent_ms, and a line said so
};
using browser_ptr = std::shared_ptr<browser>;

extern std::mutex g_browser_mutex;  // start and end
extern std::mutex g_ptr_mutex;      // g_browser
extern browser_ptr g_browser;
browser_ptr current();
void set_current(browser_ptr b);
// The browser of row i's instance while it lives, else null.
browser_ptr live(int32_t i);

// ---- rows (plat_flash_rows) ----
extern instance g_inst[plat_flash_instance_count];
extern std::mutex g_names;  // instance::movie, pending_url, pending
std::string movie_of(int32_t i);
void publish(instance& f);
// The first picture of load `gen` comes: the last movie's picture stays until then.
void start_picture(instance& f, int32_t gen);
// Steps the page will not answer (its page or browser went): nobody waits for them.
void release_ticks(instance& f);
// Steps that waited for row i's page: dropped when none comes, else sent after its load.
void drop_owed(int32_t i);
void send_owed(browser* b, int32_t i);
// `retired`: from the page row `row` has just left (see browser::retired).
void on_frame(browser* b, int row, const std::string& p, bool retired);
void on_event(browser* b, int row, const std::string& p, bool retired);
void page_broken(browser* b, int i, const std::string& why);
void browser_gone(browser* b, const char* why);
// `must`: never dropped (a load's, which the page needs before the load).
void send_view(browser* b, int32_t i, bool must = false);
void do_load(browser* b, int32_t i, const std::string& u);
void apply_pending(browser* b);
void make_pages(browser* b, const std::vector<int>& rows, const std::vector<bool>& fresh);
bool any_pending();
bool unpack_runs(const std::vector<uint8_t>& bytes, uint32_t* out, size_t n);

// ---- the DevTools pipe (plat_flash_pipe) ----
void enqueue(browser* b, out_msg msg, bool must);
int64_t send(browser* b, const char* method, json params, const std::string& session, bool must = false,
             bool want_reply = false);
// A command whose answer the caller waits for.
int64_t call(browser* b, const char* method, json params, const std::string& session = std::string());
std::string session_of(browser* b, int32_t i);
// Runs a line of row i's page script without waiting for it.
void run_js(browser* b, int32_t i, const std::string& expr, bool must = false);
// False at `until`, or once *give_up (read under the browser's reply lock) holds.
bool wait_reply(browser* b, int64_t id, clock_type::time_point until, json* out, const bool* give_up = nullptr);
void writer_main(browser* b);
void reader_main(browser* b);
const std::string* str_at(const json& j, const char* key);
int64_t int_at(const json& j, const char* key, int64_t dflt);
// The pages of `rows` made, loaded and set up, each in a context of its own; `spare`: one page
// made ahead into b->spare (rows: one, any), its player's compiled parts loaded instead (its
// row sets it up). False with the reason in *why.
bool start_pages(browser* b, const std::vector<int>& rows, clock_type::time_point until, std::string* why,
                 bool spare = false);
bool probe_player(browser* b, clock_type::time_point until, std::string* why);

// ---- serving (plat_flash_serve) ----
// The player's files as sent, encoded once a run (see player_file_encoded).
struct encoded_file {
  int64_t size = -1, mtime = 0;
  std::string body64;
};
extern std::mutex g_encoded_mutex;
extern std::map<std::string, encoded_file> g_encoded;
std::string percent_encode(const std::string& s);
// "http://host:port/..." -> "http://host:port" (lower-case host); empty when not http.
std::string http_origin(const std::string& url);
std::string key_of(int32_t i, int32_t gen);
int row_of_session(browser* b, const std::string& session);
void on_request(browser* b, int row, const std::string& session, const json& params);
// The page of `session` has taken the answer to its request `ask`: it is in flight no more.
void answer_taken(browser* b, const std::string& session, int64_t ask);
// Row `row`'s movie `gen` asked for `url` with more of its requests open than its row keeps
// waiting: its page refused it (a line, once a movie).
void crowded(browser* b, int row, int32_t gen, const std::string& url);
// Part `part` (from 1) of the file answered to the request `ask` of the page of `session`, row
// `row`: served from what the first answer left in browser::taking, else refused.
void serve_part(browser* b, int row, const std::string& session, const std::string& request_id, int64_t ask,
                int64_t part);
// The page of `session` is gone: the answers it did not take are in flight no more.
void page_answers_gone(browser* b, const std::string& session);
// The serving threads of lane `lane` (a row, or serve_lanes - 1 for the first page).
void server_main(browser* b, int lane);
void start_servers(browser* b);
void stop_servers(browser* b);

// ---- the browser process (plat_flash_process) ----
browser_ptr start_browser(int32_t w, int32_t h, std::string* why);
void end_browser(browser* b);
void wake_keeper();
void start_keeper();
// Stops the keeper: its waits for the browser give up at once (see keeper_quitting).
void stop_keeper();
// True on the keeper's threads (its own and the warmer's) once it is told to stop: whatever
// they wait for is given up.
bool keeper_quitting();
// With g_browser_mutex held, the keeper stopped.
void stop_browser_locked();
// The module's end: the keeper stopped, the browser ended and reaped; past a second, one line
// says what it waited for.
void end_module();
// Before row i's next load (with its lm held): once its page has played its bound of movies
// and a page made ahead is ready, the row moves to that page and the old one goes.
void renew_page(browser* b, int32_t i);
// Row i's page was just taken from b->spare: set up for the row, on its clock.
void adopt_spare(browser* b, int32_t i);
// Why a row's page crashed: its bound of memory, when a renderer was killed for it just before,
// else a crash of its own.
std::string crash_why(browser* b);
// The thread that keeps each page's renderer under page_memory (see watch_pages).
void start_watcher(browser* b);
void stop_watcher(browser* b);
}  // namespace plat_flash_impl
