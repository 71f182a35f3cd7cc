// Looks a file name up in an ordered list of folders: where it was found, an open stream, or
// its file status. A candidate is folder + "/" + name, nothing else normalised; an empty folder
// entry therefore tries "/name".
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/plat_file.h"

struct scene_file_finder {
  explicit scene_file_finder(std::vector<std::string> folders) : search_folders(std::move(folders)) {}
  std::string found_folder;  // set by scene_finder_dir
  std::string found_path;    // the last path tried or found
  std::vector<std::string> search_folders;
};

// The path with each run of slashes as one: how the scene prints the file names it names.
std::string scene_single_slashes(const char* path);
// A path beginning "dat/" once its slashes are single ("dat//demos//x.obj") is a data lookup:
// true and its data name ("demos/x.obj"); any other path is not.
bool scene_data_name(const char* path, std::string* name);
// The folder part of a path: before its last backslash, else before its last slash; "." when
// it has neither.
std::string scene_finder_folder_of(const std::string& path);
// Each folder in turn, then the name itself; a candidate counts when it opens as a readable
// regular file. The folder found in, or "" when none.
std::string scene_finder_dir(scene_file_finder* f, const std::string& name);
// The path found under, or "" when none.
std::string scene_finder_path(scene_file_finder* f, const std::string& name);
// A candidate counts only as a regular file (for a mode that creates, also where nothing
// stands), and no open blocks: a FIFO or a folder is passed over, as by the finders above.
// The first candidate that opens with `mode`; the name alone only through an empty folder entry.
FILE* scene_finder_open(scene_file_finder* f, const std::string& name, const char* mode);
// 1 and the status of the first regular-file candidate (the name alone is never tried), else 0.
int32_t scene_finder_stat(scene_file_finder* f, const std::string& name, plat_file_status* status);
// Tests: replaces the status read of an open descriptor.
extern int (*scene_finder_status_call)(int fd, plat_file_status* out);
