// The builds of a fast unit that this CPU runs, for the tests, fuzzers and benchmarks that hold
// every build to the plain reference.
#ifndef XSUB_TESTS_SUPPORT_BUILDS_H_
#define XSUB_TESTS_SUPPORT_BUILDS_H_

#include <cstddef>
#include <vector>

#include "cpu/cpu_features.h"

namespace xsub::test {

template <typename Entry, std::size_t kCount>
std::vector<cpu::Build<Entry>> BuildsThisCpuRuns(const cpu::Build<Entry> (&builds)[kCount]) {
  std::vector<cpu::Build<Entry>> runnable;
  for (const cpu::Build<Entry>& build : builds) {
    if (build.runs()) runnable.push_back(build);
  }
  return runnable;
}

}  // namespace xsub::test

#endif  // XSUB_TESTS_SUPPORT_BUILDS_H_
