#include "host/release_source.h"

#include <charconv>
#include <cstdio>
#include <string_view>

#include <nlohmann/json.hpp>
#include <xxhash.h>

#include "game/framework/asset_tree.h"
#include "game/kernel/boot.h"
#include "game/sections.h"
#include "host/cartridge_choice.h"
#include "host/release_build.h"
#include "host/rom_check.h"
#include "host/shared_keys.h"
#include "recomp/app_folders.h"
#include "recomp/files.h"
#include "recomp/json_file.h"

namespace fennik {

namespace {

namespace layout = release_layout;
namespace fs = std::filesystem;

// The five values, in the order of the file's keys and of the build's options.
struct Field {
    const char* key;
    int bits;
    uint64_t ReleaseProfile::* wide;
    uint32_t ReleaseProfile::* narrow;
};
constexpr Field fields[5] = {
    {"boot_crc", 32, nullptr, &ReleaseProfile::boot_crc},
    {"chunk_key", 32, nullptr, &ReleaseProfile::chunk_key},
    {"digest", 64, &ReleaseProfile::digest, nullptr},
    {"game_code_digest", 64, &ReleaseProfile::game_code_digest, nullptr},
    {"overlay_code_digest", 64, &ReleaseProfile::overlay_code_digest, nullptr},
};

// The dump's extent is measured where the game's routines read.
static_assert(release_layout::asset_root == game::asset_tree::asset_root);
static_assert(release_layout::asset_size_bits == game::asset_tree::size_bits);
static_assert(release_layout::gfx_bank_rom == game::gfx_bank::rom_base);
static_assert(release_layout::gfx_bank_sizes_vram == game::gfx_bank::packed_sizes);
static_assert(release_layout::gfx_bank_entries == game::gfx_bank::entries);
static_assert(release_layout::game_data_vram == game::boot_data::game_data);
static_assert(release_layout::chunk_base == game::boot_data::game_data_rom);
static_assert(release_layout::overlay_code == game::boot_data::game_data_rom_end);

ReleaseSource source = ReleaseSource::none;
// Set while select_cartridge runs without a profile: the store's check then
// examines the image as the release and leaves the outcome here.
thread_local Recognition* recognising = nullptr;
// Set while select_cartridge runs with a profile: why the image is too
// short for what the game reads, for the refusal's second sentence.
thread_local std::string* missing_data = nullptr;

// "0x" and one to bits / 4 hexadecimal digits.
std::optional<uint64_t> read_hex(std::string_view text, int bits) {
    if (text.size() < 3 || text.size() > 2 + size_t(bits / 4) || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
        return std::nullopt;
    }
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data() + 2, text.data() + text.size(), value, 16);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string hex(uint64_t value, int bits) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llX", bits / 4, static_cast<unsigned long long>(value));
    return text;
}

void set_field(ReleaseProfile& profile, const Field& field, uint64_t value) {
    if (field.wide != nullptr) profile.*field.wide = value;
    else profile.*field.narrow = static_cast<uint32_t>(value);
}

uint64_t get_field(const ReleaseProfile& profile, const Field& field) {
    return field.wide != nullptr ? profile.*field.wide : profile.*field.narrow;
}

// The profile of five texts in the fields' order; `error` names the first bad one.
std::shared_ptr<ReleaseProfile> profile_of(const std::string_view (&values)[5], std::string& error) {
    auto profile = std::make_shared<ReleaseProfile>();
    for (size_t i = 0; i < std::size(fields); i++) {
        const std::optional<uint64_t> value = read_hex(values[i], fields[i].bits);
        if (!value) {
            error = std::string(fields[i].key) + " is not a " + std::to_string(fields[i].bits) +
                    "-bit hexadecimal number written \"0x...\"";
            return nullptr;
        }
        set_field(*profile, fields[i], *value);
    }
    return profile;
}

bool file_or_backup_exists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(path, ignored) || fs::exists(recomp::backup_file_path(path), ignored);
}

