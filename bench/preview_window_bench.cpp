// How long the preview window takes to show the plan of many files, from the end of the
// preview's scan to its list painted: bench_preview_window [FILES] (100,000 by default).
// bench_preview_window changes FOLDER: how long selecting a file of many changes takes, from
// the selection to its changes painted, for a 20 MB file of 200,000 changes in many lines
// and in one line (written in FOLDER, removed after).

#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QListView>
#include <QTableView>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "app/preview.h"
#include "core/replace/plan_sink.h"
#include "core/text/code_page.h"
#include "platform/application.h"

namespace {

using skorvane::app::PreviewedRun;
using skorvane::app::TfrmPreview;

int PlanOfManyFiles(std::size_t files) {
    PreviewedRun run;
    run.folder = "/nonexistent";
    for (std::size_t i = 0; i < files; ++i) {
        run.names.push_back("folder/file-" + std::to_string(i) + ".txt");
        run.plan.changes.push_back({i, i % 7 + 1, {}});
    }
    run.counts.changed = files;
    skorvane::TMemoStrings work;
    QElapsedTimer clock;
    clock.start();
    TfrmPreview preview(nullptr, std::move(run), work);
    preview.show();
    preview.lstFiles->viewport()->repaint();
    QApplication::processEvents();
    std::printf("%zu files: the preview window shown with its list in %lld ms\n", files,
                static_cast<long long>(clock.elapsed()));
    return 0;
}

// 200,000 times "cat" in 20 MB: in lines of 100 bytes, or in one line.
std::string ManyChanges(bool oneLine) {
    std::string text;
    text.reserve(20'000'000 + 200'000);
    const std::string filler(96, 'x');
    for (int i = 0; i < 200'000; ++i) {
        text += filler;
        text += "cat";
        text += oneLine ? " " : "\n";
    }
    return text;
}

// Every occurrence in a line, so that one line can hold them all.
skorvane::EncodedBlocks CatForDog() {
    skorvane::TMemoStrings search, replacement;
    search.SetText("cat");
    replacement.SetText("dog");
    return skorvane::EncodedBlocks::For(
        skorvane::ReplaceBlocks::Of(search, replacement, skorvane::SearchOptions{.all = true}),
        skorvane::kAutoCodePage);
}

int SelectingAFileOfManyChanges(const std::string& folder) {
    for (const bool oneLine : {false, true}) {
        {
            std::ofstream(folder + "/a.txt") << "cat\n";
            std::ofstream(folder + "/big.txt") << ManyChanges(oneLine);
        }
        PreviewedRun run;
        run.folder = folder;
        run.names = {"a.txt", "big.txt"};
        run.blocks = CatForDog();
        skorvane::TMemoStrings work;
        QElapsedTimer scanClock;
        scanClock.start();
        skorvane::PlannedRun planned = skorvane::PlanRun(folder, run.names, run.blocks, work);
        std::printf("the preview's scan: %lld ms\n", static_cast<long long>(scanClock.elapsed()));
        run.plan = std::move(planned.plan);
        run.counts = planned.result.counts;
        TfrmPreview preview(nullptr, std::move(run), work);
        preview.show();
        QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        preview.lstFiles->setCurrentIndex(preview.lstFiles->model()->index(1, 0));
        const qint64 read = clock.elapsed();
        preview.lstChanges->viewport()->repaint();
        QApplication::processEvents();
        const qint64 painted = clock.elapsed();
        // To the last change and back.
        preview.lstChanges->scrollToBottom();
        preview.lstChanges->viewport()->repaint();
        QApplication::processEvents();
        const qint64 scrolled = clock.elapsed();
        // A letter typed in the list.
        QKeyEvent letter(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(preview.lstChanges, &letter);
        std::printf("a letter typed in the changes: %lld ms\n",
                    static_cast<long long>(clock.elapsed() - scrolled));
        std::printf(
            "%s: %d changes; selected and read in %lld ms, painted at %lld ms, scrolled to the "
            "last and painted at %lld ms\n",
            oneLine ? "one line of 20 MB" : "200,000 lines, 20 MB",
            preview.lstChanges->model()->rowCount(), static_cast<long long>(read),
            static_cast<long long>(painted), static_cast<long long>(scrolled));
        ::unlink((folder + "/a.txt").c_str());
        ::unlink((folder + "/big.txt").c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    skorvane::vcl::TApplication application(argc, argv);
    if (argc > 2 && std::strcmp(argv[1], "changes") == 0) {
        return SelectingAFileOfManyChanges(argv[2]);
    }
    return PlanOfManyFiles(argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000);
}
