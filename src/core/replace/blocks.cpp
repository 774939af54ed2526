#include "core/replace/blocks.h"

#include <algorithm>
#include <array>
#include <functional>

#include "core/errors.h"
#include "core/lines/text_search.h"
#include "core/text/code_page.h"

namespace skorvane {
namespace {

std::vector<std::string> LinesOf(const TMemoStrings& box) {
    std::vector<std::string> lines;
    for (TMemoStrings::Index i = 0, n = box.Count(); i < n; ++i) lines.push_back(box.Get(i));
    return lines;
}

bool AllAscii(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        for (const char c : line) {
            if (static_cast<unsigned char>(c) >= 0x80) return false;
        }
    }
    return true;
}

std::optional<std::vector<std::string>> LinesIn(const std::vector<std::string>& lines,
                                                const std::string& page) {
    std::vector<std::string> converted;
    for (const std::string& line : lines) {
        std::optional<std::string> bytes = FromUtf8(line, page);
        if (!bytes) return std::nullopt;
        converted.push_back(std::move(*bytes));
    }
    return converted;
}

// What the working text, just loaded, holds of UTF-8. Its runs are cut only at CR LF, so
// no character spans two of them.
Utf8Census CensusOf(const TMemoStrings& work) {
    Utf8Census census;
    work.ForEachRun([&](std::string_view run) { census.Add(run); });
    return census;
}

// Bytes that a file holds where the blocks match in it: a literal search's first line, or
// what its pattern requires; empty where nothing is known.
std::string RequiredOf(const ReplaceBlocks& blocks) {
    if (blocks.Literal()) return blocks.search.empty() ? std::string() : blocks.search[0];
    return blocks.compiled ? blocks.compiled->required : std::string();
}

// The bytes of `utf8` in the page, where each of its characters has one byte alone there (so
// that a decoded text holding `utf8` holds these bytes).
std::optional<std::string> OnlyBytesOf(const SingleBytePage& page, const std::string& utf8) {
    std::optional<std::string> bytes = page.Encode(utf8);
    if (!bytes) return std::nullopt;
    for (const char byte : *bytes) {
        int same = 0;
        for (int b = 0; b < 256; ++b) {
            if (page.Character(b) == page.Character(static_cast<unsigned char>(byte))) ++same;
        }
        if (same != 1) return std::nullopt;
    }
    return bytes;
}

// Where a file could be read either way and the texts differ, what each reading needs.
std::vector<std::string> RequiredTexts(const EncodedBlocks& blocks) {
    std::vector<std::string> texts{RequiredOf(blocks.utf8)};
    if (blocks.decoding) {
        std::optional<std::string> bytes = OnlyBytesOf(*blocks.decoding, texts[0]);
        if (!bytes) return {};
        texts.push_back(*bytes);
    } else if (blocks.legacy) {
        texts.push_back(RequiredOf(*blocks.legacy));
    } else if (!blocks.sameBytes) {
        return {};  // a legacy file is told that the page cannot hold the texts
    }
    for (const std::string& text : texts) {
        if (text.empty()) return {};
    }
    return texts;
}

// A literal search of the same bytes for every file finds its first line as fast alone.
EncodedBlocks WithRequired(EncodedBlocks blocks) {
    if (!(blocks.sameBytes && blocks.utf8.Literal())) blocks.required = RequiredTexts(blocks);
    return blocks;
}

ReplaceBlocks Compiled(ReplaceBlocks blocks, bool utf) {
    blocks.compiled = CompileSearch(blocks.search, blocks.replacement, blocks.options, utf);
    return blocks;
}

// The legacy page's blocks where the search compiles in bytes (a pattern may name a
// character no page has: \x{436}); else none, as where the page cannot hold the texts.
std::optional<ReplaceBlocks> CompiledInBytes(ReplaceBlocks blocks) {
    try {
        return Compiled(std::move(blocks), false);
    } catch (const EInvalidOperation&) {
        return std::nullopt;
    }
}

// The page as a table of one byte a character; none where a search by the bytes as typed
// needs none, or the page takes several bytes for a character (then many bytes are no
// character alone).
std::shared_ptr<const SingleBytePage> DecodingPage(const ReplaceBlocks& blocks,
                                                   const std::string& page) {
    if (blocks.Literal() || page.empty()) return nullptr;
    std::array<std::string, 256> characters;
    int missing = 0;
    for (std::size_t b = 0; b < characters.size(); ++b) {
        std::optional<std::string> character = ToUtf8(std::string(1, static_cast<char>(b)), page);
        if (character && !character->empty()) {
            characters[b] = std::move(*character);
        } else {
            ++missing;
        }
    }
    constexpr int kMostMissing = 16;
    if (missing > kMostMissing) return nullptr;
    return std::make_shared<const SingleBytePage>(characters);
}

// The encoding of one row for a file whose census `census` gives, where asked.
FileBlocks RowBlocksFor(const EncodedBlocks& encoded,
                        const std::function<const Utf8Census&()>& census) {
    if (encoded.decoding) {
        if (census().LooksLikeUtf8()) return {&encoded.utf8};
        FileBlocks decoded{&encoded.utf8};
        decoded.decode = encoded.decoding;
        return decoded;
    }
    if (encoded.sameBytes) return {&encoded.utf8};
    if (census().LooksLikeUtf8()) return {&encoded.utf8};
    if (!encoded.legacy) {  // a file in a legacy page cannot be searched at all
        FileBlocks none;
        none.pageCannotHold = true;
        return none;
    }
    return {&*encoded.legacy, census().sequences > 0};
}

// A row's search as the automaton finds it; empty where it is no literal one.
std::string KeyOf(const ReplaceBlocks& blocks) {
    if (!blocks.Literal() || blocks.search.empty()) return {};
    return blocks.search[0];
}

std::shared_ptr<const ListKeys> KeysOf(const std::vector<const EncodedBlocks*>& rows) {
    std::vector<std::string> utf8, legacy;
    for (const EncodedBlocks* row : rows) {
        utf8.push_back(KeyOf(row->utf8));
        legacy.push_back(row->legacy ? KeyOf(*row->legacy) : row->sameBytes ? utf8.back() : "");
    }
    return std::make_shared<const ListKeys>(ListKeys{AhoCorasick(utf8), AhoCorasick(legacy)});
}

std::vector<std::string> TextsOf(const ReplaceList& list) {
    std::vector<std::string> texts;
    for (const ReplaceBlocks& row : list.rows) {
        texts.insert(texts.end(), row.search.begin(), row.search.end());
        texts.insert(texts.end(), row.replacement.begin(), row.replacement.end());
    }
    return texts;
}

EncodedBlocks Listed(std::vector<EncodedBlocks> rows, bool onePass) {
    if (rows.empty()) throw EInvalidOperation(kEmptyPairList);
    EncodedBlocks first = std::move(rows.front());
    if (rows.size() == 1) return first;
    first.otherRows.assign(std::make_move_iterator(rows.begin() + 1),
                           std::make_move_iterator(rows.end()));
    first.required.clear();  // a row may come to match by what the rows before it write
    first.onePass = onePass;
    first.keys = KeysOf(first.Rows());
    return first;
}

}  // namespace

