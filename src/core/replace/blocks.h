#pragma once
// What a run searches for and puts in its place, in each encoding a file may be in.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/lines/memo_strings.h"
#include "core/search/aho_corasick.h"
#include "core/search/compiled_search.h"
#include "core/search/decoded_matcher.h"
#include "core/search_options.h"

namespace skorvane {

// The lines of the search box and of the replacement box, read once for a run, and how the
// search reads them.
struct ReplaceBlocks {
    std::vector<std::string> search;
    std::vector<std::string> replacement;
    SearchOptions options = {};
    // The search compiled for the files of one encoding, where it needs it: EncodedBlocks
    // makes it.
    std::shared_ptr<const CompiledSearch> compiled = {};
    static ReplaceBlocks Of(const TMemoStrings& search, const TMemoStrings& replacement,
                            const SearchOptions& options = {});
    // Whether a file can tell by the search's first line alone that it holds no match.
    bool Literal() const { return !options.regex && !options.ignoreCase && !options.word; }
};

// A list of pairs, each row with its own options, in one run: each row over what the rows
// before it left, as runs of them one by one would do; or, in one pass, at each place the
// first row that matches there, nothing a row wrote searched again. A list of one row is
// the run of that row.
struct ReplaceList {
    std::vector<ReplaceBlocks> rows;
    bool onePass = false;
};

// The literal searches of a list, found together: key k is row k's search's first line in
// UTF-8, or in the legacy page, empty for a row that is no literal search.
struct ListKeys {
    AhoCorasick utf8, legacy;
};

// The two blocks as each file is searched with: a file whose bytes are valid UTF-8 with the
// UTF-8 bytes of the texts, any other file with their bytes in the legacy code page, or not
// at all where that page cannot hold them (the file is then handled as one without a
// match). A file's bytes are never converted. Each is compiled for its files where its
// options ask for it (a pattern in UTF-8 for the UTF-8 files, one of bytes for the others):
// Of, For and Bytes throw EInvalidOperation where the search cannot be compiled (see
// CompileSearch), before any file is read.
struct EncodedBlocks {
    ReplaceBlocks utf8;
    std::optional<ReplaceBlocks> legacy;
    bool sameBytes = true;  // both the same (plain ASCII texts): no file needs telling apart
    // For a search by pattern (regex, any case, whole words) in a single-byte legacy page:
    // a file in the page is searched by the characters its bytes stand for, with the UTF-8
    // blocks, and `legacy` is not used.
    std::shared_ptr<const SingleBytePage> decoding = {};
    // A list of pairs: the rows after this one, each encoded as this one is, in the same
    // page, and how they go together (see ReplaceList).
    std::vector<EncodedBlocks> otherRows = {};
    bool onePass = false;
    std::shared_ptr<const ListKeys> keys = {};
    // A file whose bytes hold none of these has no match in any encoding it may be read in;
    // empty where no such texts are known (or a literal search finds its own as fast).
    std::vector<std::string> required = {};
    bool IsList() const { return !otherRows.empty(); }
    // The rows of a list, this one first.
    std::vector<const EncodedBlocks*> Rows() const;
    // The texts in UTF-8 and in the legacy page (iconv's name, empty for none).
    static EncodedBlocks Of(const ReplaceBlocks& utf8, const std::string& legacyPage);
    // The same with the page chosen by hand, or for kAutoCodePage the first that can hold
    // both texts.
    static EncodedBlocks For(const ReplaceBlocks& utf8, const std::string& chosenPage);
    // The same bytes for every file, whatever it holds.
    static EncodedBlocks Bytes(const ReplaceBlocks& blocks);
    // The rows of a list in the page chosen by hand, or for kAutoCodePage the first that can
    // hold every row's texts. A list of one row is that row's blocks. Throws as For does, for
    // the first row that cannot be compiled; an empty list gives EInvalidOperation.
    static EncodedBlocks ForList(const ReplaceList& list, const std::string& chosenPage);
    // The same bytes for every file.
    static EncodedBlocks BytesList(const ReplaceList& list);
};

// The blocks that one file is searched with: none, where no text of it can match.
struct FileBlocks {
    const ReplaceBlocks* blocks = nullptr;
    // A legacy file that holds valid UTF-8 sequences all the same: no change may cut one.
    bool keepUtf8 = false;
    // A legacy file where no legacy page could hold the texts: it is left as it is.
    bool pageCannotHold = false;
    // A legacy file searched by meaning: its page.
    std::shared_ptr<const SingleBytePage> decode = {};
};

// Chooses for the text just loaded into `work`. A file is UTF-8 where its valid sequences
// far outnumber its stray bytes, so that a UTF-8 text with a stray byte is not taken for a
// legacy one.
FileBlocks BlocksFor(const TMemoStrings& work, const EncodedBlocks& encoded);

// The blocks of each row of a list for one file, and the keys its literal rows are found by.
// A row's search may come to be in the text only by what the rows before it write, so no
// row is passed over here for its search's absence.
struct ListFileBlocks {
    std::vector<FileBlocks> rows;
    const AhoCorasick* keys = nullptr;
    bool pageCannotHold = false;  // of a row: the file is left as it is
};
ListFileBlocks ListBlocksFor(const TMemoStrings& work, const EncodedBlocks& encoded);

}  // namespace skorvane
