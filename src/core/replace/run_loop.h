#pragma once
// The run over a list of files: each loaded, scanned against the search block, and handed
// to the run's sink.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/disk/fd.h"
#include "core/disk/file_stamp.h"
#include "core/lines/kept_breaks.h"
#include "core/lines/memo_strings.h"
#include "core/replace/blocks.h"
#include "core/replace/file_sink.h"
#include "core/replace/run_monitor.h"
#include "core/replace/run_outcome.h"

namespace skorvane {

// The path of a listed file: the folder, one "/", the name ("/" and "a" give "//a"); a name
// that is a path of its own (from a list of files) is relative to the folder, or absolute.
std::string ListedFilePath(const std::string& folder, const std::string& name);

// A listed regular file as it is now: which file it is, and its size.
struct ListedSize {
    FileIdentity file;
    std::uint64_t bytes = 0;
};
// The listed regular files of the folder `at` (none where it could not be opened), a name at
// a time (a file under two names comes twice).
std::vector<ListedSize> ListedSizes(const Fd& at, std::span<const std::string> names);
// Their sizes together, each file once however many names lead to it: what a run reads, and
// what the journal would have to keep at most.
std::uint64_t BytesOfDistinct(std::vector<ListedSize> sizes);
std::uint64_t ListedBytes(const std::string& folder, std::span<const std::string> names);

// The files a run goes through, in order. Where they are a part of a longer list (an apply
// goes through the planned files alone), `places` gives each one's index in that list.
struct RunList {
    const std::string& folder;
    const std::vector<std::string>& names;
    const std::vector<std::size_t>* places = nullptr;
    std::size_t IndexOf(std::size_t place) const { return places ? (*places)[place] : place; }
};

// Loads and scans each file in turn and hands it to the sink, each file once: a name of a
// file met before (a name listed twice, a hard or symbolic link, "./a" beside "a") is
// passed by, unchanged, since a second pass would replace in what the first one wrote. A
// file holding a NUL byte, and a legacy file whose code page cannot hold the texts, are
// never scanned. An error that the sink does not take ends the run and leaves it. Memory
// that runs out anywhere gives EInvalidOperation ("Text exceeds memo capacity").
RunResult RunOver(const RunList& list, const EncodedBlocks& blocks, BreakMode breaks,
                  TMemoStrings& work, FileSink& sink, RunMonitor* monitor = nullptr);

}  // namespace skorvane
