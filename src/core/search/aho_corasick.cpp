/*
 * Finds which of many keys occur in a text in one pass, using an automaton whose rows are indexed
 * by byte class rather than by byte. The constructor numbers the classes, builds a trie of the
 * keys with AddKey, then Link completes every missing step breadth first, so each state has a step
 * for every class. MarkFound then walks each range from the root one byte per step and follows
 * outLink_ chains to mark every key that ends at each position.
 */
#include "core/search/aho_corasick.h"

#include <algorithm>

namespace skorvane {
namespace {

// Marks a step that does not exist yet while the trie is built; Link replaces every one of them,
// so Step never returns it.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

}  // namespace

AhoCorasick::AhoCorasick(const std::vector<std::string>& keys) : keyCount_(keys.size()) {
    for (const std::string& key : keys) {
        // The first pass only flags the bytes that keys use; the loop below numbers them 1, 2, ...
        // in byte order. For keys "ab" and "b", 'a' gets class 1, 'b' gets class 2, and classes_
        // is 3.
        for (const char c : key) classOf_[static_cast<unsigned char>(c)] = 1;
        longest_ = std::max(longest_, key.size());
    }
    for (int b = 0; b < 256; ++b) {
        if (classOf_[b] != 0) classOf_[b] = static_cast<std::uint8_t>(classes_++);
    }
    // The root's row, state 0; each new state appends a row of the same width.
    next_.assign(classes_, kNone);
    // One entry per state: the first key ending there, or -1.
    firstKey_.push_back(-1);
    keyNext_.assign(keys.size(), -1);
    for (std::size_t k = 0; k < keys.size(); ++k) {
        // Empty keys never enter the trie, so they end at no state and are never found.
        if (!keys[k].empty()) AddKey(keys[k], static_cast<std::uint32_t>(k));
    }
    Link();
}

void AhoCorasick::AddKey(std::string_view key, std::uint32_t number) {
    std::uint32_t state = 0;
    for (const char c : key) {
        const std::size_t slot = state * classes_ + classOf_[static_cast<unsigned char>(c)];
        if (next_[slot] == kNone) {
            const auto added = static_cast<std::uint32_t>(firstKey_.size());
            next_[slot] = added;
            next_.resize(next_.size() + classes_, kNone);
            firstKey_.push_back(-1);
        }
        state = next_[slot];
    }
    // Pushes the key onto the front of this state's list, so a repeated key ends at the same state
    // and every copy is marked.
    keyNext_[number] = firstKey_[state];
    firstKey_[state] = static_cast<std::int32_t>(number);
}

// Breadth first: each state's missing steps are those of the state it falls back to, which
// is nearer the root and so already complete.
void AhoCorasick::Link() {
    const std::size_t states = firstKey_.size();
    // fall[s] is the state s falls back to; every child of the root falls back to the root, hence
    // 0.
    std::vector<std::uint32_t> fall(states, 0);
    outLink_.assign(states, -1);
    std::vector<std::uint32_t> queue;
    queue.reserve(states);
    for (std::size_t c = 0; c < classes_; ++c) {
        std::uint32_t& to = next_[c];
        if (to == kNone) {
            // A byte that starts no key leads from the root back to the root.
            to = 0;
        } else {
            queue.push_back(to);
        }
    }
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::uint32_t state = queue[head];
        const std::uint32_t back = fall[state];
        // The nearest state with keys on this state's fall-back chain. back was taken from the
        // queue earlier, so its outLink_ is already set. The root has no keys, so its children get
        // -1.
        outLink_[state] = firstKey_[back] >= 0 ? static_cast<std::int32_t>(back) : outLink_[back];
        for (std::size_t c = 0; c < classes_; ++c) {
            std::uint32_t& to = next_[state * classes_ + c];
            const std::uint32_t fallen = next_[back * classes_ + c];
            if (to == kNone) {
                to = fallen;
            } else {
                // The child falls back to where its fall-back state goes on the same class.
                fall[to] = fallen;
                queue.push_back(to);
            }
        }
    }
}

void AhoCorasick::MarkFound(std::string_view text, std::vector<char>& found) const {
    MarkFound(text, {{0, text.size()}}, found);
}

void AhoCorasick::MarkFound(std::string_view text,
                            const std::vector<std::pair<std::size_t, std::size_t>>& ranges,
                            std::vector<char>& found) const {
    // Nothing can be marked, so the text is not scanned.
    if (keyCount_ == 0 || ranges.empty()) return;
    // A state whose keys were marked in this pass is not followed again: the work beyond
    // the steps is bounded by the number of states.
    std::vector<char> marked(firstKey_.size(), 0);
    for (const auto& [begin, end] : ranges) {
        // Each range starts again at the root, so a key is only found if it lies wholly inside one
        // range.
        std::uint32_t state = 0;
        for (std::size_t i = begin; i < end; ++i) {
            state = Step(state, static_cast<unsigned char>(text[i]));
            // Begins at the state itself when keys end there, otherwise at the nearest keyed state
            // on its chain. Reaching a marked state stops the walk, because its chain was already
            // marked in full.
            for (std::int32_t at = firstKey_[state] >= 0 ? static_cast<std::int32_t>(state)
                                                         : outLink_[state];
                 at >= 0 && !marked[static_cast<std::size_t>(at)];
                 at = outLink_[static_cast<std::size_t>(at)]) {
                marked[static_cast<std::size_t>(at)] = 1;
                for (std::int32_t k = firstKey_[static_cast<std::size_t>(at)]; k >= 0;
                     k = keyNext_[static_cast<std::size_t>(k)]) {
                    found[static_cast<std::size_t>(k)] = 1;
                }
            }
        }
    }
}

}  // namespace skorvane
