#pragma once
// The text of the error box: the failure's message, with a "." appended when the message is
// not empty and its last character sorts after "." (a letter or a digit, not "." or "!").

#include <string>

namespace greylab {

inline std::string errorBoxText(std::string message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
    return message;
}

}  // namespace greylab
