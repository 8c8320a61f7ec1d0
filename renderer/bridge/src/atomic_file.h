#pragma once
// Replacing a file's contents so that a crash or a failed write never leaves
// a half-written file under the final name.
#include <filesystem>
#include <string_view>

namespace Prism {

// Writes `bytes` to `target` + ".new", flushes it to disk and renames it over
// `target`. On failure the temporary file is removed, `target` is untouched
// and false is returned.
bool replaceFileContents(const std::filesystem::path& target, std::string_view bytes);

} // namespace Prism
