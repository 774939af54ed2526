#include "core/search/lf_text.h"

#include <algorithm>

#include "core/lines/break_conversion.h"

namespace skorvane {

void LfText::Forget() {
    source_ = {};
    lf_.clear();
    crs_.clear();
    last_ = 0;
}

void LfText::Take(std::string_view crLfText) {
    if (crLfText.data() == source_.data() && crLfText.size() == source_.size()) return;
    Forget();
    source_ = crLfText;
    std::size_t at = FindCrLf(crLfText, 0);
    if (at == std::string_view::npos) return;  // no break: the text as it is
    lf_.reserve(crLfText.size());
    std::size_t copied = 0;
    for (; at != std::string_view::npos; at = FindCrLf(crLfText, at + 2)) {
        lf_.append(crLfText.substr(copied, at - copied));
        crs_.push_back(at);
        copied = at + 1;  // from the LF on
    }
    lf_.append(crLfText.substr(copied));
}

std::size_t LfText::ToCrLf(std::size_t at) const {
    // The breaks whose LF stands before `at`; break k's LF is at crs_[k] - k. Offsets come
    // in order as a rule, one match after the other: counted on from the last one's.
    std::size_t k = last_;
    if (k == 0 || crs_[k - 1] - (k - 1) < at) {
        while (k < crs_.size() && crs_[k] - k < at) ++k;
        last_ = k;
        return at + k;
    }
    std::size_t low = 0, high = crs_.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (crs_[middle] - middle < at) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return at + low;
}

std::size_t LfText::ToLf(std::size_t at) const {
    const auto before = std::lower_bound(crs_.begin(), crs_.end(), at);
    return at - static_cast<std::size_t>(before - crs_.begin());
}

std::string_view LfText::Source(std::size_t begin, std::size_t end) const {
    const std::size_t from = ToCrLf(begin);
    return source_.substr(from, ToCrLf(end) - from);
}

}  // namespace skorvane
