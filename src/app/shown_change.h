#pragma once
// One change as the preview draws it: the line as it is and the line as it would be, each
// cut to a width so that the change stays in sight, and where the change stands in each.

#include <QString>

#include "core/replace/file_changes.h"

namespace skorvane::app {

struct ShownLine {
    QString text;
    qsizetype changeFrom = 0, changeTo = 0;  // the changed part: text[changeFrom, changeTo)
};

struct ShownChange {
    ShownLine before, after;
};

// The change's lines in at most `columns` characters each (at least 12): the text before
// the change from a little before it ("…" where it is cut), the bytes taken or put (cut in
// their middle where they are longer than the room), and the text after it to the room's
// end ("…" where it goes on). A break inside is shown as a mark, CR LF as "\r\n" and a lone
// CR as "\r" (the fixed fonts at hand have no glyphs for the control pictures); a tab as
// four spaces. A mark is never cut, nor a character.
ShownChange ShowChange(const ChangeView& view, int columns);

}  // namespace skorvane::app