bool same_folder(const fs::path& a, const fs::path& b) {
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

// What a release file in the program's folder counts as: none when the
// program's folder is the data folder (portable), whose file is the kept one.
bool packaged_file(const fs::path& program_folder, const fs::path& data_folder) {
    return !program_folder.empty() && !same_folder(program_folder, data_folder) &&
           file_or_backup_exists(program_folder / release_file_name);
}

// The release data of a document, or why it holds none.
std::shared_ptr<ReleaseProfile> profile_of_document(const nlohmann::json& document, std::string& error) {
    if (!document.is_object()) {
        error = "not a JSON object";
        return nullptr;
    }
    std::string texts[5];
    std::string_view values[5];
    for (size_t i = 0; i < std::size(fields); i++) {
        const auto member = document.find(fields[i].key);
        if (member == document.end() || !member->is_string()) {
            error = std::string("no text \"") + fields[i].key + "\"";
            return nullptr;
        }
        texts[i] = member->get<std::string>();
        values[i] = texts[i];
    }
    return profile_of(values, error);
}

// What one read of a release file, and of its backup when the file gives
// none, found.
struct ReleaseRead {
    std::shared_ptr<ReleaseProfile> profile;
    // Why there is none: "is not JSON, and its backup cannot be read (it is
    // a folder)".
    std::string error;
    // The file there that cannot be read (the file itself or, that missing,
    // its backup), with the reason: "/x/release.json cannot be read
    // (Permission denied)". Empty once the backup gave the data.
    std::string unreadable;
    // The file itself was read whole and holds no release data: why.
    std::string damaged;
};

// Each file is read once: what a read found decides, so a failure that
// would pass is never read again and told as something else.
ReleaseRead read_release(const fs::path& path) {
    ReleaseRead found;
    std::vector<std::string> faults;
    bool none_before = true;
    for (const fs::path& file : {path, recomp::backup_file_path(path)}) {
        const recomp::FileRead read = recomp::read_file(file, recomp::max_data_file_size);
        const std::string name = file == path ? "" : "its backup ";
        if (read.outcome == recomp::FileRead::Outcome::unreadable) {
            if (none_before && found.unreadable.empty()) {
                found.unreadable = file.string() + " cannot be read (" + read.reason() + ")";
            }
            faults.push_back(name + "cannot be read (" + read.reason() + ")");
        } else if (read.outcome == recomp::FileRead::Outcome::read) {
            const nlohmann::json document = nlohmann::json::parse(read.bytes.begin(), read.bytes.end(), nullptr, false);
            std::string error = "is not JSON";
            found.profile = document.is_discarded() ? nullptr : profile_of_document(document, error);
            if (found.profile != nullptr) {
                found.unreadable.clear();
                return found;
            }
            if (file == path) found.damaged = error;
            // "its backup is not JSON", "its backup: no text "boot_crc"".
            faults.push_back(file == path || document.is_discarded() ? name + error : "its backup: " + error);
        }
        none_before = none_before && read.outcome == recomp::FileRead::Outcome::missing;
    }
    for (const std::string& fault : faults) found.error += (found.error.empty() ? "" : ", and ") + fault;
    return found;
}

// A file there that gives no release data is passed over with a line; one
// that cannot be read gives no line, and `unreadable` names it.
std::shared_ptr<ReleaseProfile> read_reporting(const fs::path& path, std::string& unreadable) {
    std::string error;
    std::shared_ptr<ReleaseProfile> profile = read_release_file(path, error, &unreadable);
    if (!error.empty() && unreadable.empty()) {
        std::fprintf(stderr, "[host] %s is not release data (%s): it is passed over\n", path.c_str(), error.c_str());
    }
    return profile;
}

const std::vector<RoutineExtent>& routines() {
    static const std::vector<RoutineExtent> extents = game_routine_extents();
    return extents;
}

// A profile without its code images takes them from the first image it
// accepts: the stored cartridge as the start's check reads it, or the one
// the player selects. No read of its own, so a read that fails is told
// where it happens, with the cartridge's name.
void complete_from(std::span<const uint8_t> image, const ReleaseProfile& profile) {
    if (!profile.game_code.words.empty()) return;
    auto completed = std::make_shared<ReleaseProfile>(profile);
    if (take_code_images(*completed, image)) set_release_profile(std::move(completed));
}

std::string kept_path_text() {
    return (recomp::get_app_folder_path() / release_file_name).string();
}

// What has a stored ROM checked again once no release data can.
constexpr const char* given_again =
    "the ROM is given again (Load ROM in the launcher, or --rom <path>), which takes the release data from it afresh.";

} // namespace

bool write_release_file(const fs::path& path, const ReleaseProfile& profile) {
    nlohmann::json document = nlohmann::json::object();
    for (const Field& field : fields) document[field.key] = hex(get_field(profile, field), field.bits);
    return recomp::write_json_with_backup(path, document);
}

std::shared_ptr<ReleaseProfile> read_release_file(const fs::path& path, std::string& error, std::string* unreadable) {
    error.clear();
    if (unreadable != nullptr) unreadable->clear();
    if (!file_or_backup_exists(path)) return nullptr;
    ReleaseRead found = read_release(path);
    error = found.error;
    if (unreadable != nullptr) *unreadable = found.unreadable;
    return found.profile;
}

