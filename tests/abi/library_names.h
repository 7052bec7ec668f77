// The names a host finds in the built library, and where that library is.
#ifndef XSUB_TESTS_ABI_LIBRARY_NAMES_H_
#define XSUB_TESTS_ABI_LIBRARY_NAMES_H_

#include <set>
#include <string>

namespace xsub::test {

inline const std::set<std::string> kExportedNames = {
    "xsub_encode", "xsub_encode2", "freemem", "GetSubBitmap", "BitCopy", "BitsUsed", "ScanFrame",
};

// Declared in the header but not built yet, so not exported yet.
inline const std::set<std::string> kNotYetBuilt = {};

inline std::set<std::string> BuiltNames() {
  std::set<std::string> names;
  for (const std::string& name : kExportedNames) {
    if (kNotYetBuilt.count(name) == 0) names.insert(name);
  }
  return names;
}

inline const char* const kLibraryPath = XSUB_LIBRARY_PATH;

}  // namespace xsub::test

#endif  // XSUB_TESTS_ABI_LIBRARY_NAMES_H_
