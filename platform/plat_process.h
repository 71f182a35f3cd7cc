// The process as the operating system sees it: the single-instance lock, quit signals and the
// executable's own path.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

// Takes an exclusive lock on the file at `path` (created when missing) and keeps it until
// plat_instance_unlock or the end of the process. 1 taken, 0 another holder has it, -1 the file
// can't be opened.
int plat_instance_lock_path(const char* path);
// The same on "$XDG_RUNTIME_DIR/<name>-<uid>.lock", else on "<tmp>/<name>-<uid>/<name>-<uid>.lock"
// in a folder of the user's own with mode 0700 (-1 when that folder is not the user's).
int plat_instance_lock(const char* name);
std::string plat_instance_lock_file(const char* name);
void plat_instance_unlock();

// SIGINT and SIGTERM store `value` into *flag (from the signal handler; nothing else is done
// there). A null flag restores the default handling.
void plat_quit_signals(std::atomic<int32_t>* flag, int32_t value);

// Replaces the process with `path` run with `args` (blank-separated tokens, argv[0] = path) in
// the working folder `dir` (null: the current one). Returns only on failure: -1, the reason in
// *error when given.
int plat_exec(const char* path, const char* args, const char* dir, std::string* error);

// Full path of the running executable; empty when unknown.
std::string plat_exe_path();

// Reads a small text file whole into *text; false when it can't. Tests pass one of their own
// in place of /proc and /sys.
using plat_text_reader = bool (*)(const char* path, std::string* text);

// Processors the CPU limit of this process's cgroup allows, rounded up: cgroup v2's "cpu.max",
// v1's "cpu.cfs_quota_us" over "cpu.cfs_period_us", the smallest along the path up to the
// hierarchy's root (a parent's limit holds for its children). 0 when there is none. Reads
// /proc/self/cgroup, /proc/self/mountinfo and the limit files through `read` (null: the real
// files).
int plat_cgroup_cpu_limit(plat_text_reader read);

// Cores this process may run on: the calling thread's affinity mask (e.g. under taskset), no
// more than its cgroup's CPU limit; at least 1. Threads inherit the mask of the thread that
// starts them, so the engine's threads count alike.
int plat_cpu_count();
// Tests: the reader plat_cpu_count reads the cgroup files through (null: the real files).
void plat_cpu_files_reader(plat_text_reader read);
