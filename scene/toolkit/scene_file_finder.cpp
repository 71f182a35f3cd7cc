// File lookup over a folder list.
#include "scene/toolkit/scene_file_finder.h"

#include <utility>

// Tries a name against the search folders in order and takes the first regular file that opens.
// find serves scene_finder_dir and scene_finder_path and records each attempt in found_path;
// scene_finder_open and scene_finder_stat run their own loops and leave the finder's fields alone.
// The remaining functions work on path text without touching the disk, apart from the probe in
// readable.
int (*scene_finder_status_call)(int fd, plat_file_status* out) = plat_file_status_fd;

namespace {
// A probe, not a read: only a regular file counts, and a FIFO cannot block the caller.
bool readable(const std::string& path) {
  plat_file_kind kind;
  const int fd = plat_open_read_regular(path.c_str(), &kind);
  if (fd < 0) return false;
  plat_close(fd);
  return true;
}

bool find(scene_file_finder* f, const std::string& name) {
  for (const std::string& folder : f->search_folders) {
    f->found_path = folder + "/" + name;
    if (readable(f->found_path)) return true;
  }
  // The bare name is the last try, and it stays in found_path even when the lookup fails.
  f->found_path = name;
  return readable(f->found_path);
}
}  // namespace

std::string scene_single_slashes(const char* path) {
  std::string out;
  // A null path reads as empty. A slash is dropped only when the last character kept is also one,
  // so "a///b" gives "a/b".
  for (const char* p = path ? path : ""; *p; ++p)
    if (!(*p == '/' && !out.empty() && out.back() == '/')) out += *p;
  return out;
}

bool scene_data_name(const char* path, std::string* name) {
  const std::string s = scene_single_slashes(path);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  if (s.rfind("dat/", 0) != 0) return false;
  *name = s.substr(4);
  return true;
}

std::string scene_finder_folder_of(const std::string& path) {
  // A backslash wins even over a later slash: "a\b/c" gives "a". A path such as "/x" gives an
  // empty string, not ".".
  size_t cut = path.rfind('\\');
  if (cut == std::string::npos) cut = path.rfind('/');
  if (cut == std::string::npos) return ".";
  return path.substr(0, cut);
}

std::string scene_finder_dir(scene_file_finder* f, const std::string& name) {
  if (!find(f, name)) return {};
  f->found_folder = scene_finder_folder_of(f->found_path);
  return f->found_folder;
}

std::string scene_finder_path(scene_file_finder* f, const std::string& name) {
  if (!find(f, name)) return {};
  return f->found_path;
}

FILE* scene_finder_open(scene_file_finder* f, const std::string& name, const char* mode) {
  for (const std::string& folder : f->search_folders) {
    if (FILE* s = plat_fopen_regular((folder + "/" + name).c_str(), mode)) return s;
    if (folder.empty())
      if (FILE* s = plat_fopen_regular(name.c_str(), mode)) return s;
  }
  return nullptr;
}

int32_t scene_finder_stat(scene_file_finder* f, const std::string& name, plat_file_status* status) {
  for (const std::string& folder : f->search_folders) {
    plat_file_kind kind;
    const int fd = plat_open_read_regular((folder + "/" + name).c_str(), &kind);
    if (fd < 0) continue;
    const int got = scene_finder_status_call(fd, status);
    plat_close(fd);
    // The first file that opens decides: a failed status read ends the search without trying later
    // folders. The descriptor is already closed on either way out.
    if (got != 0) {
      std::fputs("An fstat error occurred.\n", stderr);
      return 0;
    }
    return 1;
  }
  return 0;
}
