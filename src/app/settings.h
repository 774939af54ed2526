#pragma once
// Where the user's choices are kept between starts.

#include <QSettings>

namespace skorvane::app {

inline QSettings ProgramSettings() {
    return QSettings(QStringLiteral("Skorvane"), QStringLiteral("mulzo"));
}

}  // namespace skorvane::app
