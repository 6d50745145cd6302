/*
 * Keeps up to four ints inside the object and longer lists in a heap block. capacity_ alone tells
 * which union member is valid, so heap_ and capacity_ must change together. The constructors first
 * make an empty inline list and then assign to it; growth from push_back and reserve ends in grow.
 */
#include "geom/IndexList.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

IndexList::IndexList(std::initializer_list<int> indices) : IndexList()
{
    assign(indices.begin(), indices.end());
}

IndexList::IndexList(const IndexList& other) : IndexList()
{
    *this = other;
}

IndexList::IndexList(IndexList&& other) noexcept : IndexList()
{
    *this = std::move(other);
}

IndexList& IndexList::operator=(const IndexList& other)
{
    if (this != &other) {
        // Emptying first keeps reserve from copying entries that are about to be replaced. The
        // list keeps its own capacity, so three indices from a heap list can land inline.
        clear();
        reserve(other.size());
        std::copy(other.begin(), other.end(), data());
        count_ = other.count_;
    }
    return *this;
}

IndexList& IndexList::operator=(IndexList&& other) noexcept
{
    if (this == &other)
        return *this;
    if (on_heap())
        delete[] heap_;
    count_ = other.count_;
    capacity_ = other.capacity_;
    if (other.on_heap())
        heap_ = other.heap_;
    else
        std::memcpy(inline_, other.inline_, sizeof inline_);
    // Resetting the capacity marks the source as inline, so its destructor does not free the block
    // that now belongs to this list.
    other.count_ = 0;
    other.capacity_ = kInlineCount;
    return *this;
}

IndexList& IndexList::operator=(std::initializer_list<int> indices)
{
    assign(indices.begin(), indices.end());
    return *this;
}

IndexList::~IndexList()
{
    if (on_heap())
        delete[] heap_;
}

void IndexList::push_back(int index)
{
    if (count_ == capacity_) {
        // The count is an int32_t: a list that would pass it fails as an
        // allocation would.
        if (capacity_ > std::numeric_limits<int32_t>::max() / 2)
            throw std::bad_alloc();
        grow(2 * capacity_);
    }
    data()[count_++] = index;
}

void IndexList::reserve(size_t count)
{
    if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw std::bad_alloc();
    if (static_cast<int32_t>(count) > capacity_)
        grow(static_cast<int32_t>(count));
}

// The order matters: heap_ shares memory with inline_, so the entries are copied out before it is
// written, and on_heap must still see the old capacity. Allocating first leaves the list unchanged
// when new throws.
void IndexList::grow(int32_t capacity)
{
    int* block = new int[static_cast<size_t>(capacity)];
    std::copy(begin(), end(), block);
    if (on_heap())
        delete[] heap_;
    heap_ = block;
    capacity_ = capacity;
}

bool operator==(const IndexList& a, const IndexList& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

bool operator==(const IndexList& a, const std::vector<int>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}
