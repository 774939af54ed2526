// How long the preview window takes to show the plan of many files, from the end of the
// preview's scan to its list painted: bench_preview_window [FILES] (100,000 by default).

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <cstdio>
#include <cstdlib>

#include "app/preview.h"
#include "platform/application.h"

int main(int argc, char** argv) {
    skorvane::vcl::TApplication application(argc, argv);
    const std::size_t files = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    skorvane::app::PreviewedRun run;
    run.folder = "/nonexistent";
    for (std::size_t i = 0; i < files; ++i) {
        run.names.push_back("folder/file-" + std::to_string(i) + ".txt");
        run.plan.changes.push_back({i, i % 7 + 1, {}});
    }
    run.counts.changed = files;
    skorvane::TMemoStrings work;
    QElapsedTimer clock;
    clock.start();
    skorvane::app::TfrmPreview preview(nullptr, std::move(run), work);
    preview.show();
    preview.lstFiles->viewport()->repaint();
    QApplication::processEvents();
    std::printf("%zu files: the preview window shown with its list in %lld ms\n", files,
                static_cast<long long>(clock.elapsed()));
    return 0;
}
