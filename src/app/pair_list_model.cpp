/*
 * Holds the list window's rows as a Qt table: two text columns, search and replacement, then one
 * checkable column for each option in SearchOptionsInOrder. Texts are kept as vectors of lines;
 * they are shown joined by a ⏎ mark, edited joined by newlines, and parsed back by LinesOfEdited.
 * Each structural change goes through the matching begin and end calls, and each cell change
 * through dataChanged, so attached views stay in step.
 */
#include "app/pair_list_model.h"

#include "app/search_options_menu.h"

namespace skorvane::app {
namespace {

constexpr QChar kBreakMark = QChar(0x23CE);  // ⏎

// An empty vector gives an empty string, and a single line is returned with no separator.
QString Joined(const std::vector<std::string>& lines, QChar between) {
    QString text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += between;
        text += QString::fromStdString(lines[i]);
    }
    return text;
}

}  // namespace

QString LinesForDisplay(const std::vector<std::string>& lines) {
    return Joined(lines, kBreakMark);
}

QString LinesForEditing(const std::vector<std::string>& lines) {
    QString text = Joined(lines, QLatin1Char('\n'));
    // A trailing empty line would vanish in the join, so one more newline stands for it: {"a", ""}
    // becomes "a\n\n", and {""} becomes "\n".
    if (!lines.empty() && lines.back().empty()) text += QLatin1Char('\n');
    return text;
}

std::vector<std::string> LinesOfEdited(const QString& text) {
    std::vector<std::string> lines;
    // Empty text gives no lines, whereas "\n" gives one empty line.
    if (text.isEmpty()) return lines;
    QString unified = text;
    // CR LF is folded first so that it counts as one break, not two; then lone CR and the Unicode
    // paragraph and line separators become newlines.
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    unified.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    unified.replace(QChar::LineSeparator, QLatin1Char('\n'));
    // One trailing newline is dropped, the counterpart of the one LinesForEditing adds: "a\n\n"
    // gives {"a", ""}, and "x\n" gives {"x"}.
    if (unified.endsWith(QLatin1Char('\n'))) unified.chop(1);
    for (const QString& line : unified.split(QLatin1Char('\n'))) {
        lines.push_back(line.toStdString());
    }
    return lines;
}

PairListModel::PairListModel(QObject* parent) : QAbstractTableModel(parent) {}

void PairListModel::SetRows(std::vector<ReplaceBlocks> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    for (ReplaceBlocks& row : rows_) row.compiled.reset();  // the model keeps texts alone
    endResetModel();
}

// at must lie between 0 and rowCount(); it is not checked here.
void PairListModel::InsertEmptyRow(int at) {
    beginInsertRows({}, at, at);
    rows_.insert(rows_.begin() + at, ReplaceBlocks{});
    endInsertRows();
}

void PairListModel::RemoveRowAt(int row) {
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
}

bool PairListModel::MoveRowBy(int row, int by) {
    const int to = row + by;
    // A row or target out of range returns false and changes nothing.
    if (row < 0 || to < 0 || row >= rowCount() || to >= rowCount()) return false;
    // Qt's destination is the place before which the row goes, counted before the move.
    beginMoveRows({}, row, row, {}, by > 0 ? to + 1 : to);
    // Moving row 1 down by 1: Qt is told the row goes before row 3, and rows 1 and 2 are swapped.
    std::swap(rows_[static_cast<std::size_t>(row)], rows_[static_cast<std::size_t>(to)]);
    endMoveRows();
    return true;
}

int PairListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int PairListModel::columnCount(const QModelIndex& parent) const {
    // Two text columns and one column for each search option.
    return parent.isValid() ? 0
                            : kFirstOptionColumn + static_cast<int>(SearchOptionsInOrder().size());
}

// nullptr marks an option column; data and setData use it to tell text cells from check cells.
const std::vector<std::string>* PairListModel::LinesAt(const QModelIndex& index) const {
    const ReplaceBlocks& row = rows_[static_cast<std::size_t>(index.row())];
    if (index.column() == kSearchColumn) return &row.search;
    if (index.column() == kReplacementColumn) return &row.replacement;
    return nullptr;
}

std::vector<std::string>* PairListModel::LinesAt(const QModelIndex& index) {
    // The non-const overload reuses the const one and casts the const away; the rows it points
    // into belong to this non-const model.
    return const_cast<std::vector<std::string>*>(std::as_const(*this).LinesAt(index));
}

bool SearchOptions::*PairListModel::OptionAt(int column) const {
    // Maps a column to the SearchOptions member it toggles: column kFirstOptionColumn is the first
    // option in SearchOptionsInOrder.
    return SearchOptionsInOrder()[static_cast<std::size_t>(column - kFirstOptionColumn)].on;
}

QVariant PairListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (const std::vector<std::string>* lines = LinesAt(index)) {
        if (role == Qt::DisplayRole) return LinesForDisplay(*lines);
        if (role == Qt::EditRole) return LinesForEditing(*lines);
        // Tooltips are given only for texts of more than one line, showing them with real breaks.
        if (role == Qt::ToolTipRole && lines->size() > 1) return LinesForEditing(*lines);
        return {};
    }
    const ReplaceBlocks& row = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::CheckStateRole) {
        return row.options.*OptionAt(index.column()) ? Qt::Checked : Qt::Unchecked;
    }
    // An option cell's tooltip is its column's caption.
    if (role == Qt::ToolTipRole) return headerData(index.column(), Qt::Horizontal, role);
    return {};
}

bool PairListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= rowCount()) return false;
    if (std::vector<std::string>* lines = LinesAt(index)) {
        if (role != Qt::EditRole) return false;
        std::vector<std::string> edited = LinesOfEdited(value.toString());
        // An unchanged text returns true without emitting dataChanged.
        if (edited == *lines) return true;
        *lines = std::move(edited);
    } else {
        if (role != Qt::CheckStateRole) return false;
        ReplaceBlocks& row = rows_[static_cast<std::size_t>(index.row())];
        // Views may send the check state either as a Qt::CheckState or as an int; either form
        // equal to Checked sets the option, and anything else clears it.
        row.options.*OptionAt(index.column()) =
            value.value<Qt::CheckState>() == Qt::Checked || value.toInt() == Qt::Checked;
    }
    emit dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags PairListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The two text columns are editable; the option columns are only checkable.
    if (index.column() < kFirstOptionColumn) return base | Qt::ItemIsEditable;
    return base | Qt::ItemIsUserCheckable;
}

// The options' columns by the marks of the search box's corner, their captions as tooltips.
QVariant PairListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        // Rows are numbered from 1 in the vertical header.
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    }
    if (section == kSearchColumn || section == kReplacementColumn) {
        if (role != Qt::DisplayRole) return {};
        return section == kSearchColumn ? QStringLiteral("Найти") : QStringLiteral("Заменить на");
    }
    if (section < kFirstOptionColumn || section >= columnCount()) return {};
    const SearchOptionInfo& option =
        SearchOptionsInOrder()[static_cast<std::size_t>(section - kFirstOptionColumn)];
    if (role == Qt::DisplayRole) return QString::fromUtf8(option.mark);
    if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole) {
        return QString::fromUtf8(option.caption);
    }
    return {};
}

}  // namespace skorvane::app
