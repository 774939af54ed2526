#pragma once
// The batch driver's previews: what a run would change, written nothing, as lines, as a
// unified diff or as JSON.

#include <string>
#include <vector>

#include "core/replace/run_loop.h"

namespace skorvane::batch {

enum class PreviewForm { kLines, kDiff, kJson };

// Previews the run over `names` in `folder` and prints it in the form asked: on stdout each
// file that would change ("NAME: N", its diff, or a JSON object), then the totals; on
// stderr (in JSON: on stdout) each file left alone with the reason. Returns the exit code:
// 0, or 130/143 where a signal stopped it (`stopped`).
int PrintPreview(const std::string& folder, const std::vector<std::string>& names,
                 const EncodedBlocks& blocks, TMemoStrings& work, BreakMode breaks,
                 PreviewForm form, RunMonitor& monitor);

// A text as a JSON string: quoted, with what JSON must escape escaped, the line and
// paragraph separators U+2028 and U+2029 too, and every byte that is no part of valid UTF-8
// as the code point of the same number.
std::string JsonString(const std::string& bytes);
// A file's name in JSON: a string where it is UTF-8; else, so that no UTF-8 name reads the
// same, its bytes in base64 as ripgrep gives them: {"bytes":"BASE64"}.
std::string JsonName(const std::string& bytes);

}  // namespace skorvane::batch
