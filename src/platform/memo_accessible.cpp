/*
 * Exposes a TMemo to Qt's accessibility layer by converting between the flat character offsets
 * that QAccessibleTextInterface uses and the box's line-and-column TextPositions, through
 * TextLines().OffsetOf and PositionAt. Register installs a factory once, so Qt builds a
 * TextBoxAccessible for any TMemo. Each interface call then reads or drives the box only through
 * its public methods. TextBoxEvents sends outgoing events to a recorder when one is set, and
 * otherwise to Qt while assistive technology is active.
 */
#include "platform/memo_accessible.h"

#include <QScrollBar>

#include "platform/memo.h"

namespace skorvane::vcl {
namespace {

// A function-local static exists before its first use whatever the order of static initialisation;
// an empty function means no recorder is set.
std::function<void(const QAccessibleEvent&)>& Recorder() {
    static std::function<void(const QAccessibleEvent&)> recorder;
    return recorder;
}

// Qt calls this for each object it needs an interface for. The class name is ignored and
// dynamic_cast decides, so subclasses of TMemo match too. Null leaves the object to other
// factories.
QAccessibleInterface* ForTextBox(const QString&, QObject* object) {
    auto* box = dynamic_cast<TMemo*>(object);
    return box ? new TextBoxAccessible(box) : nullptr;
}

}  // namespace

bool TextBoxEvents::Listened() {
    return Recorder() || QAccessible::isActive();
}

// While a recorder is set it takes every event, and none reaches Qt even if a screen reader is
// active.
void TextBoxEvents::Send(QAccessibleEvent& event) {
    if (Recorder()) {
        Recorder()(event);
    } else if (QAccessible::isActive()) {
        QAccessible::updateAccessibility(&event);
    }
}

void TextBoxEvents::Record(std::function<void(const QAccessibleEvent&)> recorder) {
    Recorder() = std::move(recorder);
}

TextBoxAccessible::TextBoxAccessible(TMemo* box)
    : QAccessibleWidget(box, QAccessible::EditableText) {}

void TextBoxAccessible::Register() {
    // The static's initialiser runs once, so repeated calls install the factory only once.
    static const bool registered = [] {
        QAccessible::installFactory(ForTextBox);
        return true;
    }();
    static_cast<void>(registered);
}

TMemo* TextBoxAccessible::Box() const {
    return static_cast<TMemo*>(widget());
}

void* TextBoxAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    // The editable interface is offered only while the box is writable, so it follows setReadOnly.
    if (type == QAccessible::EditableTextInterface && !Box()->isReadOnly()) {
        return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QString TextBoxAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Value) return Box()->toPlainText();
    return QAccessibleWidget::text(kind);
}

QAccessible::State TextBoxAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !Box()->isReadOnly();
    state.readOnly = Box()->isReadOnly();
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void TextBoxAccessible::selection(int index, int* start, int* end) const {
    *start = *end = 0;
    // There is at most one selection. Anchor and cursor may come in either order, so they are
    // sorted first: anchor {2,0} and cursor {0,3} give start at {0,3} and end at {2,0}.
    if (index != 0 || selectionCount() == 0) return;
    const TextBoxLines& lines = Box()->TextLines();
    TextPosition from = Box()->Anchor();
    TextPosition to = Box()->CursorPosition();
    if (to < from) std::swap(from, to);
    *start = static_cast<int>(lines.OffsetOf(from));
    *end = static_cast<int>(lines.OffsetOf(to));
}

int TextBoxAccessible::selectionCount() const {
    return Box()->Anchor() != Box()->CursorPosition() ? 1 : 0;
}

void TextBoxAccessible::addSelection(int start, int end) {
    setSelection(0, start, end);
}

void TextBoxAccessible::removeSelection(int index) {
    if (index == 0) Box()->Select(Box()->CursorPosition(), Box()->CursorPosition());
}

// addSelection comes here too, so adding replaces the selection. Start becomes the anchor and end
// the cursor, so end before start gives a backward selection.
void TextBoxAccessible::setSelection(int index, int start, int end) {
    if (index != 0) return;
    const TextBoxLines& lines = Box()->TextLines();
    Box()->Select(lines.PositionAt(start), lines.PositionAt(end));
}

int TextBoxAccessible::cursorPosition() const {
    return static_cast<int>(Box()->TextLines().OffsetOf(Box()->CursorPosition()));
}

void TextBoxAccessible::setCursorPosition(int position) {
    const TextPosition at = Box()->TextLines().PositionAt(position);
    Box()->Select(at, at);
}

QString TextBoxAccessible::text(int start, int end) const {
    const TextBoxLines& lines = Box()->TextLines();
    return lines.Text(lines.PositionAt(start), lines.PositionAt(end));
}

int TextBoxAccessible::characterCount() const {
    return static_cast<int>(Box()->TextLines().Length());
}

QRect TextBoxAccessible::characterRect(int offset) const {
    // CharacterRect is in viewport coordinates; assistive technology expects screen coordinates,
    // so the rect is shifted by the viewport's global origin.
    const QRect inViewport = Box()->CharacterRect(Box()->TextLines().PositionAt(offset));
    return inViewport.translated(Box()->viewport()->mapToGlobal(QPoint(0, 0)));
}

int TextBoxAccessible::offsetAtPoint(const QPoint& point) const {
    const QPoint inViewport = Box()->viewport()->mapFromGlobal(point);
    return static_cast<int>(Box()->TextLines().OffsetOf(Box()->PositionAt(inViewport)));
}

void TextBoxAccessible::scrollToSubstring(int start, int) {
    setCursorPosition(start);
}

QString TextBoxAccessible::attributes(int offset, int* start, int* end) const {
    *start = *end = offset;
    return {};
}

void TextBoxAccessible::deleteText(int start, int end) {
    replaceText(start, end, {});
}

void TextBoxAccessible::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

// deleteText and insertText both end here, each as one Replace.
void TextBoxAccessible::replaceText(int start, int end, const QString& text) {
    const TextBoxLines& lines = Box()->TextLines();
    Box()->Replace(lines.PositionAt(start), lines.PositionAt(end), text);
}

}  // namespace skorvane::vcl
