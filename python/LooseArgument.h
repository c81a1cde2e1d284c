#pragma once
// A parameter that takes any object, so that the function itself checks it and says what
// it expected (pybind11's own check would only list the signatures). `Shown` gives the type
// that signatures and help() show for it.

#include <pybind11/pybind11.h>

namespace greylab::python {

template <typename Shown>
struct LooseArgument {
    pybind11::object object;
};

struct ShownAsArray {
    static constexpr auto name = pybind11::detail::const_name("numpy.ndarray[numpy.uint8]");
};
struct ShownAsPath {
    static constexpr auto name =
        pybind11::detail::const_name("str | bytes | os.PathLike[str] | os.PathLike[bytes]");
};
struct ShownAsSource {
    static constexpr auto name = pybind11::detail::const_name(
        "str | bytes | os.PathLike[str] | os.PathLike[bytes] | numpy.ndarray[numpy.uint8]");
};
struct ShownAsSteps {
    static constexpr auto name = pybind11::detail::const_name("str | Sequence[str]");
};
struct ShownAsMask {
    static constexpr auto name = pybind11::detail::const_name("int | str | greylab.Mask");
};
struct ShownAsInteger {
    static constexpr auto name = pybind11::detail::const_name("int");
};
struct ShownAsOptionalInteger {
    static constexpr auto name = pybind11::detail::const_name("int | None");
};
struct ShownAsMemoryLimit {
    static constexpr auto name = pybind11::detail::const_name("int | str | None");
};
struct ShownAsFormat {
    static constexpr auto name = pybind11::detail::const_name("str | None");
};

using ArrayArgument = LooseArgument<ShownAsArray>;

}  // namespace greylab::python

namespace pybind11::detail {

template <typename Shown>
struct type_caster<greylab::python::LooseArgument<Shown>> {
    PYBIND11_TYPE_CASTER(greylab::python::LooseArgument<Shown>, Shown::name);
    bool load(handle source, bool /*convert*/) {
        value.object = reinterpret_borrow<object>(source);
        return true;
    }
    static handle cast(const greylab::python::LooseArgument<Shown>& argument,
                       return_value_policy /*policy*/, handle /*parent*/) {
        return argument.object.inc_ref();
    }
};

}  // namespace pybind11::detail
