#include "core/errors.h"

namespace skorvane {

std::string FormatMessage(const char* pattern, const std::string& argument) {
    std::string result(pattern);
    const auto at = result.find("%s");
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
