#pragma once

#include <cstddef>
#include <cstdint>

// Asks for 2 MB pages over the whole 2 MB pages inside [begin, begin + size):
// in a large block one fault then stands for 512.
void advise_huge_pages(void* begin, std::size_t size);

// Faults in at once the whole pages inside [begin, begin + size); the memory
// stays as it was. Nothing on systems without it.
void populate_pages(void* begin, std::size_t size);

// Gives the whole pages inside [begin, begin + size) back to the system, for
// memory that is read no more; they read as zero if read again.
void release_pages(void* begin, std::size_t size);

// A block of bytes mapped from the system on its own, on 2 MB pages where
// the system allows; null when there is no memory. Given back at once by
// unmap_block. mapped_bytes() counts what such blocks hold, which the heap's
// own figures leave out.
void* map_block(std::size_t bytes);
void unmap_block(void* block, std::size_t bytes);
std::size_t mapped_bytes();

// Address space the process may still map under its limit (RLIMIT_AS);
// INT64_MAX without a limit or where it cannot be read.
int64_t address_space_left();

// Heap settings for the whole run, before anything large is allocated.
void tune_heap();

// Gives the pages of the heap's free memory back to the system, for a stage
// that has freed much of what it allocated: the heap would keep them
// resident (up to its 64 MB steps) while the next stage grows the mesh.
void release_free_heap();
