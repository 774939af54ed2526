#include "app/preview_changes.h"

#include <QApplication>
#include <QPainter>

#include "app/chosen_changes.h"
#include "platform/error_box.h"

namespace skorvane::app {
namespace {

// Each change is told in this many characters a line where it is read out, not drawn.
constexpr int kSpokenColumns = 120;
// The bytes of a change's lines taken on each side of it: what the widest line shown can
// hold, at four bytes a character; the drawing cuts them to the width at hand.
constexpr std::size_t kContextBytes = 4 * kSpokenColumns;

// Pale grounds with dark text, as readable on a dark palette as on a light one; a change
// dropped in greys, so that what is kept stands out.
struct LineColours {
    QColor line, change, text;
};
const LineColours kTaken{QColor(0xff, 0xeb, 0xe9), QColor(0xff, 0xc0, 0xbd),
                         QColor(0x1f, 0x23, 0x28)};
const LineColours kPut{QColor(0xe6, 0xff, 0xec), QColor(0xab, 0xf2, 0xbc),
                       QColor(0x1f, 0x23, 0x28)};
const LineColours kDropped{QColor(0xf3, 0xf4, 0xf6), QColor(0xd8, 0xdb, 0xe0),
                           QColor(0x57, 0x60, 0x6a)};

// One line of a change in `rect`: its mark, the text, the change on its stronger ground (an
// empty one as a thin bar, so that the place of something put in or taken out shows).
void DrawLine(QPainter& painter, const QFontMetricsF& metrics, const QRect& rect, QChar mark,
              const ShownLine& line, const LineColours& colours) {
    painter.fillRect(rect, colours.line);
    painter.setPen(colours.text);
    const qreal baseline = rect.top() + metrics.ascent();
    qreal x = rect.left() + 2;
    const auto draw = [&](const QString& text) {
        painter.drawText(QPointF(x, baseline), text);
        x += metrics.horizontalAdvance(text);
    };
    draw(QString(mark) + QLatin1Char(' '));
    draw(line.text.left(line.changeFrom));
    const QString change = line.text.mid(line.changeFrom, line.changeTo - line.changeFrom);
    painter.fillRect(
        QRectF(x, rect.top(), std::max(metrics.horizontalAdvance(change), 2.0), rect.height()),
        colours.change);
    draw(change);
    draw(line.text.mid(line.changeTo));
}

}  // namespace

ChangesModel::ChangesModel(QObject* parent) : QAbstractListModel(parent) {}

void ChangesModel::Reset() {
    views_.reset();  // before the text it points into
    file_.reset();
    planned_ = nullptr;
    note_.clear();
}

void ChangesModel::Show(FileChanges changes, PlannedFile& planned) {
    beginResetModel();
    Reset();
    try {
        file_ = std::make_unique<FileChanges>(std::move(changes));
        views_.emplace(*file_, kContextBytes);
        planned_ = &planned;
    } catch (...) {
        Reset();
        endResetModel();
        throw;
    }
    endResetModel();
}

void ChangesModel::ShowNote(const QString& note) {
    beginResetModel();
    Reset();
    note_ = note;
    endResetModel();
}

void ChangesModel::ChoiceChanged() {
    if (rowCount() == 0 || !HoldsChanges()) return;
    emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
}

ShownChange ChangesModel::Shown(int row, int columns) const {
    return ShowChange((*views_)[static_cast<std::size_t>(row)], columns);
}

std::size_t ChangesModel::LineOf(int row) const {
    return (*views_)[static_cast<std::size_t>(row)].line;
}

std::size_t ChangesModel::HighestLine() const {
    return views_ && views_->size() > 0 ? (*views_)[views_->size() - 1].line : 0;
}

int ChangesModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    if (views_) return static_cast<int>(views_->size());
    return note_.isEmpty() ? 0 : 1;
}

QVariant ChangesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (!views_) return role == Qt::DisplayRole ? QVariant(note_) : QVariant();
    if (role == Qt::DisplayRole) {
        const ShownChange shown = Shown(index.row(), kSpokenColumns);
        return QStringLiteral("%1: %2 → %3")
            .arg(QString::number(LineOf(index.row())), shown.before.text, shown.after.text);
    }
    if (role == Qt::CheckStateRole) {
        return static_cast<int>(ChangeKept(*planned_, static_cast<std::size_t>(index.row()))
                                    ? Qt::Checked
                                    : Qt::Unchecked);
    }
    return {};
}

bool ChangesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || !planned_ || role != Qt::CheckStateRole) return false;
    bool chosen = false;
    // Called from the toolkit's own handling of the box: an error stops here.
    vcl::RunHandler([&] {
        KeepChange(*planned_, static_cast<std::size_t>(index.row()), value.toInt() == Qt::Checked);
        chosen = true;
    });
    if (!chosen) return false;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    if (onChosen) onChosen();
    return true;
}

Qt::ItemFlags ChangesModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    if (!views_) return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
           Qt::ItemNeverHasChildren;
}

ChangeDelegate::ChangeDelegate(const ChangesModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

QSize ChangeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const QFontMetrics metrics(option.font);
    return {metrics.horizontalAdvance(QLatin1Char('0')) * 40, 2 * metrics.height() + 5};
}

void ChangeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    if (!model_.HoldsChanges()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const QWidget* widget = item.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    painter->save();
    painter->setClipRect(item.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, widget);
    // The box where the delegate's own click test looks for it.
    QStyleOptionViewItem box(item);
    box.rect = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &item, widget);
    box.state &= ~QStyle::State_HasFocus;
    box.state |= item.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);

    const QFontMetrics metrics(item.font);
    painter->setFont(item.font);
    const int digit = metrics.horizontalAdvance(QLatin1Char('0'));
    const int digits = static_cast<int>(QString::number(model_.HighestLine()).size());
    const QRect number(box.rect.right() + digit, item.rect.top(), digits * digit,
                       item.rect.height());
    const bool selected = item.state & QStyle::State_Selected;
    painter->setPen(item.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(number, Qt::AlignRight | Qt::AlignVCenter,
                      QString::number(model_.LineOf(index.row())));

    const int left = number.right() + digit;
    const QRect before(left, item.rect.top() + 2, item.rect.right() - 1 - left, metrics.height());
    const QRect after = before.translated(0, metrics.height() + 1);
    // The characters of a fixed font are seldom a whole number of pixels wide; past the mark
    // and its space.
    const QFontMetricsF exact(item.font);
    const int columns =
        static_cast<int>((before.width() - 4) / exact.horizontalAdvance(QLatin1Char('0'))) - 2;
    const ShownChange shown = model_.Shown(index.row(), columns);
    const bool kept = item.checkState == Qt::Checked;
    DrawLine(*painter, exact, before, QLatin1Char('-'), shown.before, kept ? kTaken : kDropped);
    DrawLine(*painter, exact, after, QLatin1Char('+'), shown.after, kept ? kPut : kDropped);
    if (item.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(item);
        focus.rect = item.rect;
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor = item.palette.color(QPalette::Base);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}

}  // namespace skorvane::app
