#include "geom/RecordAllocator.h"

#include <sys/mman.h>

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

void free_record_block(void* block, std::size_t bytes) noexcept
{
    if (bytes < kMappedBlockBytes)
        ::operator delete(block);
    else
        munmap(block, bytes);
}
