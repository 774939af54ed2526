#pragma once
// Text for the batch driver's terminal.

#include <string>
#include <string_view>

namespace skorvane::batch {

// What goes to a terminal: control bytes of file names written as escapes, as ls does, so
// that a name cannot move the cursor or hide the rest of the line. Unchanged where stderr
// is no terminal.
std::string ForTerminal(const std::string& text);

// A file's text as a terminal shows it safely, whatever the terminal: printable UTF-8 and
// tabs as they are; control bytes, C1 controls, the marks that reorder text (bidi
// embeddings, overrides and isolates) and bytes that are no part of valid UTF-8 as escapes
// ("\r", "\x1b", "\u202e"). A backslash stays as it is: the text is shown, not quoted.
std::string VisibleText(std::string_view text);

}  // namespace skorvane::batch
