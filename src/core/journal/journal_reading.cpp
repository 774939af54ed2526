#include "core/journal/journal_reading.h"

#include <map>

namespace skorvane {

std::vector<ChangedFile> ChangedFiles(const RunLog& log) {
    // The chains by what their last entry left: a later entry that read exactly that
    // continues the chain.
    std::vector<ChangedFile> chains;
    std::map<FileStamp, std::size_t> byLast;
    for (const LoggedFile& f : log.files) {
        if (!f.placed || f.restored) continue;
        const auto continued = byLast.find(f.old);
        if (continued != byLast.end()) {
            const std::size_t chain = continued->second;
            byLast.erase(continued);
            chains[chain].last = &f;
            byLast[*f.placed] = chain;
        } else if (f.oldKept) {
            byLast[*f.placed] = chains.size();
            chains.push_back({&f, &f});
        }
    }
    return chains;
}

void TellRunThatLeft(const JournalFolder& journal, const FileStamp& left, const FileStamp& now,
                     const std::string& except) {
    const std::vector<std::string> runs = journal.Runs();
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        if (*it == except) continue;
        const std::optional<RunFolder> run = journal.OpenRun(*it);
        const std::optional<RunLog> log = run ? run->ReadLog() : std::nullopt;
        if (!log) continue;
        for (const ChangedFile& changed : ChangedFiles(*log)) {
            if (*changed.last->placed != left) continue;
            run->AppendToLog(RunLogWriter(*log).Placed(changed.last->number, now));
            return;
        }
    }
}

std::string DamagedRun(const RunFolder& run) {
    return run.Path() + " is damaged; read as far as it is whole";
}

std::vector<JournalEntry> ListJournal(const std::string& journal,
                                      std::vector<std::string>* problems, std::size_t most) {
    std::vector<JournalEntry> entries;
    const std::optional<JournalFolder> folder = JournalFolder::Open(journal, false);
    if (!folder) return entries;
    const std::vector<std::string> runs = folder->Runs();
    for (auto it = runs.rbegin(); it != runs.rend() && entries.size() < most; ++it) {
        const std::optional<RunFolder> run = folder->OpenRun(*it);
        const std::optional<RunLog> log = run ? run->ReadLog() : std::nullopt;
        if (!log) {
            if (problems) problems->push_back(journal + "/" + *it + " is no run of this program");
            continue;
        }
        if (log->damaged && problems) problems->push_back(DamagedRun(*run));
        JournalEntry entry{*it, log->header, 0};
        entry.changed = ChangedFiles(*log).size();
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace skorvane
