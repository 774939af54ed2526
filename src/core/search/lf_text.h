#pragma once
// The working text as a pattern reads it: each CR LF one LF, as Perl reads a file of LF
// breaks, so that "\n", "\s" or "[^a]" take a line break as one character. Offsets go both
// ways; a break's LF stands for its CR LF, so no offset falls between the two.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace skorvane {

class LfText {
  public:
    // Made again only for another text than the one before, or after Forget.
    void Take(std::string_view crLfText);
    void Forget();
    std::string_view Text() const { return lf_.empty() && crs_.empty() ? source_ : lf_; }
    // The offset in the working text of the LF text's `at`, and back.
    std::size_t ToCrLf(std::size_t at) const;
    std::size_t ToLf(std::size_t at) const;
    // The bytes of the working text that [begin, end) of the LF text stands for.
    std::string_view Source(std::size_t begin, std::size_t end) const;

  private:
    std::string_view source_;
    std::string lf_;
    std::vector<std::size_t> crs_;  // the working text's offset of each CR LF's CR
    mutable std::size_t last_ = 0;  // the breaks before the offset asked for last
};

}  // namespace skorvane
