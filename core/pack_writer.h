// Builds data packs in the layout pack_open reads: banner, entries, four spare bytes, the
// scrambled directory and the trailer with its checksum. Used by sorm_packtool and the tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum pack_store : uint8_t {
  pack_store_compressed,  // scrambled zlib stream behind the masked content size
  pack_store_plain,       // the bytes unchanged, for readers that read in place
  pack_store_raw,         // bytes already in stored form, written as they are (tests)
};

struct pack_source {
  std::string name;           // stored name: lower-case, '/' separators, under 256 bytes
  std::string path;           // read from this file when set
  std::vector<uint8_t> bytes; // else these bytes
  pack_store store = pack_store_compressed;
};

// Files whose readers read them in place from an open handle are stored plain.
bool pack_name_is_plain(const char* name);

// Appends every regular file under `dir` (recursively), named by its relative path in lower
// case with '/' separators, in byte order of the relative paths. 0, or -1 with *error set.
int pack_collect_dir(const char* dir, std::vector<pack_source>* out, std::string* error);

using pack_sink = std::function<bool(const uint8_t* data, size_t len)>;
// Writes the whole pack through `sink`. 0, or -1 with *error set (too many entries, a name of
// 256 bytes or more, a duplicate name, a file that can't be read, a pack over 2 GiB).
int pack_write(const std::vector<pack_source>& sources, const pack_sink& sink, std::string* error);
int pack_write_file(const char* out_path, const std::vector<pack_source>& sources,
                    std::string* error);
int pack_build_bytes(const std::vector<pack_source>& sources, std::vector<uint8_t>* out,
                     std::string* error);
