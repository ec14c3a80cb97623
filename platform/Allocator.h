// The C library's allocator set for a program that makes and drops many blocks of a frame's
// size: by default, each block above 128 KiB is mapped from the system on its own and unmapped
// when freed, so every frame, canvas copy and scratch row of an import faults its pages in anew
// (a third of the page faults of a small animation's import, and 4 to 9 ms of its time).
#pragma once

// Blocks below kHeapBlockBytes come from the heap, where a freed one is reused, and the heap
// keeps up to kKeptFreeBytes free at its top before giving memory back. Larger blocks (a big
// picture's canvas) are still mapped on their own and go back to the system when freed, so the
// peak of a large import stays as it was. Called once, first thing in main.
constexpr int kHeapBlockBytes = 4 << 20;
constexpr int kKeptFreeBytes = 8 << 20;
void TuneAllocator() noexcept;
