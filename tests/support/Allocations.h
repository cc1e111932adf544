// The heap allocations of a test program, counted, and made to fail on
// request: Allocations.cpp replaces the global operator new of the program
// it is built into. Plain new throws std::bad_alloc when told to fail, as it
// does when memory runs out.
#pragma once

namespace lumora::test {

// Allocations since the program started.
long AllocationCount();

// The allocation after the next `allowed` ones throws std::bad_alloc (the
// others go on as before); FailAfter(0) fails the next. StopFailing forgets
// a failure that has not come yet.
void FailAfter(long allowed);
void StopFailing();
// Whether the allocation asked to fail since the last FailAfter has failed.
bool AllocationRefused();

}  // namespace lumora::test
