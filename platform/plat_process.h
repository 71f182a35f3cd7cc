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

// Cores this process may run on (its affinity mask, e.g. under taskset); at least 1.
int plat_cpu_count();
