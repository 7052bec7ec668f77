// The one exception the module's C++ throws: Python sees it as xsub.Error, a ValueError, with the
// library's message unchanged.
#ifndef XSUB_PYTHON_FAILURE_H_
#define XSUB_PYTHON_FAILURE_H_

#include <stdexcept>
#include <string>

namespace xsub::python {

class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace xsub::python

#endif  // XSUB_PYTHON_FAILURE_H_
