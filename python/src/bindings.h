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

// A Python integer (an int or anything with __index__, not a bool), or a one-line TypeError
// naming the argument and the type it was given; one beyond long long is out of range (Failure).
long long WholeNumber(const pybind11::handle& value, const char* name);

// A Python integer as a C integer of the range given, or Failure naming the argument.
int32_t CheckedInt32(long long value, const char* name);

}  // namespace xsub::python

#endif  // XSUB_PYTHON_BINDINGS_H_
