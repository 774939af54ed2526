#pragma once
// Text for the batch driver's terminal.

#include <string>

namespace skorvane::batch {

// What goes to a terminal: control bytes of file names written as escapes, as ls does, so
// that a name cannot move the cursor or hide the rest of the line. Unchanged where stderr
// is no terminal.
std::string ForTerminal(const std::string& text);

}  // namespace skorvane::batch
