#pragma once
// greylab's failures as Python exceptions. Every one is a greylab.Error whose text is the
// line greylab-batch prints after "FILE: " for the same failure, and each also derives from
// the built-in exception that says what kind of failure it is, so that code which knows
// nothing of greylab still catches it where it expects it:
//
//   Error                             the root
//     FileError(Error, OSError)       a file that cannot be opened, read, created or written
//     PictureError(Error, ValueError) a picture that is damaged, unsupported or too large
//     StepError(Error, ValueError)    a step that is misspelt, or refused as the windows
//                                     refuse it
//     OutOfMemoryError(Error, MemoryError)

#include <pybind11/pybind11.h>

#include <exception>
#include <stdexcept>
#include <string>

namespace greylab::python {

enum class FailureKind { File, Picture, Step, Memory };

// A failure on its way to Python: the module's functions throw it, and the translation that
// registerFailures installs raises the exception of its kind with its text.
class ReportedFailure : public std::runtime_error {
  public:
    ReportedFailure(FailureKind kind, const std::string& reason)
        : std::runtime_error(reason), kind_(kind) {}
    FailureKind Kind() const noexcept { return kind_; }

  private:
    FailureKind kind_;
};

// Any failure of reading, writing or running steps, as greylab-batch reports it: a
// platform failure's message by the error box's rule ("Cannot open file x.png."), a step
// syntax error's message as it stands.
ReportedFailure reportedFailure(const std::exception_ptr& failure);

// A refused step, with its sentence as it stands.
ReportedFailure refusedStep(const char* sentence);

// `work` run with the GIL released; whatever it fails with becomes the failure
// greylab-batch would report.
template <typename Work>
auto reporting(Work&& work) {
    const pybind11::gil_scoped_release released;
    try {
        return work();
    } catch (...) {
        throw reportedFailure(std::current_exception());
    }
}

// Defines the exception classes on `module` and the translation of ReportedFailure.
void registerFailures(pybind11::module_& module);

}  // namespace greylab::python
