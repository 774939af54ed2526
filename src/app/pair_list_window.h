#pragma once
// The window of a list of pairs ("Список замен"): rows of a search, a replacement and the
// search options, run together over the main window's files. While it is open, the main
// window's runs take the list in place of its two boxes.

#include <QLabel>
#include <QRadioButton>
#include <QTableView>
#include <functional>

#include "app/pair_list_model.h"
#include "core/replace/blocks.h"
#include "platform/controls.h"
#include "platform/form.h"

namespace skorvane::app {

class TfrmPairList : public vcl::TForm {
  public:
    TfrmPairList();

    QTableView* grdPairs;
    vcl::TButton* cmdAdd;
    vcl::TButton* cmdDelete;
    vcl::TButton* cmdUp;
    vcl::TButton* cmdDown;
    vcl::TButton* cmdImport;
    vcl::TButton* cmdExport;
    // Why the list cannot be run, where it cannot: the first faulty row, in red.
    QLabel* lblFault;
    QRadioButton* optInOrder;
    QRadioButton* optOnePass;
    vcl::TButton* cmdRepl;
    vcl::TButton* cmdPreview;
    vcl::TButton* cmdClose;

    PairListModel& Model() { return *model_; }
    // The rows and the choice of order, as a run takes them.
    ReplaceList List() const;

    // After each change of the rows or of the order, and when the window opens or closes.
    std::function<void()> onChange;
    // "Заменить" and "Просмотреть изменения…", each told the button it came from.
    std::function<void(QWidget* from)> onReplace;
    std::function<void(QWidget* from)> onPreview;

  protected:
    void keyPressEvent(QKeyEvent* event) override;  // Escape closes
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void CreateTable();
    QLayout* CreateRowButtons();
    QLayout* CreateRunButtons();
    void ConnectEvents();
    void ConnectKeys();
    void SetTabOrder();

    int CurrentRow() const;
    void MakeCurrent(int row, int column);
    void AddRow();
    void DeleteRow();
    void MoveRow(int by);
    void Import();
    void Export();
    void Changed();
    void ShowFault();

    PairListModel* model_;
};

}  // namespace skorvane::app
