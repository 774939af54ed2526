#pragma once
// The rows of the list window: each row's search, replacement and options, as a table of
// two text columns and one check box column for each search option.

#include <QAbstractTableModel>
#include <QString>

#include "core/replace/blocks.h"

namespace skorvane::app {

// A row's lines as a cell shows them: joined by a visible mark of the break, "⏎".
QString LinesForDisplay(const std::vector<std::string>& lines);
// Lines as the editor holds them and back, as the main window's boxes do: a break of any
// kind parts lines, and a break at the very end starts no line (so that an empty last
// line is held as two breaks).
QString LinesForEditing(const std::vector<std::string>& lines);
std::vector<std::string> LinesOfEdited(const QString& text);

class PairListModel : public QAbstractTableModel {
  public:
    static constexpr int kSearchColumn = 0;
    static constexpr int kReplacementColumn = 1;
    static constexpr int kFirstOptionColumn = 2;

    explicit PairListModel(QObject* parent = nullptr);

    const std::vector<ReplaceBlocks>& Rows() const { return rows_; }
    void SetRows(std::vector<ReplaceBlocks> rows);
    // An empty row at `at` (0 to the count).
    void InsertEmptyRow(int at);
    void RemoveRowAt(int row);
    // Row `row` one place up (-1) or down (+1); false where it has no place to go.
    bool MoveRowBy(int row, int by);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    std::vector<std::string>* LinesAt(const QModelIndex& index);
    const std::vector<std::string>* LinesAt(const QModelIndex& index) const;
    bool SearchOptions::*OptionAt(int column) const;

    std::vector<ReplaceBlocks> rows_;
};

}  // namespace skorvane::app
