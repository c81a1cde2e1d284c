#pragma once
// A step whose precondition does not hold ("Only RBG image is processed!"). Its message is
// the sentence the windows show in their message box, word for word.

#include "platform/graphics/Exceptions.h"

namespace greylab::batch {

class StepRefused : public Exception {
    using Exception::Exception;
};

}  // namespace greylab::batch
