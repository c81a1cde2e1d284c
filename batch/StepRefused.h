#pragma once
// A step whose precondition does not hold. Its message is the sentence the windows show in
// their message box, word for word (session/Refusals.h).

#include "platform/graphics/Exceptions.h"

namespace greylab::batch {

class StepRefused : public Exception {
    using Exception::Exception;
};

}  // namespace greylab::batch
