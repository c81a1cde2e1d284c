/*
 * Turns loosely typed Python arguments into C++ values and words the errors for those that do not
 * fit. The functions share a pattern: None, where allowed, selects a default, a wrong type raises
 * TypeError, and a wrong value raises ValueError, with argumentName and typeName supplying the
 * wording. Memory limits given as numbers and qualities go through integerArgument for their range
 * check. These functions work on Python objects, so the caller has to hold the GIL.
 */
#include "python/ScalarArguments.h"

#include <limits>
#include <optional>

#include "formats/DecodeOptions.h"
#include "formats/MemoryLimit.h"
#include "formats/OutputFormats.h"
#include "formats/PictureEncoder.h"

namespace py = pybind11;

namespace greylab::python {

std::string argumentName(const char* function, const char* parameter) {
    return std::string(function) + "() argument '" + parameter + "'";
}

std::string typeName(const py::handle& object) {
    return py::str(py::type::handle_of(object).attr("__name__"));
}

bool isPath(const py::handle& object) {
    return py::isinstance<py::str>(object) || py::isinstance<py::bytes>(object) ||
           py::hasattr(object, "__fspath__");
}

std::string pathArgument(const py::handle& path, const char* function, const char* parameter) {
    if (!isPath(path))
        throw py::type_error(argumentName(function, parameter) +
                             " must be a path (str or os.PathLike), not " + typeName(path));
    const py::module_ os = py::module_::import("os");
    // os.fsencode calls __fspath__ where needed, leaves bytes as they are and encodes a str as
    // Python's own file functions do, so names that are not valid UTF-8 survive.
    const auto bytes = py::reinterpret_borrow<py::bytes>(os.attr("fsencode")(path));
    std::string name = bytes;
    // A C string ends at the first null, so "a.png\0.txt" would open a.png.
    if (name.find('\0') != std::string::npos)
        throw py::value_error(argumentName(function, parameter) + " holds a null byte");
    return name;
}

std::int64_t integerArgument(const py::handle& number, std::int64_t lowest, std::int64_t highest,
                             const char* function, const char* parameter) {
    const std::string expected =
        "a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest);
    // bool is a subclass of int and has __index__, so it needs its own test; otherwise True would
    // pass as 1.
    if (py::isinstance<py::bool_>(number) || !py::hasattr(number, "__index__"))
        throw py::type_error(argumentName(function, parameter) + " must be " + expected + ", not " +
                             typeName(number));
    const py::object whole = py::reinterpret_steal<py::object>(PyNumber_Index(number.ptr()));
    // An object's own __index__ may raise, and that exception is passed on unchanged.
    if (!whole) throw py::error_already_set();
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(whole.ptr(), &overflow);
    // -1 is both a valid result and the sign of an error, so only a pending Python exception tells
    // them apart.
    if (overflow == 0 && value == -1 && PyErr_Occurred() != nullptr) throw py::error_already_set();
    // For 2**70 the call sets `overflow` and returns -1, which may lie within the range, so the
    // flag has to be tested as well. The message prints the Python integer and so shows it in
    // full.
    if (overflow != 0 || value < lowest || value > highest)
        throw py::value_error(argumentName(function, parameter) + " must be " + expected +
                              ", not " + std::string(py::str(whole)));
    return value;
}

formats::PictureFormat outputFormatArgument(const py::handle& format, const std::string& path,
                                            const char* function) {
    if (format.is_none()) return formats::formatForOutputName(path);
    const std::string names = formats::formatNamesForMessages();
    if (!py::isinstance<py::str>(format))
        throw py::type_error(argumentName(function, "format") + " must be None or one of " + names +
                             ", not " + typeName(format));
    const std::string name = py::str(format);
    if (const auto chosen = formats::formatNamed(name)) return chosen->format;
    throw py::value_error(argumentName(function, "format") + ": unknown format '" + name +
                          "' (expected " + names + ")");
}

std::size_t memoryLimitArgument(const py::handle& limit, const char* function) {
    if (limit.is_none()) return formats::kDefaultMemoryLimit;
    if (py::isinstance<py::str>(limit)) {
        const std::string text = py::str(limit);
        if (const std::optional<std::size_t> bytes = formats::parseMemoryLimit(text)) return *bytes;
        throw py::value_error(argumentName(function, "memory_limit") +
                              " must be a number of bytes of at least 1, with K, M or G after it "
                              "for kibibytes, mebibytes or gibibytes, not '" +
                              text + "'");
    }
    if (py::isinstance<py::bool_>(limit) || !py::hasattr(limit, "__index__"))
        throw py::type_error(argumentName(function, "memory_limit") +
                             " must be None, a whole number of bytes or a str such as '512M', "
                             "not " +
                             typeName(limit));
    // The lower bound of 1 keeps negative numbers from turning into huge sizes in the cast.
    return static_cast<std::size_t>(integerArgument(
        limit, 1, std::numeric_limits<std::int64_t>::max(), function, "memory_limit"));
}

int qualityArgument(const py::handle& quality, const char* function) {
    // A marker and not a number, because None differs from each explicit quality: it means 92 for
    // JPEG but lossless for WebP and AVIF.
    if (quality.is_none()) return formats::kQualityNotChosen;
    return static_cast<int>(integerArgument(quality, 1, 100, function, "quality"));
}

}  // namespace greylab::python
