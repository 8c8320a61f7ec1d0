#pragma once
// The gizmo library's growable array of plain elements. It keeps its
// capacity when cleared, so a steady scene allocates nothing after its first
// frames; storage comes from a replaceable aligned allocator.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace Prism {

// The process heap by default; a host or a test may install its own pair.
struct GizmoAllocator {
    void *(*allocate)(size_t bytes);
    void (*release)(void* block);
};
void setGizmoAllocator(const GizmoAllocator& allocator);
const GizmoAllocator& gizmoAllocator();

// `bytes` aligned to `alignment`, the raw block's address kept in the 8
// bytes before it. Never returns null: a failed allocation ends the process
// with a message naming the size, rather than writing through null.
void* gizmoAlignedAlloc(size_t bytes, size_t alignment);
void gizmoAlignedFree(void* block);

template <class T> struct GizmoArray {
    static_assert(std::is_trivially_copyable_v<T>);
    T* data = nullptr;
    uint32_t size = 0;
    uint32_t capacity = 0;

    GizmoArray() = default;
    GizmoArray(const GizmoArray &) = delete;
    GizmoArray& operator=(const GizmoArray &) = delete;
    ~GizmoArray() { gizmoAlignedFree(data); }

    static constexpr size_t alignment() { return alignof(T) >= 8 ? 8 : alignof(T); }

    void reserve(uint32_t n) {
        if (n < 8) n = 8;
        if (n <= capacity) return;
        T* grown = static_cast<T *>(gizmoAlignedAlloc(sizeof(T) * n, alignment()));
        if (size) std::memcpy(static_cast<void *>(grown), data, sizeof(T) * size);
        gizmoAlignedFree(data);
        data = grown;
        capacity = n;
    }
    void resize(uint32_t n) {
        reserve(n);
        size = n;
    }
    void resize(uint32_t n, const T& fill) {
        reserve(n);
        for (uint32_t i = size; i < n; ++i) data[i] = fill;
        size = n;
    }
    T& push_back(const T& v) {
        if (size == capacity) {
            const T copy = v; // v may live in this array
            reserve(capacity + capacity / 2);
            return data[size++] = copy;
        }
        return data[size++] = v;
    }
    void append(const T* first, uint32_t count) {
        if (size + count > capacity) reserve(size + count);
        if (count) std::memcpy(static_cast<void *>(data + size), first, sizeof(T) * count);
        size += count;
    }
    void append(const GizmoArray& other) { append(other.data, other.size); }
    void pop_back() { --size; }
    void clear() { size = 0; }
    bool empty() const { return size == 0; }
    void swap(GizmoArray& other) {
        std::swap(data, other.data);
        std::swap(size, other.size);
        std::swap(capacity, other.capacity);
    }
    T& operator[](uint32_t i) { return data[i]; }
    const T& operator[](uint32_t i) const { return data[i]; }
    T& front() { return data[0]; }
    T& back() { return data[size - 1]; }
    const T& back() const { return data[size - 1]; }
    T* begin() { return data; }
    T* end() { return data + size; }
    const T* begin() const { return data; }
    const T* end() const { return data + size; }
};

} // namespace Prism
