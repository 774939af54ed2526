/*
 * Wraps RunOver with a SaveSink: a plain run hands it every listed name, while ApplyPlan narrows
 * the list to the plan's taken files and also gives the sink each one's stamp as read and its kept
 * changes. Both give the journal header the search's options, and for a list its rows.
 */
#include "core/replace/replace_run.h"

#include "core/search/joined_lines.h"

namespace skorvane {
namespace {

// The journal keeps how the search read its text, and a list's rows.
RunOptions WithSearchOptions(RunOptions options, const EncodedBlocks& blocks) {
    options.header.options = blocks.utf8.options;
    // Pairs already in the passed header are dropped, so a single block always leaves them empty
    // and a list's header holds its own rows alone.
    options.header.pairs.clear();
    if (blocks.IsList()) {
        for (const EncodedBlocks* row : blocks.Rows()) {
            // Each row's search and replacement are stored joined into one string, beside that
            // row's own options.
            options.header.pairs.push_back({JoinedLines(row->utf8.search),
                                            JoinedLines(row->utf8.replacement), row->utf8.options});
        }
        options.header.onePass = blocks.onePass;
    }
    return options;
}

}  // namespace

RunResult RunReplace(const std::string& folder, const std::vector<std::string>& names,
                     const EncodedBlocks& blocks, TMemoStrings& work, RunMonitor* monitor,
                     const RunOptions& options) {
    SaveSink sink(folder, names.size(), WithSearchOptions(options, blocks));
    RunResult result = RunOver({folder, names}, blocks, options.breaks, work, sink, monitor);
    result.journalRun = sink.JournalRun();
    return result;
}

// The simpler forms are lifted to EncodedBlocks and run with default RunOptions.
RunResult RunReplace(const std::string& folder, const std::vector<std::string>& names,
                     const ReplaceBlocks& blocks, TMemoStrings& work, RunMonitor* monitor) {
    return RunReplace(folder, names, EncodedBlocks::Bytes(blocks), work, monitor);
}

RunResult RunReplace(const std::string& folder, const std::vector<std::string>& names,
                     const TMemoStrings& search, const TMemoStrings& replacement,
                     TMemoStrings& work, RunMonitor* monitor) {
    return RunReplace(folder, names, ReplaceBlocks::Of(search, replacement), work, monitor);
}

AppliedPlan ApplyPlan(const std::string& folder, const std::vector<std::string>& names,
                      const RunPlan& plan, const EncodedBlocks& blocks, TMemoStrings& work,
                      RunMonitor* monitor, const RunOptions& options) {
    // Parallel vectors, one entry per taken file in plan order: its name, its index in `names`,
    // its stamp as read, its kept changes.
    std::vector<std::string> planned;
    std::vector<std::size_t> places;
    std::vector<FileStamp> read;
    std::vector<std::vector<bool>> kept;
    for (const PlannedFile& file : plan.changes) {
        if (!file.Taken()) continue;  // left as it is
        planned.push_back(names[file.index]);
        // Keeps each file's index in the full list, since the run numbers only the planned files.
        // With files 2, 5 and 9 planned and 5 dropped, the run sees places 0 and 1, and IndexOf
        // maps them back to 2 and 9.
        places.push_back(file.index);
        read.push_back(file.read);
        kept.push_back(file.kept);
    }
    SaveSink sink(folder, planned.size(), WithSearchOptions(options, blocks), std::move(read),
                  std::move(kept));
    AppliedPlan applied;
    applied.result =
        RunOver({folder, planned, &places}, blocks, options.breaks, work, sink, monitor);
    applied.result.journalRun = sink.JournalRun();
    // The planned files the sink left unapplied.
    applied.left = sink.LeftSince();
    return applied;
}

}  // namespace skorvane
