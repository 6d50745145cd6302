#pragma once

#include "process/heap.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Storage for the mesh's record lists. Blocks of kMappedBlockBytes or more
// are mapped from the system on their own (on 2 MB pages where the system
// allows) and given back as soon as they are freed: the heap keeps freed
// memory, so each step by which a list of millions of records grows would
// otherwise stay resident. Smaller blocks come from the heap.
inline constexpr std::size_t kMappedBlockBytes = std::size_t(2) << 20;

// A block of at least bytes bytes, aligned for any record; throws
// std::bad_alloc when there is no memory.
void* allocate_record_block(std::size_t bytes);
// Frees a block of allocate_record_block, given the same size.
void free_record_block(void* block, std::size_t bytes) noexcept;

// The allocator of Mesh::vertices and Mesh::faces.
template <typename T>
struct RecordAllocator {
    using value_type = T;

    RecordAllocator() = default;
    template <typename U>
    RecordAllocator(const RecordAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count) { return static_cast<T*>(allocate_record_block(count * sizeof(T))); }
    void deallocate(T* block, std::size_t count) noexcept { free_record_block(block, count * sizeof(T)); }

    template <typename U>
    bool operator==(const RecordAllocator<U>&) const noexcept
    {
        return true;
    }
};

// Reserves room for count records in all and faults it in at once, for a
// reader that knows how many records it will add: it takes the pages while
// the system has them at hand, not one fault at a time as the records come.
// A reader that only estimates its count faults in up to its estimate
// (populate) and leaves its margin to be faulted only if it is reached.
template <typename List>
void reserve_and_populate(List& list, std::size_t count, std::size_t populate = SIZE_MAX)
{
    list.reserve(count);
    using T = std::remove_pointer_t<decltype(list.data())>;
    const std::size_t end = populate < list.capacity() ? populate : list.capacity();
    if (list.capacity() * sizeof(T) >= kMappedBlockBytes && end > list.size())
        populate_pages(list.data() + list.size(), (end - list.size()) * sizeof(T));
}

// Room for as many more records as bytes_left bytes of a file hold at
// bytes_each bytes a record, never more than count: a reader makes room by
// what its file states only as far as the file can back it.
template <typename List>
void reserve_for_bytes(List& list, uint64_t count, uint64_t bytes_left, uint64_t bytes_each)
{
    const uint64_t fit = bytes_left / (bytes_each ? bytes_each : 1);
    reserve_and_populate(list, list.size() + std::size_t(count < fit ? count : fit));
}
