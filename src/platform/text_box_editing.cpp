/*
 * Editing logic for a multi-line text box over lines_: a cursor and an anchor, grapheme and word
 * movement, and an undo history. Edits go through Change, which records a Step in done_, possibly
 * merging it into the last one, clears undone_ and applies it with Replace. Replace is where the
 * text changes and where beforeChange is called; Undo and Redo replay steps through it without
 * recording. merging_ lets consecutive typing or erasing at one place form one undo step, and any
 * cursor move, undo, redo or text reset ends that run. revision_ grows with every applied edit.
 */
#include "platform/text_box_editing.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace skorvane::vcl {

// Turns "\r\n", a lone "\r", U+2028 and U+2029 into "\n": "a\r\nb\rc" becomes "a\nb\nc". Text with
// none of them is returned as it is.
QString WithPlainBreaks(QStringView text) {
    const auto isBreak = [](QChar c) {
        return c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    };
    if (std::none_of(text.begin(), text.end(), isBreak)) return text.toString();
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The "\r" of a "\r\n" pair is dropped and its "\n" kept, so the pair gives one break.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
        plain += isBreak(text[i]) ? QChar(u'\n') : text[i];
    }
    return plain;
}

namespace {

// A run of characters of one class is a word, a run of blanks, or a run of other signs.
enum class CharClass { kBlank, kWord, kOther };

// Sets units to 2 only for a whole surrogate pair, so the callers step over the pair at once; a
// lone surrogate is classed on its own unit.
CharClass ClassAt(const QString& line, qsizetype at, qsizetype* units) {
    char32_t code = line[at].unicode();
    *units = 1;
    if (line[at].isHighSurrogate() && at + 1 < line.size() && line[at + 1].isLowSurrogate()) {
        code = QChar::surrogateToUcs4(line[at], line[at + 1]);
        *units = 2;
    }
    if (QChar::isSpace(code)) return CharClass::kBlank;
    // Letters, digits, combining marks and "_" all count as word characters.
    if (QChar::isLetterOrNumber(code) || QChar::isMark(code) || code == U'_') {
        return CharClass::kWord;
    }
    return CharClass::kOther;
}

// Classes the character that ends at at, stepping back over a whole surrogate pair; at must be
// above zero.
CharClass ClassBefore(const QString& line, qsizetype at, qsizetype* units) {
    const qsizetype start =
        at >= 2 && line[at - 1].isLowSurrogate() && line[at - 2].isHighSurrogate() ? at - 2
                                                                                   : at - 1;
    return ClassAt(line, start, units);
}

// Grapheme boundaries are found in a window around the position, never in the whole line.
constexpr qsizetype kGraphemeWindow = 64;

}  // namespace

std::pair<TextPosition, TextPosition> TextBoxEditing::Selection() const {
    // The earlier position comes first, whichever end the cursor is.
    return std::minmax(cursor_, anchor_);
}

QString TextBoxEditing::SelectedText() const {
    const auto [from, to] = Selection();
    return lines_.Text(from, to);
}

void TextBoxEditing::MoveTo(TextPosition at, bool select) {
    cursor_ = lines_.Clamp(at);
    if (!select) anchor_ = cursor_;
    // Any move ends the current typing or erasing run, so the next edit starts a new undo step.
    merging_ = false;
}

void TextBoxEditing::SelectAll() {
    anchor_ = {};
    cursor_ = lines_.End();
    merging_ = false;
}

void TextBoxEditing::SelectWordAt(TextPosition at) {
    at = lines_.Clamp(at);
    const QString& line = lines_.Line(at.line);
    // On an empty line the cursor just goes there, with no selection.
    if (line.isEmpty()) return MoveTo(at, false);
    qsizetype units = 1;
    // At the line's end the word is the run before the cursor: in "foo bar" at column 7, "bar" is
    // selected.
    const CharClass kind = at.column < line.size() ? ClassAt(line, at.column, &units)
                                                   : ClassBefore(line, at.column, &units);
    qsizetype start = at.column;
    while (start > 0 && ClassBefore(line, start, &units) == kind) start -= units;
    qsizetype end = at.column;
    while (end < line.size() && ClassAt(line, end, &units) == kind) end += units;
    // The anchor goes to the run's start and the cursor to its end.
    MoveTo({at.line, start}, false);
    MoveTo({at.line, end}, true);
}

