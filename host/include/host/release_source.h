#pragma once
// Where the release data comes from, first found first: the values a
// packager built in, a "release.json" beside the program, the "release.json"
// the program kept in the data folder, or the first cartridge the player
// selects, examined as the release. The constants come from there; the code
// images are always inflated from a cartridge and checked against the code
// digests. Main thread and UI thread, before the game starts.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/release.h"
#include "host/release_recognition.h"
#include "recomp/rom_store.h"

namespace fennik {

inline constexpr const char* release_file_name = "release.json";

enum class ReleaseSource { none, build, program_folder, data_folder, recognised };

// The constants of a profile as "release.json" holds them: the five values
// as "0x" hexadecimal strings, keys in ascending order, indented by four;
// written through a temporary file, the previous one kept as ".bak".
bool write_release_file(const std::filesystem::path& path, const ReleaseProfile& profile);
// The constants of the file (or its backup, when the file cannot be read);
// null when neither exists, and null with `error` set when what is there is
// not such a file; `unreadable` (when given) then names the file there that
// cannot be read, with the reason: "/x/release.json cannot be read
// (Permission denied)".
std::shared_ptr<ReleaseProfile> read_release_file(const std::filesystem::path& path, std::string& error,
                                                  std::string* unreadable = nullptr);
// The five values of a packager's build (null without them); `error` is set
// when one is not a hexadecimal number of its size.
std::shared_ptr<ReleaseProfile> build_release_profile(std::string& error);

// Gives the profile its code images from a cartridge whose code matches the
// code digests; false (the profile unchanged) otherwise.
bool take_code_images(ReleaseProfile& profile, std::span<const uint8_t> image);

// The profile for this run, before any cartridge is checked: a profile set
// by the program that embeds this one counts as built in; a packager's file
// that gives no release data is reported with one line and passed over.
// Each file is read once: what that read found decides. The profile's code
// images come from the first cartridge the check accepts (check_cartridge).
struct ReleaseLoad {
    // The data folder's file (with its backup) there but unreadable, or
    // damaged and not to be moved aside: kept as it is, and the start ends
    // with this line.
    std::string refusal;
    // The data folder's file read whole and holding no release data: kept
    // as "release.json.damaged", and what that means for the stored ROM
    // (its backup used instead, or the stored ROM unchecked until it is
    // given again), for the window and the terminal; the start goes on.
    std::string damaged;
    // Said in `damaged`: a stored ROM is there and waits, unchecked.
    bool stored_rom_waits = false;
};
ReleaseLoad load_release_profile(const std::filesystem::path& program_folder,
                                 const std::filesystem::path& data_folder);
// Tests read it: what the release profile was loaded from.
ReleaseSource release_source();
// Whether the data folder's "release.json" is the one in use or the one
// that would be: not when the data comes from the build or beside the
// program (in a portable folder the two files are one, the data folder's).
bool release_kept_in_data_folder(const std::filesystem::path& program_folder,
                                 const std::filesystem::path& data_folder);
// Removes the data folder's "release.json" and its backup (with their
// temporary files), and the profile taken from them; the stored cartridge
// stays. The line to print.
std::string forget_kept_release(const std::filesystem::path& data_folder);

// A stored ROM kept that no release data can check (the data forgotten,
// removed, or set aside as damaged at an earlier start): it waits, and what
// has it checked again. For the window and the terminal of every such start.
std::string unchecked_stored_rom_text(const std::filesystem::path& stored);

// The cartridge check of the game's entry: the profile's, or, while a
// selection runs without a profile, the recognition of the image. A profile
// without its code images takes them from the first image it accepts (the
// stored cartridge as the start's check read it, or the one selected).
bool check_cartridge(std::span<const uint8_t> image);
// The entry's answer to whether the stored copy can be checked: a profile exists.
bool stored_cartridge_checkable();

struct CartridgeSelection {
    recomp::CartridgeSelectResult result = recomp::CartridgeSelectResult::other_error;
    // The release data was taken from this cartridge now.
    bool recognised = false;
    // One sentence: how an accepted cartridge was recognised, or why a
    // refused one is not the release (empty where the store's message says
    // all).
    std::string note;
};
// The host's one way to select a cartridge (command line, launcher): the
// store's check and copy; without a profile, a recognised cartridge's
// profile is kept in the data folder and used from then on.
CartridgeSelection select_cartridge(const std::filesystem::path& file, const std::string& game_id);
// How an accepted cartridge was recognised, on the terminal as the command
// line and the launcher both tell it: "[host] <file>: <note>".
void print_acceptance(const std::filesystem::path& file, const CartridgeSelection& selection);

// The sized routines of the game's function tables.
std::vector<RoutineExtent> game_routine_extents();

namespace testing {
// Forgets the profile and where it came from.
void reset_release_source();
} // namespace testing

} // namespace fennik
