#pragma once
// The arguments that are not pictures: paths, whole numbers and format names, checked the
// way Python's own functions check theirs (TypeError for the wrong kind of object,
// ValueError for a value out of range), with messages that name the function, the parameter
// and what it expected.

#include <cstddef>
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
using MemoryLimitArgument = LooseArgument<ShownAsMemoryLimit>;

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

// The output format of a file written to `path`: the one `format` names, or for None the
// one the path's extension names (greylab-batch's rules for --format and -o).
formats::PictureFormat outputFormatArgument(const pybind11::handle& format, const std::string& path,
                                            const char* function);

// The memory one file's decoding library may take besides the picture: None for the
// default (formats::kDefaultMemoryLimit), a whole number of bytes of at least 1, or a str
// as greylab-batch's --memory-limit takes it ("512M", "2G").
std::size_t memoryLimitArgument(const pybind11::handle& limit, const char* function);

// The quality from 1 to 100, or for None kQualityNotChosen (greylab-batch without
// --quality: JPEG's default, lossless WebP and AVIF).
int qualityArgument(const pybind11::handle& quality, const char* function);

}  // namespace greylab::python
