#pragma once
// Taking the last replace back from the window: the folder tree's menu entry and the main
// window's shortcut, the question before and the report after; and, at start, the word
// about saves that a crash cut off and that were repaired.

#include <QKeySequence>
#include <QMenu>
#include <QString>

#include "app/russian_counts.h"

class QWidget;

namespace skorvane::app {

// Ctrl+Alt+Z: Ctrl+Z and Ctrl+Shift+Z are the text boxes' own undo and redo.
inline QKeySequence UndoShortcut() {
    return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z);
}

// "Отменить последнюю замену (FOLDER, N файлов)", disabled where the journal holds no run.
void AddUndoEntry(QMenu& menu, QWidget* window);
// Asks, takes the newest run back with the progress window of long runs, and reports what
// it restored and what it left. Does nothing where there is nothing to undo.
void UndoLastReplace(QWidget* window);
// Repairs what runs cut off earlier left, and tells the user once.
void RepairCutOffRuns();

}  // namespace skorvane::app
