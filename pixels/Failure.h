#pragma once
// The root of greylab's own failures. Everything the program throws on purpose derives
// from it and carries a message written for the user, so that code that must report any
// failure (greylab-batch's file loop, the application object) catches this one class.
// Refusals are not failures: a step that may not run returns its refusal as a value.

#include <exception>
#include <string>
#include <utility>

namespace greylab {

class Failure : public std::exception {
  public:
    explicit Failure(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }

  private:
    std::string message_;
};

}  // namespace greylab
