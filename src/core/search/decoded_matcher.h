#pragma once
// A search by meaning in a file of a single-byte legacy code page: its bytes read as the
// characters they stand for, in UTF-8, by a matcher of UTF-8 text, and each match brought
// back to the file's bytes, its replacement in the file's page.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/search/matcher.h"

namespace skorvane {

// A single-byte code page: the character of each byte, and UTF-8 text in the page.
class SingleBytePage {
  public:
    // `characters`: each byte's in UTF-8; empty for a byte the page leaves out.
    explicit SingleBytePage(const std::array<std::string, 256>& characters);
    const std::string& Character(unsigned char byte) const { return characters_[byte]; }
    // Nothing where the page cannot hold every character.
    std::optional<std::string> Encode(std::string_view utf8) const;

  private:
    std::array<std::string, 256> characters_;
    std::map<std::string, char, std::less<>> bytes_;
};

class DecodedMatcher : public Matcher {
  public:
    DecodedMatcher(std::unique_ptr<Matcher> inner, std::shared_ptr<const SingleBytePage> page);
    void Reset() override;
    std::optional<Match> Next(std::string_view text, std::size_t from, StopPoller& stop) override;
    // A replacement that the page cannot hold came: nothing was matched from there on, and
    // the text is not to be kept.
    bool PageCannotHold() const { return cannotHold_; }

  private:
    void Decode(std::string_view text);
    std::size_t ByteAt(std::size_t decoded) const;

    std::unique_ptr<Matcher> inner_;
    std::shared_ptr<const SingleBytePage> page_;
    std::string_view source_;
    std::string decoded_;
    std::vector<std::size_t> starts_;  // the decoded offset of each byte, and of the end
    std::string with_;
    bool cannotHold_ = false;
};

}  // namespace skorvane