std::shared_ptr<ReleaseProfile> build_release_profile(std::string& error) {
    error.clear();
    const char* const* built = release_build_values();
    if (built == nullptr) return nullptr;
    std::string_view values[5];
    for (size_t i = 0; i < std::size(fields); i++) values[i] = built[i];
    return profile_of(values, error);
}

bool take_code_images(ReleaseProfile& profile, std::span<const uint8_t> image) {
    if (image.size() < layout::min_image_size) return false;
    const std::vector<uint8_t> code = inflate_game_code(image, profile.chunk_key);
    const std::span<const uint8_t> overlay = image.subspan(layout::overlay_code, layout::overlay_code_size);
    if (code.empty() || XXH3_64bits(code.data(), code.size()) != profile.game_code_digest ||
        XXH3_64bits(overlay.data(), overlay.size()) != profile.overlay_code_digest) {
        return false;
    }
    profile.game_code = code_image_from_bytes(layout::game_code_vram, layout::game_code_rom, code);
    profile.overlay_code = code_image_from_bytes(layout::overlay_code_vram, layout::overlay_code_rom, overlay);
    return true;
}

ReleaseLoad load_release_profile(const fs::path& program_folder, const fs::path& data_folder) {
    ReleaseLoad load;
    if (release_profile() != nullptr) {
        source = ReleaseSource::build;
        return load;
    }
    std::string error;
    std::shared_ptr<ReleaseProfile> profile = build_release_profile(error);
    if (!error.empty()) std::fprintf(stderr, "[host] the built-in release data is broken: %s\n", error.c_str());
    ReleaseSource from = ReleaseSource::build;
    std::string unreadable;
    if (profile == nullptr && packaged_file(program_folder, data_folder)) {
        profile = read_reporting(program_folder / release_file_name, unreadable);
        if (!unreadable.empty()) {
            std::fprintf(stderr, "[host] the release data %s: it is passed over\n", unreadable.c_str());
        }
        from = ReleaseSource::program_folder;
    }
    if (profile == nullptr) {
        // Kept by the program from the player's own cartridge: without it no
        // stored cartridge can be checked, and the next one chosen would be
        // examined afresh.
        const fs::path path = data_folder / release_file_name;
        ReleaseRead found = file_or_backup_exists(path) ? read_release(path) : ReleaseRead{};
        if (!found.unreadable.empty()) {
            load.refusal = "The release data " + found.unreadable + ": it is kept as it is, and the stored ROM "
                           "cannot be checked without it. Make it readable, or start over with --forget-release.";
            return load;
        }
        if (!found.damaged.empty()) {
            // Kept aside, so that release data learnt again never makes
            // the damaged bytes its backup.
            const fs::path aside = recomp::set_aside_damaged(path);
            const std::string told = "The release data " + path.string() + " is damaged (" +
                                     (found.profile != nullptr ? found.damaged : found.error) + ")";
            if (aside.empty()) {
                load.refusal = told + " and could not be moved aside: it is kept as it is, and the stored ROM "
                                      "cannot be checked without it. Move it out of the way, or start over with "
                                      "--forget-release.";
                return load;
            }
            std::error_code ignored;
            const fs::path stored = recomp::stored_rom_path(std::string(game_id));
            load.stored_rom_waits = found.profile == nullptr && fs::exists(fs::symlink_status(stored, ignored));
            load.damaged = told + ": it is kept as " + aside.string() + ". " +
                           (found.profile != nullptr
                                ? "Its backup " + recomp::backup_file_path(path).string() + " is used instead."
                            : load.stored_rom_waits
                                ? "The stored ROM " + stored.string() + " is kept, and cannot be checked until " +
                                      given_again
                                : "The next ROM given is examined afresh, and its release data kept.");
        } else if (!found.error.empty()) {
            // The file missing, and its backup holding none: passed over.
            std::fprintf(stderr, "[host] %s is not release data (%s): it is passed over\n", path.c_str(),
                         found.error.c_str());
        }
        profile = std::move(found.profile);
        from = ReleaseSource::data_folder;
    }
    source = profile != nullptr ? from : ReleaseSource::none;
    if (profile == nullptr) return load;
    set_release_profile(std::move(profile));
    return load;
}

ReleaseSource release_source() {
    return source;
}

bool release_kept_in_data_folder(const fs::path& program_folder, const fs::path& data_folder) {
    if (source == ReleaseSource::build || source == ReleaseSource::program_folder) return false;
    // Before the start's load, a profile can only be the embedding program's.
    if (source == ReleaseSource::none && release_profile() != nullptr) return false;
    return release_build_values() == nullptr && !packaged_file(program_folder, data_folder);
}

