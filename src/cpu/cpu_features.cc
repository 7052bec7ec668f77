#include "cpu/cpu_features.h"

#if defined(XSUB_HAVE_BIT_MANIPULATION)
#include <cpuid.h>
#endif

namespace xsub::cpu {

#if defined(XSUB_HAVE_AVX2) && defined(XSUB_HAVE_BIT_MANIPULATION)
namespace {

struct Features {
  bool avx2;
  bool bitManipulation;
};

Features ProbeFeatures() {
  // The library's own initialisers ask too, which may run before the one that fills in the CPU
  // model; the explicit call is cheap and makes the order not matter.
  __builtin_cpu_init();
  Features features{__builtin_cpu_supports("avx2") != 0, false};
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return features;
  const bool bmi = (ebx >> 3 & 1) != 0, bmi2 = (ebx >> 8 & 1) != 0;
  if (__get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) == 0) return features;
  const bool lzcnt = (ecx >> 5 & 1) != 0;
  features.bitManipulation = bmi && bmi2 && lzcnt;
  return features;
}

// Probed once, on first use, by whichever thread comes first.
const Features& Probed() {
  static const Features features = ProbeFeatures();
  return features;
}

}  // namespace

bool HasAvx2() noexcept { return Probed().avx2; }
bool HasBitManipulation() noexcept { return Probed().bitManipulation; }
#endif

}  // namespace xsub::cpu
