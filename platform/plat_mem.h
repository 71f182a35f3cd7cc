// Memory as the operating system hands it out.
#pragma once
#include <cstddef>

// Asks for large pages behind [p, p + n) (whole 2 MB pages inside it). Fresh memory is then
// faulted in 2 MB at a time instead of 4 KB: on virtual machines the first write to a block of
// frames otherwise costs far more than the write itself. A hint only; nothing changes where the
// system has no large pages.
void plat_mem_advise_large(void* p, size_t n);
// The size from which plat_mem_advise_large is worth asking for (and the alignment that lets a
// block use it whole).
constexpr size_t plat_mem_large_page = size_t{2} << 20;

// n bytes (a multiple of plat_mem_large_page) of zeros, starting on a large page; the caller
// asks for large pages (plat_mem_advise_large) over the part it uses. The system gives a page
// memory only when it is first written, so a buffer that is never (or only partly) used holds
// only what was written. Null when none is left.
void* plat_mem_map(size_t n);
// Gives back a block of plat_mem_map with its size.
void plat_mem_unmap(void* p, size_t n);

// Gives the memory the heap holds free back to the system, where it can (the heap keeps what it
// frees for its next allocations otherwise). Costs a walk over the heap: for after a large
// release, not for every frame.
void plat_mem_trim();
