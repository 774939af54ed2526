#pragma once
// The editor of a row's search or replacement in the list window: several lines, Enter ends
// the edit, Shift+Enter or Ctrl+Enter starts a new line, Escape drops the edit.

#include <QPlainTextEdit>
#include <QStyledItemDelegate>

namespace skorvane::app {

class PairLinesEditor : public QPlainTextEdit {
  public:
    explicit PairLinesEditor(QWidget* parent);

    // The edit ended by Enter (or by leaving the editor): to be written to the row.
    std::function<void()> onCommit;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class PairTextDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    // As wide as the cell and tall enough for a few lines, over the rows below.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};

}  // namespace skorvane::app
