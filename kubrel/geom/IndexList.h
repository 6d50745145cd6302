#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

// The vertex indices of one face. Up to kInlineCount live inside the list
// itself, so triangles and quads (nearly every face of a model) cost no
// allocation of their own; longer polygons move to the heap.
class IndexList {
public:
    using value_type = int;
    using iterator = int*;
    using const_iterator = const int*;
    static constexpr int32_t kInlineCount = 4;

    IndexList() noexcept : inline_{} {}
    IndexList(std::initializer_list<int> indices);
    IndexList(const IndexList& other);
    IndexList(IndexList&& other) noexcept;
    IndexList& operator=(const IndexList& other);
    IndexList& operator=(IndexList&& other) noexcept;
    IndexList& operator=(std::initializer_list<int> indices);
    ~IndexList();

    template <typename It>
    void assign(It first, It last)
    {
        clear();
        for (; first != last; ++first)
            push_back(*first);
    }
    void push_back(int index);
    void reserve(size_t count);
    // Keeps the storage.
    void clear() { count_ = 0; }

    size_t size() const { return static_cast<size_t>(count_); }
    bool empty() const { return count_ == 0; }
    int* data() { return on_heap() ? heap_ : inline_; }
    const int* data() const { return on_heap() ? heap_ : inline_; }
    int& operator[](size_t i) { return data()[i]; }
    const int& operator[](size_t i) const { return data()[i]; }
    int& back() { return data()[count_ - 1]; }
    const int& back() const { return data()[count_ - 1]; }
    int* begin() { return data(); }
    int* end() { return data() + count_; }
    const int* begin() const { return data(); }
    const int* end() const { return data() + count_; }

    friend bool operator==(const IndexList& a, const IndexList& b);
    friend bool operator==(const IndexList& a, const std::vector<int>& b);

private:
    bool on_heap() const { return capacity_ > kInlineCount; }
    void grow(int32_t capacity);

    int32_t count_ = 0;
    // kInlineCount while the indices are inline, else the heap block's size.
    int32_t capacity_ = kInlineCount;
    union {
        int inline_[kInlineCount];
        int* heap_;
    };
};

static_assert(sizeof(IndexList) == 24, "a face's indices take no more room than a std::vector");
