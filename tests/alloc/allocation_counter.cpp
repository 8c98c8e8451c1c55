/*
 * Replaces the global operator new and delete, and outside AddressSanitizer builds malloc, calloc
 * and realloc too, with versions that bump a counter and forward to the real allocator. The
 * counters are never reset, so a caller takes one reading before the measured work and one after,
 * and subtracts.
 */
#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define EASEL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Nested rather than joined with &&, because a preprocessor without __has_feature could not parse
// the call.
#define EASEL_TEST_ASAN 1
#endif
#endif

namespace {
// Constant-initialised, so allocations made during static initialisation already count correctly.
// Relaxed order is enough, as no other data is published through the counters.
std::atomic<std::uint64_t> newCalls{0};
std::atomic<std::uint64_t> mallocCalls{0};
}  // namespace

easel_test::AllocationCounts easel_test::allocationCounts() {
  AllocationCounts counts;
  counts.news = newCalls.load(std::memory_order_relaxed);
  counts.mallocs = mallocCalls.load(std::memory_order_relaxed);
  return counts;
}

#ifndef EASEL_TEST_ASAN

bool easel_test::countsMalloc() { return true; }

// glibc's own entry points: the replacements below forward to them, and
// operator new uses them directly so that it is not counted twice.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* p, std::size_t size);

// The bounds of this binary's code, from the default linker script.
extern "C" char __executable_start[];
extern "C" char etext[];

namespace {
bool calledFromThisBinary(const void* returnAddress) {
  const char* at = static_cast<const char*>(returnAddress);
  return at >= __executable_start && at < etext;
}
void* rawAllocate(std::size_t size) { return __libc_malloc(size); }
}  // namespace

extern "C" void* malloc(std::size_t size) noexcept {
  // The return address must be taken here: inside a helper it would point back into this binary,
  // and calls from shared libraries would count as well.
  if (calledFromThisBinary(__builtin_return_address(0))) mallocCalls.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) noexcept {
  if (calledFromThisBinary(__builtin_return_address(0))) mallocCalls.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}

// Counts one per call from this binary, whether or not the block grows or moves.
extern "C" void* realloc(void* p, std::size_t size) noexcept {
  if (calledFromThisBinary(__builtin_return_address(0))) mallocCalls.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}

#else

bool easel_test::countsMalloc() { return false; }

namespace {
void* rawAllocate(std::size_t size) { return std::malloc(size); }
}  // namespace

#endif

namespace {
void* countedNew(std::size_t size) {
  newCalls.fetch_add(1, std::memory_order_relaxed);
  // malloc may return null for size 0, which would look like a failure here, so at least one byte
  // is requested.
  if (void* p = rawAllocate(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* countedAlignedNew(std::size_t size, std::align_val_t align) {
  newCalls.fetch_add(1, std::memory_order_relaxed);
  void* p = nullptr;
  // posix_memalign rejects alignments below the size of a pointer: with 8-byte pointers, 4 is
  // raised to 8 and 64 stays.
  const std::size_t alignment = static_cast<std::size_t>(align) < sizeof(void*) ? sizeof(void*)
                                                                                 : static_cast<std::size_t>(align);
  if (posix_memalign(&p, alignment, size == 0 ? 1 : size) != 0) throw std::bad_alloc();
  return p;
}
}  // namespace

void* operator new(std::size_t size) { return countedNew(size); }
void* operator new[](std::size_t size) { return countedNew(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // countedNew reports failure by throwing, which would terminate the program if it left this
  // noexcept function.
  try {
    return countedNew(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return countedNew(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t align) { return countedAlignedNew(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return countedAlignedNew(size, align); }

// One free serves every form, since both the plain and the aligned blocks come from the C
// allocator; size and alignment are not needed.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
