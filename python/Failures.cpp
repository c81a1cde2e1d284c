#include "python/Failures.h"

#include <array>
#include <new>

#include "platform/graphics/ErrorText.h"
#include "platform/graphics/Exceptions.h"
#include "session/Steps.h"

namespace py = pybind11;

namespace greylab::python {

namespace {

// The classes, made once when the module is imported. The module holds them for the rest
// of the run; these handles are never released, so nothing is left to release after the
// interpreter has gone.
std::array<py::handle, 4> classes;

py::handle& classOf(FailureKind kind) { return classes.at(static_cast<std::size_t>(kind)); }

FailureKind kindOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const EFOpenError&) {
        return FailureKind::File;
    } catch (const EFCreateError&) {
        return FailureKind::File;
    } catch (const EWriteError&) {
        return FailureKind::File;
    } catch (const EOutOfMemory&) {
        return FailureKind::Memory;
    } catch (const std::bad_alloc&) {
        return FailureKind::Memory;
    } catch (...) {
        // The picture's own failures, and "Stream read error", which the BMP codec also
        // raises for a file that ends before its headers do: here that is by far the usual
        // cause, far more than a device that fails a read.
        return FailureKind::Picture;
    }
}

py::handle defineClass(py::module_& module, const char* name, const char* doc, py::tuple bases) {
    const std::string qualified = std::string("greylab.") + name;
    PyObject* made = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, bases.ptr(), nullptr);
    if (made == nullptr) throw py::error_already_set();
    // add_object takes a reference of its own; the one made here is kept for good.
    module.add_object(name, py::handle(made));
    return py::handle(made);
}

}  // namespace

ReportedFailure reportedFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ReportedFailure& reported) {
        return reported;
    } catch (const StepSyntaxError& error) {
        // greylab-batch prints these as they stand, after its own name.
        return {FailureKind::Step, error.Message()};
    } catch (...) {
        return {kindOf(failure), errorBoxText(failureMessage(failure))};
    }
}

ReportedFailure refusedStep(const char* sentence) { return {FailureKind::Step, sentence}; }

void registerFailures(py::module_& module) {
    const py::handle error =
        defineClass(module, "Error",
                    "A failure greylab-batch would report for a file; str() of it is the line "
                    "the tool prints after the file's name.",
                    py::make_tuple(py::handle(PyExc_Exception)));
    classOf(FailureKind::File) =
        defineClass(module, "FileError",
                    "A file that cannot be opened, read, created or written (also an OSError).",
                    py::make_tuple(error, py::handle(PyExc_OSError)));
    classOf(FailureKind::Picture) =
        defineClass(module, "PictureError",
                    "A picture that is damaged, of no format greylab reads, or too large "
                    "(also a ValueError).",
                    py::make_tuple(error, py::handle(PyExc_ValueError)));
    classOf(FailureKind::Step) =
        defineClass(module, "StepError",
                    "A step that is misspelt, or that the windows would refuse with the "
                    "sentence given (also a ValueError).",
                    py::make_tuple(error, py::handle(PyExc_ValueError)));
    classOf(FailureKind::Memory) =
        defineClass(module, "OutOfMemoryError",
                    "A picture that needs more memory than there is (also a MemoryError).",
                    py::make_tuple(error, py::handle(PyExc_MemoryError)));

    // pybind11's translators take the failure by value.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    py::register_local_exception_translator([](std::exception_ptr failure) {
        try {
            if (failure) std::rethrow_exception(failure);
        } catch (const ReportedFailure& reported) {
            PyErr_SetString(classOf(reported.Kind()).ptr(), reported.what());
        }
    });
}

}  // namespace greylab::python