std::string forget_kept_release(const fs::path& data_folder) {
    const fs::path path = data_folder / release_file_name;
    bool removed = false;
    for (const fs::path& file : {path, recomp::backup_file_path(path), recomp::temp_file_path(path),
                                  recomp::temp_file_path(recomp::backup_file_path(path))}) {
        std::error_code ignored;
        removed |= fs::remove(file, ignored);
    }
    if (source == ReleaseSource::data_folder || source == ReleaseSource::recognised) {
        set_release_profile(nullptr);
        source = ReleaseSource::none;
    }
    return removed ? "[host] forgot the release data kept in " + path.string() +
                         ": the next ROM chosen is examined afresh (the stored ROM stays)"
                   : "[host] no release data was kept in " + data_folder.string() + ": nothing to forget";
}

std::string unchecked_stored_rom_text(const fs::path& stored) {
    return "The stored ROM " + stored.string() + " cannot be checked: no release data is kept to check it against. "
           "It is kept, and is checked once " + given_again;
}

bool check_cartridge(std::span<const uint8_t> image) {
    if (const ReleaseProfile* profile = release_profile()) {
        if (missing_data != nullptr) *missing_data = missing_data_reason(image);
        if (!rom_acceptance_check(image, *profile)) return false;
        complete_from(image, *profile);
        return true;
    }
    if (recognising == nullptr) return false;
    *recognising = recognise_release(image, routines());
    return recognising->fault == RecognitionFault::none;
}

bool stored_cartridge_checkable() {
    return release_profile() != nullptr;
}

CartridgeSelection select_cartridge(const fs::path& file, const std::string& game_id) {
    CartridgeSelection selection;
    const bool had_profile = release_profile() != nullptr;
    Recognition recognition;
    std::string missing;
    recognising = had_profile ? nullptr : &recognition;
    missing_data = &missing;
    std::string unstored;
    selection.result = recomp::select_rom(file, game_id, &unstored);
    recognising = nullptr;
    missing_data = nullptr;
    if (selection.result == recomp::CartridgeSelectResult::other_error && !unstored.empty()) {
        const fs::path stored = recomp::stored_rom_path(std::string(game_id));
        std::error_code ignored;
        selection.note = "It could not be written to " + stored.string() + " (" + unstored + ")." +
                         (fs::is_directory(fs::symlink_status(stored, ignored))
                              ? " Move that folder out of the way, then give the ROM again."
                              : "");
        return selection;
    }

    if (selection.result == recomp::CartridgeSelectResult::accepted) {
        if (recognition.profile != nullptr) {
            const bool kept = write_release_file(recomp::get_app_folder_path() / release_file_name, *recognition.profile);
            set_release_profile(std::move(recognition.profile));
            source = ReleaseSource::recognised;
            selection.recognised = true;
            selection.note =
                "Accepted as the US release by its layout and code (this program carries no copy of the release "
                "to compare it with byte for byte).";
            if (!kept) {
                selection.note += " Its release data could not be kept in " + kept_path_text() +
                                  ", so it is examined again when it is next chosen.";
            }
            return selection;
        }
        const std::string label = rom_variant_label(recomp::stored_rom_path(game_id));
        selection.note = label == "ROM: Original"
                             ? "Accepted as the US release, which it matches byte for byte."
                             : "Accepted as a hack of the US release that keeps its code (" + label + ").";
    } else if (selection.result == recomp::CartridgeSelectResult::wrong_version) {
        if (!had_profile) {
            selection.note = recognition.reason;
        } else if (!missing.empty()) {
            selection.note = missing;
        } else if (source == ReleaseSource::data_folder || source == ReleaseSource::recognised) {
            selection.note = "The release data in use was taken from the first ROM given (" + kept_path_text() +
                             "); fennik --forget-release starts over.";
        }
    }
    return selection;
}

void print_acceptance(const fs::path& file, const CartridgeSelection& selection) {
    std::printf("[host] %s: %s\n", file.string().c_str(), selection.note.c_str());
}

std::vector<RoutineExtent> game_routine_extents() {
    std::vector<RoutineExtent> extents;
    for (const game::FunctionTable& table : game::game_function_tables()) {
        for (const game::GameFunction& function : table) {
            if (function.rom_size != 0) extents.push_back({function.vram, function.rom_size});
        }
    }
    return extents;
}

namespace testing {
void reset_release_source() {
    set_release_profile(nullptr);
    source = ReleaseSource::none;
}
} // namespace testing

} // namespace fennik
