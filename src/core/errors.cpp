/*
 * Turns errors into text: the system's words for an errno, message templates with one argument put
 * in, and the error box's closing period.
 */
#include "core/errors.h"

#include <string.h>

namespace skorvane {
namespace {

// strerror_r comes in two kinds: the GNU one returns the text, the POSIX one fills the buffer.
[[maybe_unused]] const char* TextFrom(const char* text, const char*) {
    return text;
}
[[maybe_unused]] const char* TextFrom(int failed, const char* buffer) {
    return failed == 0 ? buffer : nullptr;
}

}  // namespace

std::string SystemText(int error) {
    char buffer[256] = {};
    // The overload chosen by strerror_r's return type decides whether the text is the returned
    // pointer or the buffer. A missing or empty text falls back to "Error 22" for errno 22.
    const char* text = TextFrom(::strerror_r(error, buffer, sizeof buffer), buffer);
    return text && *text ? text : "Error " + std::to_string(error);
}

std::string Exception::WithSystemText(std::string message, int error) {
    if (error == 0) return message;
    return message + ": " + SystemText(error);
}

std::string FormatMessage(const char* pattern, const std::string& argument) {
    std::string result(pattern);
    const auto at = result.find("%s");
    // Only the first %s is replaced, and a pattern without one comes back unchanged.
    if (at != std::string::npos) result.replace(at, 2, argument);
    return result;
}

std::string ErrorBoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        return message + '.';
    }
    return message;
}

}  // namespace skorvane
