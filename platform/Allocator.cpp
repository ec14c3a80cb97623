#include "platform/Allocator.h"

#include <malloc.h>

void TuneAllocator() noexcept
{
    // A setting the allocator refuses (a sanitizer's allocator refuses them all) leaves its own.
    mallopt(M_MMAP_THRESHOLD, kHeapBlockBytes);
    mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes);
}
