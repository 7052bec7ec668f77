// Each part of the module adds its functions and classes to it.
#ifndef XSUB_PYTHON_BINDINGS_H_
#define XSUB_PYTHON_BINDINGS_H_

#include <pybind11/pybind11.h>

#include <cstdint>

namespace xsub::python {

void AddEncode(pybind11::module_& module);
void AddPacket(pybind11::module_& module);
void AddReduce(pybind11::module_& module);
void AddTrack(pybind11::module_& module);

// A Python integer as a C integer of the range given, or Failure naming the argument.
int32_t CheckedInt32(long long value, const char* name);

}  // namespace xsub::python

#endif  // XSUB_PYTHON_BINDINGS_H_
