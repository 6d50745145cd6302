#include "process/heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

void advise_huge_pages(void* begin, std::size_t size)
{
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    const uintptr_t first = reinterpret_cast<uintptr_t>(begin);
    const uintptr_t start = (first + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (first + size) & ~(kHuge - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

void tune_heap()
{
    // The renderer allocates and frees large buffers on every draw: kept in
    // the heap, they are not mapped and unmapped each time.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    // Models and the renderer fill the heap with many small blocks, and a
    // fault per 4 KB page costs more than reading the model: the heap grows
    // in 64 MB steps, and the first step is set on 2 MB pages.
    mallopt(M_TOP_PAD, 64 << 20);
    char* before = static_cast<char*>(sbrk(0));
    void* volatile grow = std::malloc(1 << 20);
    std::free(grow);
    char* after = static_cast<char*>(sbrk(0));
    if (before != reinterpret_cast<char*>(-1) && after > before)
        advise_huge_pages(before, std::size_t(after - before));
}
