#pragma once
// The text of the error box: the failure's message, with a "." appended when the message is
// not empty and its last character sorts after "." (a letter or a digit, not "." or "!").

#include <exception>
#include <string>

namespace greylab {

inline std::string errorBoxText(std::string message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
    return message;
}

// The message of any failure, before the error box's rule: greylab's own failures carry
// theirs, memory that ran out says "Out of memory" (as the bitmaps' own allocation failure
// does), another standard exception its what(), anything else nothing.
std::string failureMessage(const std::exception_ptr& failure);

}  // namespace greylab
