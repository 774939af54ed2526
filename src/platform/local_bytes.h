#pragma once
// Texts cross between the windows and the core as bytes in the system's 8-bit encoding.

#include <QString>
#include <string>

namespace skorvane::vcl {

inline std::string ToLocalBytes(const QString& text) {
    return text.toLocal8Bit().toStdString();
}
inline QString FromLocalBytes(const std::string& bytes) {
    return QString::fromLocal8Bit(bytes);
}

}  // namespace skorvane::vcl
