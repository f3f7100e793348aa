// SPDX-License-Identifier: GPL-3.0-or-later
// A growable array of trivially copyable values that grows through realloc: the C library moves
// a large block by remapping its pages, so growing neither copies it nor touches it twice.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

namespace torvix {

template <typename T> class ReallocBuffer {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    ReallocBuffer() = default;
    ReallocBuffer(const ReallocBuffer& other) { *this = other; }
    ReallocBuffer(ReallocBuffer&& other) noexcept { Swap(other); }
    ReallocBuffer& operator=(const ReallocBuffer& other) {
        if (this != &other) {
            clear();
            Append(other.data_, other.size_);
        }
        return *this;
    }
    ReallocBuffer& operator=(ReallocBuffer&& other) noexcept {
        Swap(other);
        return *this;
    }
    ~ReallocBuffer() { std::free(data_); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return capacity_; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

    void clear() { size_ = 0; } // keeps the storage for the next load
    void Shrink(std::size_t size) { size_ = size < size_ ? size : size_; }

    // Makes room for `count` more values past the end and returns where they go; the caller
    // writes them and then calls Commit. Up to `slack` values beyond them may be written too.
    T* Reserve(std::size_t count, std::size_t slack = 0) {
        const std::size_t need = size_ + count + slack;
        if (need > capacity_) {
            Grow(need);
        }
        return data_ + size_;
    }
    void Commit(std::size_t count) { size_ += count; }

    // Makes the storage `capacity` values exactly (never less than the size): for a buffer whose
    // final size is known, which the doubling of Reserve could leave nearly twice as large.
    void ReserveExactly(std::size_t capacity) {
        capacity = capacity < size_ ? size_ : capacity;
        if (capacity == capacity_ || capacity == 0) {
            return;
        }
        void* moved = std::realloc(data_, capacity * sizeof(T));
        if (moved == nullptr) {
            throw std::bad_alloc();
        }
        data_ = static_cast<T*>(moved);
        capacity_ = capacity;
    }

    void push_back(const T& value) {
        *Reserve(1) = value;
        ++size_;
    }
    void Append(const T* values, std::size_t count) {
        T* out = Reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = values[i];
        }
        size_ += count;
    }

private:
    void Grow(std::size_t need) {
        std::size_t capacity = capacity_ < 64 ? 64 : capacity_ * 2;
        while (capacity < need) {
            capacity *= 2;
        }
        void* grown = std::realloc(data_, capacity * sizeof(T));
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        data_ = static_cast<T*>(grown);
        capacity_ = capacity;
    }
    void Swap(ReallocBuffer& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace torvix
