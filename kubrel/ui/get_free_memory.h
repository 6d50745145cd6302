#pragma once

#include <cstdint>

// Bytes still available to the process, measured as the 4 GB of a 32-bit
// address space less the heap and the blocks mapped on their own in use (0
// when more is in use). Two readings around an operation differ by the
// memory it kept.
uint32_t get_free_memory();
