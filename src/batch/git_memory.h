#pragma once
// libgit2's memory, watched: a libgit2 call that ran out of memory reports only that it
// failed, as one that found no repository does; this tells the two apart.

namespace skorvane::batch {

// Makes libgit2 allocate through the watch, with a reserve given up at the first
// allocation that fails (libgit2 then needs a little memory to note its own error: without
// any, it recurses until the stack runs out). Called before git_libgit2_init, once or more.
// Throws EInvalidOperation ("Text exceeds memo capacity") where not even the reserve can be had.
void WatchGitMemory();

// Throws EInvalidOperation ("Text exceeds memo capacity") where an allocation of libgit2
// failed since the watch began.
void ThrowIfGitRanOutOfMemory();

}  // namespace skorvane::batch
