#include "support/Allocations.h"

#include <cstdlib>
#include <new>

namespace {

long count = 0;
long failAt = -1;  // the count at which the allocation fails; -1: none
bool refused = false;

}  // namespace

namespace lumora::test {

long AllocationCount() { return count; }

void FailAfter(long allowed)
{
    refused = false;
    failAt = count + allowed;
}

void StopFailing() { failAt = -1; }

bool AllocationRefused() { return refused; }

}  // namespace lumora::test

// The replacements allocate with malloc and free with free, which GCC cannot
// see through when it inlines them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    if (count == failAt) {
        failAt = -1;
        refused = true;
        throw std::bad_alloc();
    }
    ++count;
    if (void* block = std::malloc(size != 0 ? size : 1)) return block;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
#pragma GCC diagnostic pop
