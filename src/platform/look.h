#pragma once
// The classic look the windows' pixel layout was made for.

#include "core/files/busy_cursor.h"

class QApplication;

namespace skorvane::vcl {

// The screen cursor, as the application's override cursor.
BusyCursor& Hourglass();

// The built-in "Windows" style, the button-face palette and a font small enough for every
// caption to fit its place at 96 dots per inch.
void ApplyClassicLook(QApplication& app);

}  // namespace skorvane::vcl
