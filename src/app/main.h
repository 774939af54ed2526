#pragma once
// The main window: the file selection, the search and replacement boxes, and the buttons.

#include <memory>
#include <optional>

#include "app/pair_list_window.h"
#include "app/search_mark.h"
#include "core/replace/replace_run.h"
#include "platform/controls.h"
#include "platform/file_list_box.h"
#include "platform/form.h"
#include "platform/shell_tree_view.h"

namespace skorvane::app {

class TfrmMain : public vcl::TForm {
  public:
    TfrmMain();
    ~TfrmMain() override;

    vcl::TGroupBox* GroupBox1;
    vcl::TShellTreeView* trvPath;
    vcl::TFileListBox* flbFiles;
    vcl::TEdit* txtMask;
    vcl::TButton* cmdAppl;
    vcl::TGroupBox* GroupBox2;
    vcl::TGroupBox* GroupBox3;
    vcl::TMemo* memSrc;
    SearchMark* lblSearchMark;  // over memSrc's corner, not in the layout
    vcl::TGroupBox* GroupBox4;
    vcl::TMemo* memRepl;
    vcl::TMemo* memFind;
    vcl::TButton* cmdRepl;
    vcl::TButton* cmdClose;
    vcl::TButton* cmdAbout;

    void trvPathClick(QObject* sender);
    void trvPathKeyUp(QObject* sender, int key, Qt::KeyboardModifiers shift);
    void trvPathMouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                        int y);
    void cmdApplClick(QObject* sender);
    // The run of what is chosen: the two boxes, or the list while its window is open. Focus
    // goes back to `sender` afterwards, where it is a control (else to Replace).
    void cmdReplClick(QObject* sender);
    void FormShow(QObject* sender);
    void cmdCloseClick(QObject* sender);
    // Previews the run that Replace would make, in a window that can apply it, over the
    // window of `sender`.
    void PreviewClick(QObject* sender);
    void cmdAboutClick(QObject* sender);
    // "Список замен…" (Alt+L): opens the list window, or brings it to the front.
    void OpenPairList();
    // The list window, where it has been opened once; while it is shown, its list is in use.
    TfrmPairList* PairListWindow() { return frmPairList_.get(); }

  private:
    void CreateFileSelection();
    void CreateReplacement();
    void CreateButtons();
    void ConnectEvents();
    void ConnectPreview();
    void ConnectSearchOptions();
    void AddPairListEntry(QMenu& menu);
    bool ListInUse() const;
    // After an edit of either box or a change of the options: the corner mark anew.
    void SearchChanged();
    // What the boxes hold and the options chosen, compiled for a run; throws
    // EInvalidOperation where the search cannot be made.
    EncodedBlocks BlocksForRun();
    // What a run of the list is to keep: the line breaks chosen and the journal, unless the
    // files are more than it holds and the user chooses to go on without it; nothing where
    // the user chooses not to.
    std::optional<RunOptions> OptionsForRun(const FileList& list);

    std::unique_ptr<TfrmPairList> frmPairList_;
};

// The application's main window, created first at start-up.
inline TfrmMain* frmMain = nullptr;

}  // namespace skorvane::app
