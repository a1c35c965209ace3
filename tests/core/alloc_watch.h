// Watches the heap of the test executable it is linked into (it replaces the
// global operator new/delete): the largest single request and the live bytes.
#pragma once

#include <cstddef>

namespace tenseki::test {

// Starts a new watch: the largest request seen so far goes back to 0.
void ResetAllocationWatch();
// Largest single allocation requested since the last reset, in bytes.
size_t LargestAllocation();
// Bytes currently allocated through operator new.
size_t LiveHeapBytes();

}  // namespace tenseki::test
