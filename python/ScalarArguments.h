#pragma once
// The arguments that are not pictures: paths, whole numbers and format names, checked the
// way Python's own functions check theirs (TypeError for the wrong kind of object,
// ValueError for a value out of range), with messages that name the function, the parameter
// and what it expected.

#include <cstdint>
#include <optional>
#include <string>

#include "formats/PictureFormat.h"
#include "python/LooseArgument.h"

namespace greylab::python {

using PathArgument = LooseArgument<ShownAsPath>;
using IntegerArgument = LooseArgument<ShownAsInteger>;
using OptionalIntegerArgument = LooseArgument<ShownAsOptionalInteger>;
using FormatArgument = LooseArgument<ShownAsFormat>;

// How a message names a parameter: "filter() argument 'mask'".
std::string argumentName(const char* function, const char* parameter);

// The name of an object's type, for messages ("list", "float").
std::string typeName(const pybind11::handle& object);

// Whether `object` is a path: a str, bytes or os.PathLike object.
bool isPath(const pybind11::handle& object);

// The path's bytes as the file system takes them (os.fsencode of os.fspath).
std::string pathArgument(const pybind11::handle& path, const char* function, const char* parameter);

// A whole number (anything with __index__: int, numpy's integers) from `lowest` to
// `highest`.
std::int64_t integerArgument(const pybind11::handle& number, std::int64_t lowest,
                             std::int64_t highest, const char* function, const char* parameter);

// The output format named by `format` (None: nothing, the path's extension decides).
std::optional<formats::PictureFormat> formatArgument(const pybind11::handle& format,
                                                     const char* function);

}  // namespace greylab::python
