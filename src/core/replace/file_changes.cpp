#include "core/replace/file_changes.h"

#include <algorithm>

#include "core/replace/preview_sink.h"
#include "core/replace/run_loop.h"
#include "core/text/code_page.h"

namespace skorvane {
namespace {

// Records the changes of the one file it is given, where it would change.
class ChangesSink : public PreviewSink {
  public:
    std::optional<FileChanges> found;

    // One file, so one scan at a time.
    std::unique_ptr<MatchChoice> ChoiceFor(const ListedFile&) override {
        return std::make_unique<Into>(recorded_);
    }

  protected:
    void WouldChange(const ScannedFile& file) override {
        found =
            FileChanges{file.loaded.file.Stamp(), recorded_.TakeText(), recorded_.TakeChanges()};
    }

  private:
    struct Into : MatchChoice {
        explicit Into(RecordedChanges& to) : to(to) {}
        bool Keep(std::size_t number, std::string_view text, const Match& match) override {
            return to.Keep(number, text, match);
        }
        RecordedChanges& to;
    };
    RecordedChanges recorded_;
};

}  // namespace

std::optional<FileChanges> ChangesOf(const std::string& folder, const std::string& name,
                                     const EncodedBlocks& blocks, BreakMode breaks,
                                     TMemoStrings& work) {
    const std::vector<std::string> one{name};
    ChangesSink sink;
    RunOver({folder, one}, blocks, breaks, work, sink);
    return std::move(sink.found);
}

ChangeViews::ChangeViews(const FileChanges& file, std::size_t context)
    : file_(file), context_(context) {
    lineStarts_.push_back(0);
    const std::string_view text = file.text;
    for (std::size_t at = text.find("\r\n"); at != std::string_view::npos;
         at = text.find("\r\n", at + 2)) {
        lineStarts_.push_back(at + 2);
    }
}

ChangeView ChangeViews::operator[](std::size_t number) const {
    const FoundChange& change = file_.changes[number];
    const std::string_view text = file_.text;
    // The last line that starts at or before the change.
    const auto first = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), change.begin) - 1;
    ChangeView view;
    view.line = static_cast<std::size_t>(first - lineStarts_.begin()) + 1;
    std::size_t leadFrom = *first;
    if (change.begin - leadFrom > context_) {
        leadFrom = change.begin - context_;
        while (leadFrom < change.begin && CutsUtf8Sequence(text, leadFrom)) ++leadFrom;
        view.leadCut = true;
    }
    // A change that ends with a line's break ends its lines there.
    const bool endsLine =
        change.end > change.begin && change.end >= 2 && text.substr(change.end - 2, 2) == "\r\n";
    // The line's end is looked for only as far as the view reaches: a line may be megabytes
    // long, with a view asked for each of its changes.
    const std::string_view reach = text.substr(0, std::min(text.size(), change.end + context_ + 2));
    std::size_t tailTo =
        endsLine ? change.end : std::min(reach.find("\r\n", change.end), text.size());
    if (tailTo - change.end > context_) {
        tailTo = change.end + context_;
        while (tailTo > change.end && CutsUtf8Sequence(text, tailTo)) --tailTo;
        view.tailCut = true;
    }
    view.lead = text.substr(leadFrom, change.begin - leadFrom);
    view.taken = text.substr(change.begin, change.end - change.begin);
    view.put = change.with;
    view.tail = text.substr(change.end, tailTo - change.end);
    return view;
}

}  // namespace skorvane
