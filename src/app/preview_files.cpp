/*
 * A two-column table model over a previewed run's plan, with one row per planned file: column 0
 * holds the file's name and its check box, and column 1 holds its replacement count. The model
 * keeps a reference to the run, so the run must outlive it. A choice goes straight into the plan
 * through KeepFile, and the owner hears of it through onChosen. A file found changed since the
 * preview is flagged by row, which greys the row, adds a note to its name and puts a dash in place
 * of its count.
 */
#include "app/preview_files.h"

#include <QApplication>
#include <QPalette>

#include "app/chosen_changes.h"
#include "platform/local_bytes.h"

namespace skorvane::app {

// changedSince_ gets one flag per planned file, all false, sized only here, so a row indexes both
// it and plan.changes.
PreviewModel::PreviewModel(PreviewedRun& run, QObject* parent)
    : QAbstractTableModel(parent), run_(run), changedSince_(run.plan.changes.size(), false) {}

// Neither this method nor the others check bounds, so `row` must be a row of the plan.
void PreviewModel::MarkChangedSince(int row) {
    // Marking an already marked row emits nothing.
    if (changedSince_[static_cast<std::size_t>(row)]) return;
    changedSince_[static_cast<std::size_t>(row)] = true;
    // Both columns repaint, because the name gains its note and the count becomes a dash.
    emit dataChanged(index(row, 0), index(row, 1));
}

// Only column 0's check state is signalled, because the count in column 1 does not depend on the
// choice.
void PreviewModel::ChoiceChanged(int row) {
    emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
}

void PreviewModel::KeepFile(int row, bool keep) {
    // The name is qualified so that the free function is called; unqualified inside this class,
    // the name would find this member.
    app::KeepFile(run_.plan.changes[static_cast<std::size_t>(row)], keep);
    ChoiceChanged(row);
    if (onChosen) onChosen(row);
}

int PreviewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(run_.plan.changes.size());
}

int PreviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant PreviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const PlannedFile& file = run_.plan.changes[static_cast<std::size_t>(index.row())];
    const bool changedSince = changedSince_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) {
        // A planned file finds its name through its own index into the run's names, not through
        // its row.
        const QString name = vcl::FromLocalBytes(run_.names[file.index]);
        if (index.column() == 0) {
            return changedSince ? name + QStringLiteral(
                                             " (изменён после просмотра, останется "
                                             "как есть)")
                                : name;
        }
        return changedSince ? QStringLiteral("—") : QString::number(file.replaced);
    }
    // Only column 0 carries a box.
    if (role == Qt::CheckStateRole && index.column() == 0) return static_cast<int>(FileCheck(file));
    if (role == Qt::ForegroundRole && changedSince) {
        // The application's disabled text brush greys a changed file's row.
        return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
    }
    if (role == Qt::TextAlignmentRole && index.column() == 1) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

bool PreviewModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // The box in column 0 is the only thing a user can edit here; anything else is refused.
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole) return false;
    KeepFile(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags PreviewModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == 0) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant PreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == 0 ? QStringLiteral("Файл") : QStringLiteral("Замен");
}

}  // namespace skorvane::app
