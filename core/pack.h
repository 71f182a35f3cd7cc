// The data pack: a read-only archive appended to the executable or in "sormandelix.dat".
#pragma once
#include <cstdint>

constexpr int pack_max_entries = 1024;

extern char pack_path[260];     // file holding the pack; empty when there is none
extern int64_t pack_file_size;
extern int32_t pack_count;
extern uint32_t pack_dir_checksum;

struct pack_dir_entry {
  char name[256];     // unscrambled, lower-case, '/' separators
  int32_t size;       // stored size
  uint8_t flag;
  int32_t position;   // distance from the end of the file to the first byte
};
extern pack_dir_entry pack_dir[pack_max_entries];

// 0: pack ready or no pack at all; -1: a pack was found but is damaged (logged).
int pack_open(const char* command_line);
void pack_close();  // forgets the directory (tests, restart)
int32_t pack_entry_offset(const char* name);  // 0 when absent
int32_t pack_entry_size(const char* name);    // -1 when absent
// Inflated content in a new counted buffer of content + 1 bytes (zero-terminated); release it
// with mem_free(buf, *content_size + 1). Null on any failure; an entry whose content (told by
// its head, before the rest is read) passes max_content gives null with that size in
// *content_size.
uint8_t* pack_load_entry(const char* path, int32_t position, int32_t stored_size,
                         int32_t* content_size, int64_t max_content);
void pack_unscramble(uint8_t* buf, int32_t len);
