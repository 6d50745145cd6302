/*
 * Chooses between heap and mapped storage by size alone; freeing repeats the choice from the size
 * passed in, as nothing records a block's origin.
 */
#include "geom/RecordAllocator.h"

#include <new>

void* allocate_record_block(std::size_t bytes)
{
    if (bytes < kMappedBlockBytes)
        return ::operator new(bytes);
    void* block = map_block(bytes);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void free_record_block(void* block, std::size_t bytes) noexcept
{
    if (bytes < kMappedBlockBytes)
        ::operator delete(block);
    else
        unmap_block(block, bytes);
}
