/*
 * Routes every global new and delete through malloc and free. g_largest is raised to the largest
 * size requested, and g_live holds the usable bytes of blocks still held. ResetAllocationWatch
 * clears only the largest.
 */
#include "alloc_watch.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> g_largest{0};
std::atomic<size_t> g_live{0};

void* Allocate(size_t n) {
  size_t seen = g_largest.load(std::memory_order_relaxed);
  // On failure compare_exchange_weak reloads seen, so the loop ends once the stored value is at
  // least n.
  while (n > seen && !g_largest.compare_exchange_weak(seen, n)) {
  }
  // A zero-byte request still gets a distinct, non-null block.
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  g_live += malloc_usable_size(p);
  return p;
}

void Free(void* p) {
  if (!p) return;
  g_live -= malloc_usable_size(p);
  std::free(p);
}

}  // namespace

namespace tenseki::test {
void ResetAllocationWatch() { g_largest = 0; }
size_t LargestAllocation() { return g_largest; }
size_t LiveHeapBytes() { return g_live; }
}  // namespace tenseki::test

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
// The nothrow forms turn bad_alloc into nullptr.
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, size_t) noexcept { Free(p); }
void operator delete[](void* p, size_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }
