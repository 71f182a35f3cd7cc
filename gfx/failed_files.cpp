/*
 * Builds keys from a file's status and keeps them in one list behind a mutex, searched from the
 * front; nothing leaves the list while the program runs.
 */
#include "gfx/failed_files.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/plat_file.h"

namespace {
std::mutex failed_lock;
std::vector<failed_file_key> failed;
}  // namespace

bool failed_file_key_of(const char* path, int32_t position, failed_file_key* out) {
  const int fd = plat_open_read(path);
  if (fd < 0) return false;
  plat_file_status st;
  const bool ok = plat_file_status_fd(fd, &st) == 0;
  plat_close(fd);
  *out = {st.device, st.inode, st.size, st.modified_ns, position};
  return ok;
}

bool failed_file_seen(const failed_file_key& key) {
  std::lock_guard<std::mutex> g(failed_lock);
  return std::find(failed.begin(), failed.end(), key) != failed.end();
}

void failed_file_remember(const failed_file_key& key) {
  std::lock_guard<std::mutex> g(failed_lock);
  // Searching and adding under one lock keeps a key single when two threads report the same file.
  if (std::find(failed.begin(), failed.end(), key) == failed.end()) failed.push_back(key);
}
