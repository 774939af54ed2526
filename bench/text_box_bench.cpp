// How long a text box takes to show a large paste and to take a key typed into a large text,
// each measured from the key press to the box painted: bench_text_box [MEGABYTES] (10 by
// default). Works offscreen (QT_QPA_PLATFORM=offscreen) and on a display.

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/application.h"
#include "platform/controls.h"

namespace {

using skorvane::vcl::TMemo;

// Sends the press and then the release straight to the box. sendEvent delivers each one
// synchronously, so the key's handling has finished when this returns, with no turn of the event
// loop needed.
void Press(TMemo& box, int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&box, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&box, &release);
}

// Milliseconds from the key press to the box painted.
double TimedPress(TMemo& box, int key, Qt::KeyboardModifiers modifiers = {},
                  const QString& text = {}) {
    // The time covers the key's handling plus a forced synchronous repaint of the viewport.
    // Dividing nanoseconds by 1e6 keeps the fractions, for example 2,500,000 ns gives 2.5 ms.
    QElapsedTimer clock;
    clock.start();
    Press(box, key, modifiers, text);
    box.viewport()->repaint();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// Takes the vector by value, so sorting does not reorder the caller's samples. With 5 samples the
// result is index 2, the third smallest. The vector must not be empty; every caller passes five.
double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void Case(TMemo& box, const char* name, const QString& text) {
    box.clear();
    QApplication::clipboard()->setText(text);
    const double paste = TimedPress(box, Qt::Key_V, Qt::ControlModifier);
    std::vector<double> typed, erased;
    // Each typed letter is erased by the next Backspace, so every sample runs on a text of the
    // same length.
    for (int i = 0; i < 5; ++i) {
        typed.push_back(TimedPress(box, Qt::Key_X, {}, QStringLiteral("x")));
        erased.push_back(TimedPress(box, Qt::Key_Backspace));
    }
    const double home = TimedPress(box, Qt::Key_Home, Qt::ControlModifier);
    std::vector<double> typedAtStart;
    // These five letters are not erased. The text keeps them until the next Case clears the box.
    for (int i = 0; i < 5; ++i) {
        typedAtStart.push_back(TimedPress(box, Qt::Key_X, {}, QStringLiteral("x")));
    }
    std::printf(
        "%-28s paste %8.1f ms | at its end: a key %7.2f ms, Backspace %7.2f ms | "
        "Ctrl+Home %7.2f ms | a key at its start %7.2f ms\n",
        name, paste, Median(typed), Median(erased), home, Median(typedAtStart));
}

}  // namespace

int main(int argc, char** argv) {
    skorvane::vcl::TApplication application(argc, argv);
    // A non-numeric argument makes strtol return 0, so both texts stay empty. Sizes count QString
    // characters (UTF-16 units), not bytes: 10 gives 10,000,000.
    const qsizetype megabytes = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10;
    const qsizetype size = megabytes * 1'000'000;
    // The box is shown, focused and given a pass of the event loop before any timing, so the first
    // timed key reaches a visible, focused box.
    TMemo box(nullptr, {0, 0, 449, 80});
    box.show();
    box.setFocus();
    QApplication::processEvents();

    // The word is 14 characters long. For 10 MB the loop appends it 714,286 times, which gives
    // 10,000,004 characters.
    const QString word = QStringLiteral("Привет, world ");
    QString oneLine;
    while (oneLine.size() < size) oneLine += word;
    QString manyLines;
    while (manyLines.size() < size) manyLines += QString(word).repeated(7) + QLatin1Char('\n');
    // A QByteArray is used so that constData gives the char* that printf needs. Each temporary
    // lives until its Case call returns.
    const QByteArray label = QByteArray::number(megabytes) + " MB";
    Case(box, (label + " in one line").constData(), oneLine);
    Case(box, (label + " in lines of 99").constData(), manyLines);
    return 0;
}
