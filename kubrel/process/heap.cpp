#include "process/heap.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace {

// Gives advice on the whole pages of `page` bytes inside [begin, begin + size).
void advise_whole_pages(void* begin, std::size_t size, uintptr_t page, int advice)
{
    const uintptr_t first = reinterpret_cast<uintptr_t>(begin);
    const uintptr_t start = (first + page - 1) & ~(page - 1);
    const uintptr_t end = (first + size) & ~(page - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, advice);
}

std::atomic<std::size_t> bytes_mapped{0};

}  // namespace

void advise_huge_pages(void* begin, std::size_t size)
{
    advise_whole_pages(begin, size, uintptr_t(2) << 20, MADV_HUGEPAGE);
}

void populate_pages(void* begin, std::size_t size)
{
#ifdef MADV_POPULATE_WRITE
    advise_whole_pages(begin, size, uintptr_t(sysconf(_SC_PAGESIZE)), MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)size;
#endif
}

void release_pages(void* begin, std::size_t size)
{
    advise_whole_pages(begin, size, uintptr_t(sysconf(_SC_PAGESIZE)), MADV_DONTNEED);
}

void* map_block(std::size_t bytes)
{
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return nullptr;
    advise_huge_pages(block, bytes);
    bytes_mapped += bytes;
    return block;
}

void unmap_block(void* block, std::size_t bytes)
{
    munmap(block, bytes);
    bytes_mapped -= bytes;
}

std::size_t mapped_bytes()
{
    return bytes_mapped;
}

int64_t address_space_left()
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return INT64_MAX;
    long long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return INT64_MAX;
    int read = std::fscanf(statm, "%lld", &pages);
    std::fclose(statm);
    if (read != 1)
        return INT64_MAX;
    return int64_t(limit.rlim_cur) - int64_t(pages) * sysconf(_SC_PAGESIZE);
}

void tune_heap()
{
    // The renderer allocates and frees large buffers on every draw: kept in
    // the heap, they are not mapped and unmapped each time.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // The heap grows in steps of 64 MB, not a page at a time. Every step is
    // the same whatever the address-space limit, so a limit that lets a
    // model load lets it load under any larger one; the mesh's large lists
    // are mapped on their own (map_block).
    mallopt(M_TOP_PAD, 64 << 20);
    // One heap for every thread: the software renderer starts a thread per
    // core, and a heap of its own for each would reserve 64 MB of address
    // space apiece (over 1 GB on 8 cores), which an address-space limit
    // turns into a crash inside the renderer.
    mallopt(M_ARENA_MAX, 1);
}

void release_free_heap()
{
    malloc_trim(0);
}
