// What the compiler can build and what this CPU runs, said in one place: the feature macros,
// the one probe of the CPU, the spellings of target and inline control, and the shape of a
// fast unit's list of builds.
//
// A unit with a fast path builds each version it can (XSUB_HAVE_*), lists them in order from
// the plainest to the fastest as an array of Build, and calls the last one the CPU runs
// (Fastest). Tests, fuzzers and benchmarks walk the same array, so a build added to it is held
// to the others everywhere at once.
#ifndef XSUB_SRC_CPU_CPU_FEATURES_H_
#define XSUB_SRC_CPU_CPU_FEATURES_H_

#include <cstddef>

// 16-byte vectors: part of every x86-64 CPU, and of a 32-bit build only when asked for.
#if defined(__SSE2__) || defined(_M_X64)
#define XSUB_HAVE_SSE2 1
#endif

// GCC and Clang on x86-64 build single functions for instructions beyond the baseline, which
// run only where the probe finds them: AVX2, and LZCNT with BMI1 and BMI2.
#if defined(__GNUC__) && defined(__x86_64__)
#define XSUB_HAVE_AVX2 1
#define XSUB_HAVE_BIT_MANIPULATION 1
#define XSUB_TARGET(features) __attribute__((target(features)))
#endif

// Hot loops stay out of their callers, whose many paths would otherwise take their registers;
// the steps of a loop, and code that must take its caller's target, go into it.
#if defined(__GNUC__) || defined(__clang__)
#define XSUB_ALWAYS_INLINE __attribute__((always_inline)) inline
#define XSUB_NOINLINE __attribute__((noinline))
#else
#define XSUB_ALWAYS_INLINE inline
#define XSUB_NOINLINE
#endif

namespace xsub::cpu {

// True for a build that any CPU the library runs on can run.
constexpr bool Always() noexcept { return true; }

#if defined(XSUB_HAVE_AVX2)
// 32-byte vectors, with the operating system saving their registers.
bool HasAvx2() noexcept;
#endif
#if defined(XSUB_HAVE_BIT_MANIPULATION)
// LZCNT, BMI1 and BMI2.
bool HasBitManipulation() noexcept;
#endif

// One build of a fast unit: its name in test and benchmark reports, what it is (a function, or
// a value that selects one) and whether this CPU runs it.
template <typename Entry>
struct Build {
  const char* name;
  Entry entry;
  bool (*runs)() noexcept;
};

// The last build in the list that this CPU runs; the first always runs.
template <typename Entry, std::size_t kCount>
Entry Fastest(const Build<Entry> (&builds)[kCount]) noexcept {
  for (std::size_t index = kCount - 1; index > 0; --index) {
    if (builds[index].runs()) return builds[index].entry;
  }
  return builds[0].entry;
}

}  // namespace xsub::cpu

#endif  // XSUB_SRC_CPU_CPU_FEATURES_H_
