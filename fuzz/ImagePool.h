#pragma once

// Reuses the 512 KiB memory images of the firmware reader between runs.
//
// Under AddressSanitizer every allocation that large is mapped afresh and
// unmapped when freed, and filling a fresh mapping page by page costs more
// than the whole parse: the firmware targets ran at about 150 inputs a
// second. Keeping a few image-sized blocks (still allocated through the
// sanitizer, so writes past their end are still caught; a use after free of
// an image is not) makes them about thirty times faster. Include this header
// in exactly one file of a target: it replaces operator new and delete.
#include <array>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "image/ImageFile.h"

namespace ktrb::fuzz {

class ImagePool {
public:
    static void* Take()
    {
        for (Slot& slot : Slots()) {
            if (!slot.inUse) {
                if (slot.block == nullptr) slot.block = std::malloc(sizeof(MemoryImage));
                if (slot.block == nullptr) throw std::bad_alloc();
                slot.inUse = true;
                return slot.block;
            }
        }
        void* block = std::malloc(sizeof(MemoryImage));  // more images alive than slots
        if (block == nullptr) throw std::bad_alloc();
        return block;
    }
    static bool Give(void* block)
    {
        for (Slot& slot : Slots()) {
            if (slot.inUse && slot.block == block) {
                slot.inUse = false;
                return true;
            }
        }
        return false;
    }

private:
    struct Slot {
        void* block = nullptr;
        bool inUse = false;
    };
    static std::array<Slot, 4>& Slots()
    {
        static std::array<Slot, 4> pool;
        return pool;
    }
};

}  // namespace ktrb::fuzz

// Every plain form of new and delete goes through malloc and free, so that
// the sanitizer sees matching pairs; the aligned forms stay the sanitizer's own.
namespace ktrb::fuzz {
inline void* Allocate(std::size_t size)
{
    if (size == sizeof(MemoryImage)) return ImagePool::Take();
    return std::malloc(size == 0 ? 1 : size);
}
inline void Release(void* p)
{
    if (p != nullptr && !ImagePool::Give(p)) std::free(p);
}
}  // namespace ktrb::fuzz

void* operator new(std::size_t size)
{
    if (void* p = ktrb::fuzz::Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* p = ktrb::fuzz::Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return ktrb::fuzz::Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return ktrb::fuzz::Allocate(size); }
void operator delete(void* p) noexcept { ktrb::fuzz::Release(p); }
void operator delete[](void* p) noexcept { ktrb::fuzz::Release(p); }
void operator delete(void* p, std::size_t) noexcept { ktrb::fuzz::Release(p); }
void operator delete[](void* p, std::size_t) noexcept { ktrb::fuzz::Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { ktrb::fuzz::Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { ktrb::fuzz::Release(p); }
