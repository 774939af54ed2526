#pragma once
// Which of a text's matches are made: a preview records them for the user to choose from,
// and the apply makes the ones kept. Every match is found as without a choice, on the text
// as it was read, so that a dropped one leaves the others as they were found (look-behind,
// word edges and anchors keep their context).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/search/matcher.h"

namespace skorvane {

class MatchChoice {
  public:
    virtual ~MatchChoice() = default;
    // Whether the match, the `number`th of the text (from 0), is made.
    virtual bool Keep(std::size_t number, std::string_view text, const Match& match) = 0;
};

// One change a search would make: the bytes of the text as read that it replaces, and what
// takes their place.
struct FoundChange {
    std::size_t begin = 0, end = 0;
    std::string with;
    bool operator==(const FoundChange&) const = default;
};

// Makes every match and keeps a copy of each, and of the text they were found in.
class RecordedChanges : public MatchChoice {
  public:
    bool Keep(std::size_t number, std::string_view text, const Match& match) override;
    std::string TakeText() { return std::move(text_); }
    std::vector<FoundChange> TakeChanges() { return std::move(changes_); }

  private:
    std::string text_;
    std::vector<FoundChange> changes_;
};

// Makes the matches whose numbers are kept: `kept[n]` for the nth; none past its end.
class KeptNumbers : public MatchChoice {
  public:
    explicit KeptNumbers(const std::vector<bool>& kept) : kept_(kept) {}
    bool Keep(std::size_t number, std::string_view, const Match&) override {
        return number < kept_.size() && kept_[number];
    }

  private:
    const std::vector<bool>& kept_;
};

}  // namespace skorvane
