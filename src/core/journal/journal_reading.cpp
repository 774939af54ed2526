/*
 * Reads the journal for listing and bookkeeping. ChangedFiles folds a run log's entries into one
 * chain per file, joining an entry to the chain whose last entry placed exactly the stamp this one
 * read. ListJournal and TellRunsThatLeft walk the runs from newest back, skipping any whose log
 * cannot be read: ListJournal counts each run's chains, and TellRunsThatLeft appends a Placed
 * record to the newest run whose chain ends at a restamped file.
 */
#include "core/journal/journal_reading.h"

#include <map>

namespace skorvane {

std::vector<ChangedFile> ChangedFiles(const RunLog& log) {
    // The chains by what their last entry left: a later entry that read exactly that
    // continues the chain.
    std::vector<ChangedFile> chains;
    std::map<FileStamp, std::size_t> byLast;
    for (const LoggedFile& f : log.files) {
        // Entries never placed, or already restored, neither start nor continue a chain.
        if (!f.placed || f.restored) continue;
        const auto continued = byLast.find(f.old);
        if (continued != byLast.end()) {
            const std::size_t chain = continued->second;
            // The chain is re-keyed under its newest stamp. If A placed s1 and B read s1 and
            // placed s2, the chain is found by s2 alone.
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

void TellRunsThatLeft(const JournalFolder& journal,
                      std::vector<std::pair<FileStamp, FileStamp>> restamped,
                      const std::string& except) {
    std::map<FileStamp, FileStamp> pending(restamped.begin(), restamped.end());
    const std::vector<std::string> runs = journal.Runs();
    // Newest first. Erasing each match from `pending` gives a restamp to one run only, and the
    // loop ends once none are left.
    for (auto it = runs.rbegin(); it != runs.rend() && !pending.empty(); ++it) {
        if (*it == except) continue;
        const std::optional<RunFolder> run = journal.OpenRun(*it);
        const std::optional<RunLog> log = run ? run->ReadLog() : std::nullopt;
        if (!log) continue;
        const RunLogWriter writer(*log);
        std::string records;
        for (const ChangedFile& changed : ChangedFiles(*log)) {
            const auto found = pending.find(*changed.last->placed);
            if (found == pending.end()) continue;
            records += writer.Placed(changed.last->number, found->second);
            pending.erase(found);
        }
        // All of a run's records go in one append.
        if (!records.empty()) run->AppendToLog(records);
    }
}

std::string NewestRunId(const std::string& journal) {
    const std::optional<JournalFolder> folder = JournalFolder::Open(journal, false);
    if (!folder) return {};
    const std::vector<std::string> runs = folder->Runs();
    // Runs() is oldest first, so back() is the newest.
    return runs.empty() ? std::string() : runs.back();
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
    // Only readable runs count toward `most`.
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
