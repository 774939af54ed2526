#pragma once
// The preview's list of the files that would change, with their counts and the check box
// that keeps or leaves each.

#include <QAbstractTableModel>
#include <functional>
#include <string>
#include <vector>

#include "core/replace/replace_run.h"

namespace skorvane::app {

// A run as the preview saw it: what it would take, and what it found; the plan holds the
// user's choice of its changes.
struct PreviewedRun {
    std::string folder;
    std::vector<std::string> names;
    EncodedBlocks blocks;
    RunOptions options;  // for the apply: the breaks and the journal
    RunPlan plan;
    RunCounts counts;
};

// The files that would change, in the file list's order, and their counts.
class PreviewModel : public QAbstractTableModel {
  public:
    PreviewModel(PreviewedRun& run, QObject* parent);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Marks the file of `row` as found no longer as the preview read it: the apply will leave
    // it, and its count is no longer true.
    void MarkChangedSince(int row);
    // The file's box shows its choice again, after its changes were chosen elsewhere.
    void ChoiceChanged(int row);
    // Keeps or leaves the file of `row` whole.
    void KeepFile(int row, bool keep);

    // After the user kept or left a file.
    std::function<void(int row)> onChosen;

  private:
    PreviewedRun& run_;
    std::vector<bool> changedSince_;  // by row
};

}  // namespace skorvane::app
