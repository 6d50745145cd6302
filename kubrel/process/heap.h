#pragma once

#include <cstddef>

// Asks for 2 MB pages over the whole 2 MB pages inside [begin, begin + size):
// in a large block one fault then stands for 512.
void advise_huge_pages(void* begin, std::size_t size);

// Faults in at once the whole pages inside [begin, begin + size); the memory
// stays as it was. Nothing on systems without it.
void populate_pages(void* begin, std::size_t size);

// Heap settings for the whole run, before anything large is allocated.
void tune_heap();