std::vector<const EncodedBlocks*> EncodedBlocks::Rows() const {
    std::vector<const EncodedBlocks*> rows{this};
    for (const EncodedBlocks& row : otherRows) rows.push_back(&row);
    return rows;
}

EncodedBlocks EncodedBlocks::ForList(const ReplaceList& list, const std::string& chosenPage) {
    const std::string page = PageForTexts(chosenPage, TextsOf(list));
    std::vector<EncodedBlocks> rows;
    for (const ReplaceBlocks& row : list.rows) rows.push_back(Of(row, page));
    return Listed(std::move(rows), list.onePass);
}

EncodedBlocks EncodedBlocks::BytesList(const ReplaceList& list) {
    std::vector<EncodedBlocks> rows;
    for (const ReplaceBlocks& row : list.rows) rows.push_back(Bytes(row));
    return Listed(std::move(rows), list.onePass);
}

ReplaceBlocks ReplaceBlocks::Of(const TMemoStrings& search, const TMemoStrings& replacement,
                                const SearchOptions& options) {
    return {LinesOf(search), LinesOf(replacement), options};
}

EncodedBlocks EncodedBlocks::Bytes(const ReplaceBlocks& blocks) {
    const ReplaceBlocks compiled = Compiled(blocks, true);
    return WithRequired({compiled, compiled, true});
}

EncodedBlocks EncodedBlocks::Of(const ReplaceBlocks& utf8, const std::string& legacyPage) {
    if (auto decoding = DecodingPage(utf8, legacyPage)) {
        EncodedBlocks blocks{Compiled(utf8, true), std::nullopt, false};
        blocks.decoding = std::move(decoding);
        return WithRequired(std::move(blocks));
    }
    if (AllAscii(utf8.search) && AllAscii(utf8.replacement)) return Bytes(utf8);
    EncodedBlocks blocks{Compiled(utf8, true), std::nullopt, false};
    if (legacyPage.empty()) return blocks;
    auto search = LinesIn(utf8.search, legacyPage);
    auto replacement = LinesIn(utf8.replacement, legacyPage);
    if (search && replacement) {
        blocks.legacy = CompiledInBytes({*search, *replacement, utf8.options});
    }
    return WithRequired(std::move(blocks));
}

EncodedBlocks EncodedBlocks::For(const ReplaceBlocks& utf8, const std::string& chosenPage) {
    std::vector<std::string> texts = utf8.search;
    texts.insert(texts.end(), utf8.replacement.begin(), utf8.replacement.end());
    return Of(utf8, PageForTexts(chosenPage, texts));
}

// A file that holds none of the required texts has no match in any reading, so it is not
// read again to tell its encoding, nor searched.
FileBlocks BlocksFor(const TMemoStrings& work, const EncodedBlocks& encoded) {
    // Read in the runs of the text as loaded, which no text without a CR LF spans, so that the
    // line list is left as it was for the search after.
    const auto occurs = [&work](const std::string& text) {
        bool found = false;
        work.ForEachRun([&](std::string_view run) {
            found = found || FindBytes(run, text) != std::string_view::npos;
        });
        return found;
    };
    if (!encoded.required.empty() &&
        std::none_of(encoded.required.begin(), encoded.required.end(), occurs)) {
        return {};
    }
    std::optional<Utf8Census> census;
    return RowBlocksFor(encoded, [&]() -> const Utf8Census& {
        if (!census) census = CensusOf(work);
        return *census;
    });
}

// The census is taken once, where a row first needs it.
ListFileBlocks ListBlocksFor(const TMemoStrings& work, const EncodedBlocks& encoded) {
    std::optional<Utf8Census> census;
    const auto take = [&]() -> const Utf8Census& {
        if (!census) census = CensusOf(work);
        return *census;
    };
    ListFileBlocks list;
    for (const EncodedBlocks* row : encoded.Rows()) {
        list.rows.push_back(RowBlocksFor(*row, take));
        list.pageCannotHold = list.pageCannotHold || list.rows.back().pageCannotHold;
    }
    if (encoded.keys) {
        const bool legacy = census && !census->LooksLikeUtf8();
        list.keys = legacy ? &encoded.keys->legacy : &encoded.keys->utf8;
    }
    return list;
}

}  // namespace skorvane
