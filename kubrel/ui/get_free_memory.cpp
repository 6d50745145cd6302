/*
 * Subtracts allocator and mapped bytes from UINT32_MAX, summing in 64 bits so that the total
 * cannot wrap at 4 GB.
 */
#include "ui/get_free_memory.h"

#include "process/heap.h"

#include <malloc.h>

uint32_t get_free_memory()
{
    struct mallinfo2 info = mallinfo2();
    uint64_t in_use = uint64_t(info.uordblks) + uint64_t(info.hblkhd) + mapped_bytes();
    const uint64_t address_space = UINT32_MAX;
    return in_use >= address_space ? 0 : uint32_t(address_space - in_use);
}
