#pragma once
// The failures the platform raises. Handlers catch none of them; the application
// object shows their message in the error box (EAbort is dropped silently).

#include <string>

#include "pixels/Failure.h"

namespace greylab {

class Exception : public Failure {
    using Failure::Failure;
};

// The silent failure: the application object drops it without a word.
class EAbort : public Exception {
  public:
    EAbort() : Exception("Operation aborted") {}
};

class EInvalidGraphicOperation : public Exception {
    using Exception::Exception;
};

// A picture whose content cannot be decoded ("Bitmap image is not valid", damaged BMPs).
class EInvalidGraphic : public Exception {
    using Exception::Exception;
};

class EReadError : public Exception {  // "Stream read error"
    using Exception::Exception;
};

class EWriteError : public Exception {  // "Stream write error"
    using Exception::Exception;
};

class EFOpenError : public Exception {  // "Cannot open file %s"
    using Exception::Exception;
};

class EFCreateError : public Exception {  // "Cannot create file %s"
    using Exception::Exception;
};

class EOutOfMemory : public Exception {
    using Exception::Exception;
};

}  // namespace greylab