void TextBoxEditing::SelectLine(qsizetype line) {
    MoveTo({line, 0}, false);
    // Ends at the next line's start, so the selection includes the line break; the last line is
    // selected up to its end.
    MoveTo(line + 1 < lines_.Count() ? TextPosition{line + 1, 0}
                                     : TextPosition{line, lines_.Line(line).size()},
           true);
}

TextPosition TextBoxEditing::EndOf(TextPosition from, const QString& text) {
    const qsizetype lastBreak = text.lastIndexOf(u'\n');
    // From {2,5}, "ab" ends at {2,7}; "x\nyz" ends at {3,2}.
    if (lastBreak < 0) return {from.line, from.column + text.size()};
    return {from.line + text.count(u'\n'), text.size() - lastBreak - 1};
}

bool TextBoxEditing::MergedInto(Step& last, TextPosition from, TextPosition to,
                                const QString& removed, const QString& text, Kind kind) const {
    // Only while a run is open, and only with an edit of the same kind.
    if (!merging_ || kind != last.kind) return false;
    switch (kind) {
        case Kind::kTyping:
            // Typing joins only with no selection and exactly at the end of the text the last step
            // inserted.
            if (from != to || from != EndOf(last.from, last.inserted)) return false;
            last.inserted += text;
            return true;
        case Kind::kErasingBack:
            // Backspace joins when its range ends where the last step began: after erasing
            // {0,4}-{0,5}, erasing {0,3}-{0,4} extends the step back to {0,3}.
            if (to != last.from) return false;
            last.removed.prepend(removed);
            last.from = from;
            return true;
        case Kind::kErasingForward:
            // Delete keeps the start fixed and appends what it removes.
            if (from != last.from) return false;
            last.removed += removed;
            return true;
        case Kind::kOther:
            return false;
    }
    return false;
}

void TextBoxEditing::Change(TextPosition from, TextPosition to, QString text, Kind kind) {
    from = lines_.Clamp(from);
    to = lines_.Clamp(to);
    if (to < from) std::swap(from, to);
    // An empty change is neither recorded nor applied, and revision_ stays the same.
    if (from == to && text.isEmpty()) return;
    QString removed = lines_.Text(from, to);
    if (done_.empty() || !MergedInto(done_.back(), from, to, removed, text, kind)) {
        // The cursor and anchor before the change are kept, so Undo restores the selection too.
        done_.push_back({from, std::move(removed), text, cursor_, anchor_, kind});
    }
    undone_.clear();
    // The cursor collapses to the end of the new text, as lines_.Replace reports it.
    cursor_ = anchor_ = Replace(from, to, text);
    merging_ = kind != Kind::kOther;
    ++revision_;
}

TextPosition TextBoxEditing::Replace(TextPosition from, TextPosition to, QStringView text) {
    from = lines_.Clamp(from);
    to = lines_.Clamp(to);
    if (to < from) std::swap(from, to);
    // beforeChange hears only of changes that remove or insert something.
    if (beforeChange && (from != to || !text.isEmpty())) beforeChange(from, to, text);
    return lines_.Replace(from, to, text);
}

void TextBoxEditing::Type(QStringView text) {
    QString plain = WithPlainBreaks(text);
    // Typed text with a line break, such as Enter, is a step of its own and ends the run.
    const Kind kind = plain.contains(u'\n') ? Kind::kOther : Kind::kTyping;
    const auto [from, to] = Selection();
    Change(from, to, std::move(plain), kind);
}

void TextBoxEditing::Insert(QStringView text) {
    const auto [from, to] = Selection();
    Change(from, to, WithPlainBreaks(text), Kind::kOther);
}

void TextBoxEditing::EraseSelection() {
    const auto [from, to] = Selection();
    Change(from, to, {}, Kind::kOther);
}

void TextBoxEditing::EraseTo(TextPosition to) {
    if (HasSelection()) return EraseSelection();
    // Moving the cursor back erases backwards, otherwise forwards, which decides how the step may
    // merge.
    Change(cursor_, to, {}, to < cursor_ ? Kind::kErasingBack : Kind::kErasingForward);
}

