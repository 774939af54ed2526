#pragma once
// The changes of the file at hand, one row each with the check box that keeps it: its line's
// number, the line as it is on red, the line as it would be on green, the change itself
// marked more strongly. Rows are drawn only where seen, so that a file of a hundred
// thousand changes shows at once.

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>
#include <optional>

#include "app/shown_change.h"
#include "core/replace/file_changes.h"
#include "core/replace/plan_sink.h"

namespace skorvane::app {

class ChangesModel : public QAbstractListModel {
  public:
    explicit ChangesModel(QObject* parent);

    // The changes of a file, chosen in `planned`, which must outlive what is shown.
    void Show(FileChanges changes, PlannedFile& planned);
    // A line of text in place of changes; nothing where it is empty.
    void ShowNote(const QString& note);
    bool HoldsChanges() const { return views_.has_value(); }

    // The boxes show the file's choice again, after it was chosen elsewhere.
    void ChoiceChanged();

    // The change of `row` cut to `columns` characters a line.
    ShownChange Shown(int row, int columns) const;
    std::size_t LineOf(int row) const;
    std::size_t HighestLine() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // After the user kept or dropped changes.
    std::function<void()> onChosen;

  private:
    void Reset();

    std::unique_ptr<FileChanges> file_;
    std::optional<ChangeViews> views_;
    PlannedFile* planned_ = nullptr;
    QString note_;
};

class ChangeDelegate : public QStyledItemDelegate {
  public:
    ChangeDelegate(const ChangesModel& model, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    const ChangesModel& model_;
};

}  // namespace skorvane::app
