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

// A whole file from outside, or why it could not be had.
struct FileRead {
    enum class Outcome { read, missing, unreadable };
    Outcome outcome = Outcome::missing;
    std::vector<uint8_t> bytes;
    // For `unreadable`, the reason in a few words for a log line: "is a
    // folder", "is not a plain file", "is larger than 67108864 bytes", or the
    // system's text ("Permission denied", "Input/output error").
    std::string problem;
};
// Reads the whole file: a folder, a device, a file without read permission,
// a read that fails or a file larger than `max_size` bytes is `unreadable`,
// a name with nothing behind it `missing`. Never throws, prints nothing, and
// never holds more than `max_size` bytes however large the file claims to be.
FileRead read_file(const std::filesystem::path& path, size_t max_size);
// The largest settings, markup, picture or save-state file read whole: far
// above any the program writes, far below what would exhaust its memory.
inline constexpr size_t max_data_file_size = size_t{64} << 20;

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
// to "<path>.bak" (through "<path>.bak.temp", flushed and renamed, so that a
// crash leaves the old backup or the new one, never a part), then the
// temporary file replaces the target in one step, so a crash at any moment
// leaves the old or the new content at the path. A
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
