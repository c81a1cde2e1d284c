#include "python/SubmoduleFolder.h"

#include <dlfcn.h>

#include <filesystem>

namespace greylab::python {

namespace {
// Any object of this shared object: the dynamic linker tells which file holds it.
const char kInThisModule = 0;
}  // namespace

std::string submoduleFolder() {
    Dl_info info{};
    if (::dladdr(&kInThisModule, &info) == 0 || info.dli_fname == nullptr) return {};
    const std::filesystem::path module = std::filesystem::absolute(info.dli_fname);
    return (module.parent_path() / "greylab").string();
}

}  // namespace greylab::python
