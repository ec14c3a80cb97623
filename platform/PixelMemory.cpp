// Pixel blocks. A large block comes from the system as fresh pages that are already zero, so
// asking for them zeroed costs nothing there; filling them ourselves would be one more pass over
// every byte of a surface before a decoder writes it (about 5 % of decoding a 12-megapixel JPEG).
// That is the one reason this file uses calloc and free. A kept block has been written, so it is
// zero-filled again before it is handed out as zeroed memory.
//
// In a build with AddressSanitizer a kept block is poisoned, so a use after free still reports.
#include "platform/PixelMemory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define JOV_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define JOV_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define JOV_POISON(p, n) ((void)(p), (void)(n))
#define JOV_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {
struct KeptBlock
{
    uint8_t* block;
    size_t bytes;
};

// Oldest first.
struct PixelCache
{
    std::mutex lock;
    KeptBlock blocks[kPixelCacheBlocks];
    size_t count = 0;
    size_t bytes = 0;
};

PixelCache& Cache() noexcept
{
    // Never destroyed: blocks may be freed by static objects after main returns.
    static PixelCache* cache = new PixelCache();
    return *cache;
}

void DropOldest(PixelCache& cache) noexcept
{
    JOV_UNPOISON(cache.blocks[0].block, cache.blocks[0].bytes);
    std::free(cache.blocks[0].block);
    cache.bytes -= cache.blocks[0].bytes;
    --cache.count;
    std::memmove(cache.blocks, cache.blocks + 1, cache.count * sizeof(KeptBlock));
}

// The most recently kept block of exactly bytes, or null.
uint8_t* TakeKept(size_t bytes) noexcept
{
    if (bytes < kPixelCacheMinBytes)
        return nullptr;
    PixelCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    for (size_t i = cache.count; i-- > 0;) {
        if (cache.blocks[i].bytes != bytes)
            continue;
        uint8_t* block = cache.blocks[i].block;
        cache.bytes -= bytes;
        --cache.count;
        std::memmove(cache.blocks + i, cache.blocks + i + 1, (cache.count - i) * sizeof(KeptBlock));
        JOV_UNPOISON(block, bytes);
        return block;
    }
    return nullptr;
}
} // namespace

void PixelBlockFree::operator()(uint8_t* block) const noexcept
{
    if (block == nullptr)
        return;
    if (bytes < kPixelCacheMinBytes || bytes > kPixelCacheBytes) {
        std::free(block);
        return;
    }
    PixelCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    while (cache.count == kPixelCacheBlocks || cache.bytes + bytes > kPixelCacheBytes)
        DropOldest(cache);
    JOV_POISON(block, bytes);
    cache.blocks[cache.count++] = KeptBlock{block, bytes};
    cache.bytes += bytes;
}

PixelBlock AllocPixels(size_t bytes) noexcept
{
    if (bytes == 0)
        return PixelBlock();
    if (uint8_t* kept = TakeKept(bytes)) {
        std::memset(kept, 0, bytes);
        return PixelBlock(kept, PixelBlockFree{bytes});
    }
    return PixelBlock(static_cast<uint8_t*>(std::calloc(bytes, 1)), PixelBlockFree{bytes});
}

PixelBlock AllocPixelsUnfilled(size_t bytes) noexcept
{
    if (bytes == 0)
        return PixelBlock();
    if (uint8_t* kept = TakeKept(bytes))
        return PixelBlock(kept, PixelBlockFree{bytes});
    return PixelBlock(static_cast<uint8_t*>(std::malloc(bytes)), PixelBlockFree{bytes});
}

void ReleaseCachedPixels() noexcept
{
    PixelCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    while (cache.count > 0)
        DropOldest(cache);
}

size_t CachedPixelBytes() noexcept
{
    PixelCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    return cache.bytes;
}
