#pragma once
// Files that must survive a crash. A writer fills "<path>.temp" (through
// open_output_file_with_backup), closes it and calls
// finalize_output_file_with_backup, which keeps the previous content as
// "<path>.bak" and puts the new content in place. Readers that find the main
// file missing or unusable fall back to "<path>.bak".
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace recomp {

// "<path>.temp" and "<path>.bak": the suffix is appended to the whole path.
std::filesystem::path temp_file_path(const std::filesystem::path& path);
std::filesystem::path backup_file_path(const std::filesystem::path& path);

// Opens the file for reading, or its backup when the file cannot be opened.
// The stream is not good when neither opens.
std::ifstream open_input_file_or_backup(const std::filesystem::path& path,
                                        std::ios_base::openmode mode = std::ios_base::in);
// Opens "<path>.bak" for binary reading, for callers whose main file is unusable.
std::ifstream open_input_backup_file(const std::filesystem::path& path);
// Creates or truncates "<path>.temp" for writing; the target is not touched.
std::ofstream open_output_file_with_backup(const std::filesystem::path& path,
                                           std::ios_base::openmode mode = std::ios_base::out);

// Puts the closed "<path>.temp" in place: an existing target is first copied
// to "<path>.bak", then the temporary file replaces the target in one step,
// so a crash at any moment leaves the old or the new content at the path. A
// target that already holds the new content stays as it is (the temporary
// file goes, the backup is not touched), so no backup equals its file.
// True when the new content is in place. On failure the target keeps its old
// content and the temporary file stays. Never throws, prints nothing.
bool finalize_output_file_with_backup(const std::filesystem::path& path);

// A text from outside (a mod id, say) made into one file name that stays in
// its folder: '%', '/', '\\' and NUL become %25, %2F, %5C and %00, and the
// names "." and ".." become %2E and %2E%2E. Any other text is kept as it is,
// and two different texts never give the same name.
std::string escape_file_name(std::string_view text);

namespace testing {
// Called by finalize_output_file_with_backup after the backup is made and
// before the target is replaced (null: nothing). For crash tests only.
using FinalizeHook = void (*)(const std::filesystem::path& path);
void set_finalize_hook(FinalizeHook hook);
} // namespace testing

} // namespace recomp
