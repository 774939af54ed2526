#pragma once
// A line list written straight from the segment rules on one string, slow and plain, for
// tests to hold the real one against.

#include <string>
#include <utility>
#include <vector>

#include "core/lines/memo_strings.h"

namespace skorvane::testing {

using Index = TMemoStrings::Index;

// The line list's rules written straight on one string: segments are the pieces between
// CR LF pairs; every edit is a byte edit at a segment's offset.
class ReferenceText {
  public:
    explicit ReferenceText(std::string text) : t_(std::move(text)) {}
    const std::string& Text() const { return t_; }

    Index Count() const {
        const auto s = Segments();
        return LastSegment() + (t_.size() == s.back().first ? 0 : 1);
    }
    std::string Get(Index i) const {
        if (i < 0 || i > LastSegment()) return {};
        const auto [at, len] = Segments()[i];
        return t_.substr(at, len);
    }
    void Put(Index i, const std::string& s) {
        if (i < 0 || i > LastSegment()) return;
        const auto [at, len] = Segments()[i];
        t_.replace(at, len, s);
    }
    void Insert(Index i, const std::string& s) {
        if (i < 0) return;
        if (i <= LastSegment()) {
            t_.insert(Segments()[i].first, s + "\r\n");
        } else if (i == LastSegment() + 1 && Segments().back().second > 0) {
            t_ += "\r\n" + s;
        }
    }
    void Delete(Index i) {
        if (i < 0 || i > LastSegment()) return;
        const auto [at, len] = Segments()[i];
        t_.erase(at, i < LastSegment() ? len + 2 : len);
    }

  private:
    std::vector<std::pair<std::size_t, std::size_t>> Segments() const {
        std::vector<std::pair<std::size_t, std::size_t>> segments;
        std::size_t start = 0;
        for (std::size_t at; (at = t_.find("\r\n", start)) != std::string::npos; start = at + 2) {
            segments.emplace_back(start, at - start);
        }
        segments.emplace_back(start, t_.size() - start);
        return segments;
    }
    Index LastSegment() const { return static_cast<Index>(Segments().size()) - 1; }

    std::string t_;
};

}  // namespace skorvane::testing
