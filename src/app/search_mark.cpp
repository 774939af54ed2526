/*
 * A label laid over the top right corner of a memo box that shows the marks of the search options
 * in force, or the size of a replacement list, with any fault in red; its tooltip gives the full
 * wording. Show and ShowList build their text and pass it to Set, which stores it and calls
 * Refresh. Refresh recolours the label, elides the fault to the room left, resizes the label and
 * calls Place. The label lets mouse events through, so a filter on the box's viewport shows its
 * tooltip and refreshes it on resize, as the scroll bars do when they move.
 */
#include "app/search_mark.h"

#include <QHelpEvent>
#include <QScrollBar>
#include <QStringList>
#include <QToolTip>
#include <algorithm>
#include <limits>

#include "app/russian_counts.h"
#include "app/search_options_menu.h"

namespace skorvane::app {
namespace {

const QColor kFaultColour(0xC0, 0x00, 0x00);
// The alpha is out of 255.
constexpr int kBackgroundAlpha = 230;  // the text under the mark shows faintly
constexpr int kPadding = 3;

// There is one mark for each option that is on, read through its member pointer, in the order
// SearchOptionsInOrder gives, joined by spaces.
QString MarksOf(const SearchOptions& options) {
    QStringList marks;
    for (const SearchOptionInfo& option : SearchOptionsInOrder()) {
        if (options.*option.on) marks << QString::fromUtf8(option.mark);
    }
    return marks.join(QLatin1Char(' '));
}

// The captions go one per line, for the tooltip.
QString NamesOf(const SearchOptions& options) {
    QStringList names;
    for (const QString& caption : CaptionsOfOptions(options)) names << caption;
    return names.join(QLatin1Char('\n'));
}

}  // namespace

SearchMark::SearchMark(vcl::TMemo* box) : QLabel(box), box_(box) {
    // Clicks pass through to the text underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setTextFormat(Qt::PlainText);
    setContentsMargins(kPadding, 0, kPadding, 0);
    setAutoFillBackground(true);
    QPalette colours = palette();
    // The ground is taken from the box's own Base colour, so that the mark blends with the box on
    // any palette.
    QColor background = box->palette().color(QPalette::Base);
    background.setAlpha(kBackgroundAlpha);
    colours.setColor(QPalette::Window, background);
    setPalette(colours);
    // It takes no mouse event, so the box's viewport tells it when the mouse rests on it.
    box->viewport()->installEventFilter(this);
    // The room for a fault is measured from the top line shown.
    connect(box->verticalScrollBar(), &QScrollBar::valueChanged, this, &SearchMark::Refresh);
    connect(box->horizontalScrollBar(), &QScrollBar::valueChanged, this, &SearchMark::Refresh);
    hide();
}

void SearchMark::Show(const SearchOptions& options, const QString& fault) {
    Set(MarksOf(options), NamesOf(options), fault);
}

void SearchMark::ShowList(std::size_t rows, bool onePass, const QString& fault) {
    const QString what =
        QStringLiteral(
            "Список замен: %1 %2, %3.\nЗаменить и просмотр берут его, а не эти поля, "
            "пока открыто окно «Список замен».")
            .arg(rows)
            .arg(FormFor(rows, {"строка", "строки", "строк"}),
                 onePass ? QStringLiteral("за один проход") : QStringLiteral("по порядку"));
    Set(QStringLiteral("список: %1").arg(rows), what, fault);
}

void SearchMark::Set(const QString& marks, const QString& names, const QString& fault) {
    marks_ = marks;
    fault_ = fault;
    // With a fault, the tooltip puts the fault first, then a blank line, then the names.
    if (fault.isEmpty()) {
        setToolTip(names);
    } else {
        setToolTip(names.isEmpty() ? fault : fault + QStringLiteral("\n\n") + names);
    }
    Refresh();
}

void SearchMark::Refresh() {
    QPalette colours = palette();
    // The ink is the box's highlight colour without a fault, and red with one.
    const QColor ink = fault_.isEmpty() ? box_->palette().color(QPalette::Highlight) : kFaultColour;
    colours.setColor(QPalette::WindowText, ink);
    setPalette(colours);
    QString shown = marks_;
    if (!fault_.isEmpty()) {
        if (!shown.isEmpty()) shown += QStringLiteral("  ");
        // The room is what RoomForFault allows, minus the padding on both sides and the width of
        // the marks already shown; a negative room is clamped to 0.
        const int room = RoomForFault() - 2 * kPadding - fontMetrics().horizontalAdvance(shown);
        shown += fontMetrics().elidedText(fault_, Qt::ElideRight, std::max(room, 0));
    }
    setText(shown);
    adjustSize();
    // With no marks and no fault, the label hides.
    setVisible(!shown.isEmpty());
    Place();
}

// What the user typed in the top line shown stays in sight, unless it takes more than half.
int SearchMark::RoomForFault() const {
    constexpr int kGap = 12;
    const int width = box_->viewport()->width();
    const qsizetype top = box_->verticalScrollBar()->value();
    // The column asked for is the largest possible one on the top line shown; its rectangle's left
    // edge is taken as where that line's text ends.
    const int lineEnd = box_->CharacterRect({top, std::numeric_limits<qsizetype>::max()}).left();
    // For a viewport 400 wide: if the line ends at 100, the room is 400-100-12=288; if it ends at
    // 300, the half, 200, wins and the mark may cover the text. A negative end, as when the box is
    // scrolled sideways, counts as 0.
    return std::max(width / 2, width - std::max(lineEnd, 0) - kGap);
}

void SearchMark::Place() {
    const QRect view = box_->viewport()->geometry();
    // The label's right edge lines up with the viewport's right edge, and raise() keeps it above
    // the viewport.
    move(view.right() + 1 - width(), view.top());
    raise();
}

bool SearchMark::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) Refresh();
    if (event->type() == QEvent::ToolTip && isVisible()) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The position is mapped from the viewport into the box, the label's parent, so it can be
        // tested against the label's geometry.
        const QPoint inBox = box_->viewport()->mapTo(box_, help->pos());
        if (geometry().contains(inBox)) {
            QToolTip::showText(help->globalPos(), toolTip(), box_);
            // Consuming the event keeps the viewport's own tooltip from showing.
            return true;
        }
    }
    return QLabel::eventFilter(watched, event);
}

}  // namespace skorvane::app
