// Picture files whose decode failed, remembered for the run by the bytes they were read from
// (the file, or the pack and the entry's place in it): the next line naming the same file
// fails without reading it again and without a second log line, where a damaged picture of a
// few hundred megabytes named by a dozen lines would cost seconds each. A file written anew
// at the name is another file.
#pragma once
#include <cstdint>

struct failed_file_key {
  uint64_t device = 0, inode = 0;
  int64_t size = 0, modified_ns = 0;
  int32_t position = 0;  // a pack entry's place; 0 for a loose file
  bool operator==(const failed_file_key&) const = default;
};

// The key of the file at `path` (any thread); false when it can't be opened.
bool failed_file_key_of(const char* path, int32_t position, failed_file_key* out);
bool failed_file_seen(const failed_file_key& key);
void failed_file_remember(const failed_file_key& key);
