#pragma once
// The file size limit (ulimit -f) as an error of the write that passes it.

namespace skorvane {

// Once per process, before anything is written: a write past the limit would end the
// process with SIGXFSZ, and a file written in place would stay torn, the files whose new
// text waits in a batch would lose it. Ignored, the write fails with EFBIG, which is the
// error of that file. A handler that someone else set is left as it is.
void LetFileSizeLimitFailWrites();

}  // namespace skorvane