void TextBoxEditing::SetText(QStringView text) {
    // Not undoable: the history of the old text is dropped with it.
    Replace({}, lines_.End(), WithPlainBreaks(text));
    cursor_ = anchor_ = {};
    done_.clear();
    undone_.clear();
    merging_ = false;
    ++revision_;
}

void TextBoxEditing::Undo() {
    if (done_.empty()) return;
    Step step = std::move(done_.back());
    done_.pop_back();
    // Removes the text the step inserted and puts back what it removed.
    Replace(step.from, EndOf(step.from, step.inserted), step.removed);
    cursor_ = step.cursorBefore;
    anchor_ = step.anchorBefore;
    undone_.push_back(std::move(step));
    merging_ = false;
    ++revision_;
}

void TextBoxEditing::Redo() {
    if (undone_.empty()) return;
    Step step = std::move(undone_.back());
    undone_.pop_back();
    // Removes the text Undo put back and inserts the step's text again, leaving the cursor at its
    // end.
    cursor_ = anchor_ = Replace(step.from, EndOf(step.from, step.removed), step.inserted);
    done_.push_back(std::move(step));
    merging_ = false;
    ++revision_;
}

TextPosition TextBoxEditing::NextCharacter(TextPosition at) const {
    at = lines_.Clamp(at);
    const QString& line = lines_.Line(at.line);
    if (at.column >= line.size()) {
        // At a line's end the next character is the next line's start; at the text's end the
        // position stays.
        return at.line + 1 < lines_.Count() ? TextPosition{at.line + 1, 0} : at;
    }
    // At most 64 units are searched; where no boundary lies within them, the whole window is
    // stepped over.
    const qsizetype window = std::min(kGraphemeWindow, line.size() - at.column);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line.constData() + at.column,
                                  window);
    const qsizetype next = graphemes.toNextBoundary();
    return lines_.Clamp({at.line, at.column + (next > 0 ? next : window)});
}

TextPosition TextBoxEditing::PreviousCharacter(TextPosition at) const {
    at = lines_.Clamp(at);
    if (at.column == 0) {
        return at.line > 0 ? TextPosition{at.line - 1, lines_.Line(at.line - 1).size()} : at;
    }
    const QString& line = lines_.Line(at.line);
    // The window reaches up to 64 units back and is searched backwards from its end; with no
    // boundary found it goes to the window's start.
    const qsizetype start = std::max<qsizetype>(0, at.column - kGraphemeWindow);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line.constData() + start,
                                  at.column - start);
    graphemes.toEnd();
    const qsizetype previous = graphemes.toPreviousBoundary();
    return lines_.Clamp({at.line, start + std::max<qsizetype>(previous, 0)});
}

TextPosition TextBoxEditing::NextWord(TextPosition at) const {
    at = lines_.Clamp(at);
    const QString& line = lines_.Line(at.line);
    // At a line's end it moves to the next line, as NextCharacter does.
    if (at.column >= line.size()) return NextCharacter(at);
    qsizetype units = 1;
    const CharClass kind = ClassAt(line, at.column, &units);
    qsizetype column = at.column;
    // Skips the run under the cursor, then the blanks after it: in "foo  bar" from column 0 it
    // stops at 5.
    if (kind != CharClass::kBlank) {
        while (column < line.size() && ClassAt(line, column, &units) == kind) column += units;
    }
    while (column < line.size() && ClassAt(line, column, &units) == CharClass::kBlank) {
        column += units;
    }
    return {at.line, column};
}

TextPosition TextBoxEditing::PreviousWord(TextPosition at) const {
    at = lines_.Clamp(at);
    if (at.column == 0) return PreviousCharacter(at);
    const QString& line = lines_.Line(at.line);
    qsizetype units = 1;
    qsizetype column = at.column;
    while (column > 0 && ClassBefore(line, column, &units) == CharClass::kBlank) column -= units;
    if (column == 0) return {at.line, 0};
    const CharClass kind = ClassBefore(line, column, &units);
    while (column > 0 && ClassBefore(line, column, &units) == kind) column -= units;
    return {at.line, column};
}

}  // namespace skorvane::vcl
