#include "process/heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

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

void tune_heap()
{
    // The renderer allocates and frees large buffers on every draw: kept in
    // the heap, they are not mapped and unmapped each time.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // Models fill the heap with millions of small blocks (binary STL: three
    // vertices a triangle), and a fault per 4 KB page costs more than reading
    // the model. Growth of the heap is mapped anew without the advice, so the
    // first step reserves 1 GB (address space only, until touched) on 2 MB
    // pages, and the heap never shrinks below it; later steps take 64 MB.
    constexpr std::size_t kFirstStep = std::size_t(1) << 30;
    mallopt(M_TRIM_THRESHOLD, int(2 * kFirstStep - 1));
    mallopt(M_TOP_PAD, int(kFirstStep));
    char* before = static_cast<char*>(sbrk(0));
    void* volatile grow = std::malloc(1 << 20);
    std::free(grow);
    char* after = static_cast<char*>(sbrk(0));
    if (before != reinterpret_cast<char*>(-1) && after > before)
        advise_huge_pages(before, std::size_t(after - before));
    mallopt(M_TOP_PAD, 64 << 20);
}
