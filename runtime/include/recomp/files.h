#pragma once
// Files from outside, read so that nothing the player keeps in the data
// folder can throw, hang or mislead the program, and files that must
// survive a crash: write_file_with_backup puts new content in place through
// "<path>.temp" and keeps the previous content as "<path>.bak"; readers
// that find the main file missing or unusable fall back to "<path>.bak".
#include <filesystem>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

    // The problem as a clause after the file's name in a sentence: "it is a
    // folder", "Permission denied".
    std::string reason() const;
};
// Reads the whole file: a folder, a pipe, a device, a file without read
// permission, a read that fails or a file larger than `max_size` bytes is
// `unreadable`, a name with nothing behind it `missing`. Never throws, never
// blocks (a pipe in the file's place is refused, not waited on), prints
// nothing, and never holds more than `max_size` bytes however large the file
// claims to be. Every reader of a file from outside goes through it (or,
// reading only part of a file, through open_input_file below).
FileRead read_file(const std::filesystem::path& path, size_t max_size);
// The largest settings, markup, picture or save-state file read whole: far
// above any the program writes, far below what would exhaust its memory.
inline constexpr size_t max_data_file_size = size_t{64} << 20;

// A file from outside opened for reading as read_file opens it: not
// blocking, and only when it is a plain file. Otherwise `fd` is -1, and
// `outcome` and `problem` say why as read_file's do. Closed when destroyed.
struct InputFile {
    int fd = -1;
    FileRead::Outcome outcome = FileRead::Outcome::missing;
    uint64_t size = 0;
    std::string problem;

    InputFile() = default;
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) = delete;
    ~InputFile();
};
InputFile open_input_file(const std::filesystem::path& path);

// A log the program writes as it runs, opened empty for writing: without
// blocking (a named pipe in its place is refused at once, not waited on),
// and only when it is a plain file (or none was there), never through a
// link. Null otherwise, with `problem` saying why as a clause ("it is a
// folder", "it is not a plain file", "it is a link", "Permission denied").
// Never throws, prints nothing.
std::FILE* open_log_file(const std::filesystem::path& path, std::string& problem);

// Puts `bytes` in place as the whole content of `path`, through the one
// name its writer gives the new content (`temporary`, a file made anew:
// what an earlier run left at that name, a link or a pipe among them, is
// unlinked, never written through; a folder there is refused): written,
// flushed, renamed over the path in one step, the folder flushed, so that
// the path holds its old content or all of the new whenever the program
// ends. On failure the path keeps its content, no temporary file is left,
// and `problem` says why in a few words ("it is a folder", "No space left on
// device", "File too large"). Never throws, prints nothing.
enum class FileReplacement { replaced, temporary_not_written, not_replaced };
// A text's bytes, for the writers below.
inline std::span<const uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
FileReplacement replace_file(const std::filesystem::path& path, const std::filesystem::path& temporary,
                             std::span<const uint8_t> bytes, std::string& problem);

// Puts `bytes` in place as the content of `path` through "<path>.temp",
// keeping the previous content as "<path>.bak". The target is read first
// (read_file): one that is there but cannot be read is never replaced (nor
// is its backup). One that was read whole becomes "<path>.bak" (through
// replace_file: a crash leaves the old backup or the new one, never a
// part); then the new content replaces the target through replace_file. A
// target that already holds the new content stays as it is (the backup is
// not touched), so no backup equals its file. True when the new content is
// in place. On failure the target and its backup keep their content, no
// temporary file is left, and `problem` (when given) says why in a few
// words: "it is a folder", "it cannot be read: Permission denied", "No
// space left on device". Never throws, prints nothing.
bool write_file_with_backup(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                            std::string* problem = nullptr);

// Moves a damaged file out of the way of later writes, to the first free
// "<path>.damaged", "<path>.damaged.1", ... (no earlier one is replaced);
// the name it now has, or empty when it could not be moved.
std::filesystem::path set_aside_damaged(const std::filesystem::path& path);

// A text from outside (a mod id, say) made into one file name that stays in
// its folder: '%', '/', '\\' and NUL become %25, %2F, %5C and %00, and the
// names "." and ".." become %2E and %2E%2E. Any other text is kept as it is,
// and two different texts never give the same name.
std::string escape_file_name(std::string_view text);

namespace testing {
// Called by write_file_with_backup after the backup is made and the new
// content flushed, before the target is replaced (null: nothing). For crash
// tests only.
using FinalizeHook = void (*)(const std::filesystem::path& path);
void set_finalize_hook(FinalizeHook hook);
} // namespace testing

} // namespace recomp
