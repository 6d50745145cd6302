#include "geom/RecordAllocator.h"

#include "process/heap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include <new>

void* allocate_record_block(std::size_t bytes)
{
    if (bytes < kMappedBlockBytes)
        return ::operator new(bytes);
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    advise_huge_pages(block, bytes);
    return block;
}

void populate_record_memory(void* begin, std::size_t bytes) noexcept
{
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(begin) + bytes) & ~(page - 1);
#ifdef MADV_POPULATE_WRITE
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#endif
}

void free_record_block(void* block, std::size_t bytes) noexcept
{
    if (bytes < kMappedBlockBytes)
        ::operator delete(block);
    else
        munmap(block, bytes);
}
