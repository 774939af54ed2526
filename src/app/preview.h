#pragma once
// The preview of a run: the files that would change with their counts, the changes of the
// one selected, and the button that applies exactly what was seen.

#include <QAbstractTableModel>
#include <QPlainTextEdit>
#include <QTableView>
#include <optional>
#include <string>
#include <vector>

#include "core/replace/replace_run.h"
#include "platform/controls.h"
#include "platform/form.h"

namespace skorvane::app {

// A run as the preview saw it: what it would take, and what it found.
struct PreviewedRun {
    std::string folder;
    std::vector<std::string> names;
    EncodedBlocks blocks;
    RunOptions options;  // for the apply: the breaks and the journal
    RunPlan plan;
    RunCounts counts;
};

// A file that the apply left because it is no longer as the preview read it.
struct LeftSincePreview {
    std::string path;
    bool gone = false;  // cannot be opened now: removed, or out of reach
};

// The files that would change, in the file list's order, and their counts.
class PreviewModel : public QAbstractTableModel {
  public:
    PreviewModel(const PreviewedRun& run, QObject* parent);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Marks the file of `row` as found no longer as the preview read it: the apply will leave
    // it, and its count is no longer true.
    void MarkChangedSince(int row);

  private:
    const PreviewedRun& run_;
    std::vector<bool> changedSince_;  // by row
};

class TfrmPreview : public vcl::TForm {
  public:
    TfrmPreview(const QWidget* owner, PreviewedRun run, TMemoStrings& work);

    QTableView* lstFiles;
    vcl::TLabel* lblTotals;
    QPlainTextEdit* txtChanges;
    vcl::TButton* cmdRepl;
    vcl::TButton* cmdClose;

    // What the apply left because it changed since the preview, for the report.
    const std::vector<LeftSincePreview>& LeftSince() const { return leftSincePreview_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;               // Escape closes
    bool eventFilter(QObject* watched, QEvent* event) override;  // Home and End in the list

  private:
    void ShowChangesOf(const QModelIndex& index);
    void Apply();

    PreviewedRun run_;
    TMemoStrings& work_;
    PreviewModel* model_;
    std::vector<LeftSincePreview> leftSincePreview_;
};

// Previews the run over the list with the progress window of long runs (it can be stopped
// like a run); nothing where it was stopped.
std::optional<PreviewedRun> PreviewInBackground(QWidget* window, PreviewedRun run,
                                                TMemoStrings& work);

// The changes of one file as the preview window shows them: a unified diff whose changed
// lines end with a mark of their break ("\r\n" for CR LF, "\n" for LF; the fixed fonts at
// hand have no glyphs for the control pictures), a lone CR inside a line as "\r", and lines
// longer than `longest` cut with "…": a line taken out and the line put in its place both
// from a little before where they first differ, any other line from its start.
QString ChangesForDisplay(const std::string& diff, int longest = 500);

}  // namespace skorvane::app
