#include "support/heap_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long long> g_asked{0};

} // namespace

long long HeapCounter::BytesAsked() { return g_asked.load(); }

// Not inlined: the compiler would take the free below for a mismatch.
__attribute__((noinline)) void* operator new(std::size_t size)
{
    g_asked += static_cast<long long>(size);
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* block) noexcept { std::free(block); }
__attribute__((noinline)) void operator delete(void* block, std::size_t) noexcept { std::free(block); }
