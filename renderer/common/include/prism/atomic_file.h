#pragma once
// Replacing a file's contents so that a crash or a failed write never leaves
// a half-written file under the final name.
#include <filesystem>
#include <string_view>

namespace Prism {

enum class FileReplaceResult {
    Replaced,
    // The temporary file could not be created (missing or read-only folder).
    CannotCreate,
    // Writing, flushing or renaming failed after the temporary file existed.
    WriteFailed,
};

// Whether the new contents are flushed to disk before the rename. Without
// the flush a crash still never shows a half-written file under the final
// name, but a power loss may lose the new contents: for files written in
// bulk that the next run writes again (texture dumps).
enum class FileSync { Flushed, Unflushed };

// Writes `bytes` to `target` + ".new", flushes it (as `sync` says) and renames it over
// `target`. The ".new" file is made anew: whatever stood at its name (a link
// among them) is unlinked first, never written through. On failure the
// temporary file is removed and `target` is untouched.
FileReplaceResult replaceFileContents(const std::filesystem::path& target, std::string_view bytes,
                                      FileSync sync = FileSync::Flushed);

} // namespace Prism
