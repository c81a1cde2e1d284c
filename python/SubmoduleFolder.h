#pragma once
// Where the module's pure-Python submodules (greylab.dask) live: the folder "greylab"
// beside the extension's own file, wherever it was installed or built. The module is a
// single shared object, so it names that folder as its __path__ to be their package.

#include <string>

namespace greylab::python {

// The folder's path, or empty when the extension's own file cannot be found.
std::string submoduleFolder();

}  // namespace greylab::python
