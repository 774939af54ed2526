#pragma once
// The preview of a run: the files that would change with their counts, the changes of the
// one selected, each kept or dropped by its check box, and the button that applies exactly
// the changes kept.

#include <QListView>
#include <QTableView>
#include <optional>
#include <string>
#include <vector>

#include "app/preview_changes.h"
#include "app/preview_files.h"
#include "platform/controls.h"
#include "platform/form.h"

namespace skorvane::app {

// A file that the apply left because it is no longer as the preview read it.
struct LeftSincePreview {
    std::string path;
    bool gone = false;  // cannot be opened now: removed, or out of reach
};

class TfrmPreview : public vcl::TForm {
  public:
    TfrmPreview(const QWidget* owner, PreviewedRun run, TMemoStrings& work);

    QTableView* lstFiles;
    vcl::TLabel* lblTotals;
    QListView* lstChanges;
    vcl::TButton* cmdRepl;
    vcl::TButton* cmdClose;

    // The plan with the choice made so far.
    const RunPlan& Plan() const { return run_.plan; }
    // What the apply left because it changed since the preview, for the report.
    const std::vector<LeftSincePreview>& LeftSince() const { return leftSincePreview_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;  // Escape closes
    // Home and End in the file list, Space on its check boxes; no search by typing in the
    // changes.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void PlaceControls();
    void ConnectKeys();
    void ShowChangesOf(const QModelIndex& index);
    void ChoiceMade();  // after any choice: the totals, and whether anything is left to apply
    void KeepAllOfFileAtHand(bool keep);
    void Apply();

    PreviewedRun run_;
    TMemoStrings& work_;
    PreviewModel* model_;
    ChangesModel* changes_;
    std::vector<LeftSincePreview> leftSincePreview_;
    bool applied_ = false;
};

// Previews the run over the list with the progress window of long runs (it can be stopped
// like a run); nothing where it was stopped.
std::optional<PreviewedRun> PreviewInBackground(QWidget* window, PreviewedRun run,
                                                TMemoStrings& work);

}  // namespace skorvane::app
