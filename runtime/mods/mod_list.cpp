// The mods folder scan and the mod list file "mods.json": enabled mods, load
// order and the game mode started last.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "recomp/config.h"
#include "recomp/json_file.h"
#include "recomp/mods/context.h"
#include "recomp/mods/file_handles.h"
#include "recomp/mods/manifest.h"

namespace recomp::mods {

namespace {

using json = nlohmann::json;

// The list file's members this version reads and writes.
constexpr const char* mods_config_keys[] = {"enabled_mods", "mod_order", "latest_game_mode"};

// The member when it is an array of strings only.
std::optional<std::vector<std::string>> string_array(const json& document, const char* key) {
    auto member = document.find(key);
    if (member == document.end() || !member->is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> strings;
    for (const json& element : *member) {
        if (!element.is_string()) {
            return std::nullopt;
        }
        strings.push_back(element.get<std::string>());
    }
    return strings;
}

// The members this version writes, as the list's values make them.
json list_members(const std::string& latest_game_mode, const std::set<std::string>& enabled,
                  const std::vector<std::string>& order) {
    return {{"enabled_mods", enabled}, {"mod_order", order}, {"latest_game_mode", latest_game_mode}};
}

// Whether this version can read the member it knows.
bool readable_member(const json& document, const char* key) {
    const json& member = document.at(key);
    return std::string_view(key) == "latest_game_mode" ? member.is_string() : string_array(document, key).has_value();
}

std::string compact(const json& document) { return document.dump(-1, ' ', false, json::error_handler_t::replace); }

void record_failure(std::vector<ModOpenErrorDetails>& failures, ModOpenError error, std::filesystem::path path,
                    std::string& error_param, const std::string& kind_name = {}) {
    if (error != ModOpenError::Good) {
        failures.push_back({std::move(path), error, std::move(error_param), kind_name});
    }
}

} // namespace

std::vector<ModOpenErrorDetails> ModContext::scan_mod_folder(const std::filesystem::path& mods_folder) {
    close_all_mods();
    {
        std::lock_guard lock{mod_ops_mutex};
        refused_ids.clear();
    }
    std::vector<ModOpenErrorDetails> failures;
    scan_folder_entries(mods_folder, failures);
    for (const auto& [mod_id, bytes] : embedded_mod_bytes) {
        bool opened;
        {
            std::lock_guard lock{mod_ops_mutex};
            opened = opened_mods_by_id.contains(mod_id);
        }
        if (!opened) {
            std::string error_param;
            record_failure(failures, open_embedded_mod(bytes, error_param, {}, true), mod_id, error_param);
        }
    }
    return failures;
}

namespace {

// The id and version a candidate's manifest claims, read without opening it;
// nothing when it has none that reads.
struct ClaimedId {
    std::string mod_id;
    Version version;
};

std::optional<ClaimedId> claimed_id(const std::filesystem::path& path, bool is_file, bool requires_manifest) {
    ModOpenError error = ModOpenError::Good;
    std::unique_ptr<ModFileHandle> handle;
    if (is_file) {
        handle = std::make_unique<ZipModFileHandle>(path, error);
    } else {
        handle = std::make_unique<LooseModFileHandle>(path, error);
    }
    if (error != ModOpenError::Good) {
        return std::nullopt;
    }
    bool exists = false;
    const std::vector<char> bytes = handle->read_file("mod.json", exists);
    if (!exists) {
        return requires_manifest ? std::nullopt : std::optional(ClaimedId{mod_name_from_file(path).mod_id, {0, 0, 0, ""}});
    }
    ModManifest manifest;
    std::string error_param;
    if (parse_mod_manifest(manifest, bytes, error_param, nullptr) != ModOpenError::Good) {
        return std::nullopt;
    }
    return ClaimedId{manifest.mod_id, manifest.version};
}

} // namespace

// A folder that cannot be read any further keeps the mods opened so far and
// prints why; one that does not exist has no mods. An entry whose status
// cannot be read is refused with the system's reason, in the order of the
// names. The candidates open in
// the order of their names, except that of mods claiming one id the one with
// the highest version opens first (the first name among equal versions), so
// which one is kept never depends on how the folder happens to be listed.
void ModContext::scan_folder_entries(const std::filesystem::path& mods_folder,
                                     std::vector<ModOpenErrorDetails>& failures) {
    namespace fs = std::filesystem;
    auto stop = [](const char* operation, const fs::path& path, const std::error_code& ec) {
        std::printf("[ERROR] Error reading the mods folder: %s %s: %s\n", operation, path.c_str(),
                    ec.message().c_str());
    };
    struct Candidate {
        fs::path path;
        std::vector<ModContentTypeId> supported_types;
        bool requires_manifest = true;
        std::string kind_name;
        std::optional<ClaimedId> claim;
        bool opens_later = false;
    };
    std::vector<Candidate> candidates;
    std::vector<ModOpenErrorDetails> unreadable;
    std::error_code ec;
    fs::directory_iterator entry{mods_folder, fs::directory_options::skip_permission_denied, ec};
    if (ec) {
        if (ec != std::errc::no_such_file_or_directory) {
            stop("directory_iterator::directory_iterator", mods_folder, ec);
        }
        return;
    }
    for (; entry != fs::directory_iterator{}; entry.increment(ec)) {
        const fs::path& path = entry->path();
        const fs::file_status status = entry->status(ec);
        const auto container = container_types.find(path.extension().string());
        // A dangling link is no mod, not an error. An entry whose status
        // cannot be read (a link to itself, say) is refused with the
        // system's reason, named by the kind its name gives, and the walk
        // goes on to the rest.
        if (ec && status.type() != fs::file_type::not_found) {
            unreadable.push_back({path, ModOpenError::FileReadError,
                                  ec == std::errc::too_many_symbolic_link_levels
                                      ? "it is a link that leads round to itself"
                                      : ec.message(),
                                  container != container_types.end() ? container->second.kind_name : ""});
            continue;
        }
        Candidate candidate{path, {}, true, {}, std::nullopt, false};
        bool is_candidate = fs::is_directory(status);
        if (fs::is_regular_file(status)) {
            is_candidate = container != container_types.end();
            if (is_candidate) {
                candidate.supported_types = container->second.supported_content_types;
                candidate.requires_manifest = container->second.requires_manifest;
                candidate.kind_name = container->second.kind_name;
            }
        }
        if (!is_candidate) {
            std::printf("[mods] Skipping non-mod %s\n", readable_file_name(path).c_str());
            continue;
        }
        candidate.claim = claimed_id(path, !fs::is_directory(status), candidate.requires_manifest);
        candidates.push_back(std::move(candidate));
    }
    if (ec) {
        stop("directory_iterator::operator++", mods_folder, ec);
    }
    std::sort(unreadable.begin(), unreadable.end(), [](const ModOpenErrorDetails& a, const ModOpenErrorDetails& b) {
        return a.mod_path.filename() < b.mod_path.filename();
    });
    failures.insert(failures.end(), unreadable.begin(), unreadable.end());

    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.path.filename() < b.path.filename(); });
    std::unordered_map<std::string, size_t> kept;
    for (size_t i = 0; i < candidates.size(); i++) {
        if (!candidates[i].claim) {
            continue;
        }
        auto [place, first] = kept.try_emplace(candidates[i].claim->mod_id, i);
        if (!first && candidates[i].claim->version.compare_numbers(candidates[place->second].claim->version) > 0) {
            candidates[place->second].opens_later = true;
            place->second = i;
        } else if (!first) {
            candidates[i].opens_later = true;
        }
    }
    std::stable_partition(candidates.begin(), candidates.end(),
                          [](const Candidate& candidate) { return !candidate.opens_later; });
    for (Candidate& candidate : candidates) {
        std::printf("[mods] Opening mod %s\n", readable_file_name(candidate.path.stem()).c_str());
        std::string error_param;
        const ModOpenError error =
            open_mod_at_path(candidate.path, error_param, candidate.supported_types, candidate.requires_manifest);
        if (error != ModOpenError::Good && candidate.claim) {
            std::lock_guard lock{mod_ops_mutex};
            refused_ids.insert(candidate.claim->mod_id);
        }
        record_failure(failures, error, candidate.path, error_param, candidate.kind_name);
    }
}

void ModContext::load_mods_config() {
    std::string file_game_mode;
    std::filesystem::path path;
    {
        std::lock_guard lock{mod_ops_mutex};
        file_game_mode = latest_game_mode;
        path = mods_config_path;
    }
    std::set<std::string> file_enabled;
    std::vector<std::string> file_order;
    std::string held;
    std::string other_members;
    parse_mods_config(path, file_game_mode, file_enabled, file_order, &held, &other_members);

    std::vector<std::string> enable_now;
    {
        std::lock_guard lock{mod_ops_mutex};
        latest_game_mode = file_game_mode;
        mods_config_held = held;
        listed_other_members = std::move(other_members);
        listed_order = file_order;
        absent_enabled.clear();
        for (const std::string& mod_id : file_enabled) {
            if (!opened_mods_by_id.contains(mod_id)) absent_enabled.insert(mod_id);
        }
        size_t count = opened_mods.size();
        // Mods the file does not list keep their opening order ahead of the
        // listed ones, which follow the file's order.
        std::vector<size_t> sort_keys(count);
        std::vector<bool> listed(count, false);
        for (size_t index = 0; index < count; index++) {
            sort_keys[index] = index;
        }
        for (size_t position = 0; position < file_order.size(); position++) {
            auto found = opened_mods_by_id.find(file_order[position]);
            if (found != opened_mods_by_id.end()) {
                sort_keys[found->second] = count + position;
                listed[found->second] = true;
            }
        }
        for (size_t index = 0; index < count; index++) {
            opened_mods_order[index] = index;
        }
        std::sort(opened_mods_order.begin(), opened_mods_order.end(),
                  [&](size_t a, size_t b) { return sort_keys[a] < sort_keys[b]; });
        rebuild_mod_order_lookup();
        for (size_t index = 0; index < count; index++) {
            const ModManifest& manifest = opened_mods[index].manifest;
            if ((!listed[index] && manifest.enabled_by_default) || file_enabled.contains(manifest.mod_id)) {
                enable_now.push_back(manifest.mod_id);
            }
        }
    }
    for (const std::string& mod_id : enable_now) {
        enable_mod(mod_id, true, false);
    }
    // What the run took for each member the file holds and this version
    // could not read: while the run keeps that value, the file's stays.
    std::lock_guard lock{mod_ops_mutex};
    const json others = json::parse(listed_other_members.empty() ? "{}" : listed_other_members, nullptr, false);
    json taken = json::object();
    if (others.is_object()) {
        const json now = list_members(latest_game_mode, listed_enabled_mods(), listed_mod_order());
        for (const auto& [key, value] : now.items()) {
            if (others.contains(key)) taken[key] = value;
        }
    }
    listed_unread_taken = compact(taken);
}

bool ModContext::parse_mods_config(const std::filesystem::path& path, std::string& latest_game_mode_out,
                                   std::set<std::string>& enabled_out, std::vector<std::string>& order_out,
                                   std::string* held_reason, std::string* other_members) {
    JsonFileRead read = read_json_keeping_damaged(path, [](const json& document) { return document.is_object(); });
    if (!read.problem.empty()) config::report_file_problem(read.problem);
    if (held_reason != nullptr) *held_reason = read.unread_reason;
    const std::optional<json>& document = read.document;
    if (!document) {
        return false;
    }
    if (other_members != nullptr) {
        json others = *document;
        for (const char* key : mods_config_keys) {
            if (others.contains(key) && readable_member(others, key)) others.erase(key);
        }
        *other_members = compact(others);
    }
    if (auto enabled = string_array(*document, "enabled_mods")) {
        enabled_out.insert(enabled->begin(), enabled->end());
    }
    if (auto order = string_array(*document, "mod_order")) {
        order_out = std::move(*order);
    }
    if (auto mode = document->find("latest_game_mode"); mode != document->end()) {
        latest_game_mode_out = mode->is_string() ? mode->get<std::string>() : std::string{};
    }
    return true;
}

bool ModContext::save_mods_config(const std::filesystem::path& path, const std::string& latest_game_mode_in,
                                  const std::set<std::string>& enabled_in, const std::vector<std::string>& order_in,
                                  const std::string& held_reason, const std::string& other_members,
                                  const std::string& unread_taken) {
    json document = other_members.empty() ? json::object() : json::parse(other_members, nullptr, false);
    if (!document.is_object()) document = json::object();
    const json taken = unread_taken.empty() ? json::object() : json::parse(unread_taken, nullptr, false);
    const json members = list_members(latest_game_mode_in, enabled_in, order_in);
    for (const auto& [key, value] : members.items()) {
        if (!document.contains(key) || !taken.is_object() || !taken.contains(key) || taken[key] != value) {
            document[key] = value;
        }
    }
    std::string told;
    if (write_json_unless_held(path, document, held_reason, told)) return true;
    config::report_file_problem(told);
    return false;
}

std::vector<std::string> ModContext::listed_mod_order() const {
    std::vector<std::string> order;
    for (size_t index : opened_mods_order) {
        order.push_back(opened_mods[index].manifest.mod_id);
    }
    // A listed mod not opened goes before the opened mod that followed it
    // in the file (the end when none did), wherever that one stands now.
    std::set<std::string> placed;  // an id listed twice is kept once
    std::vector<std::string> waiting;
    for (const std::string& mod_id : listed_order) {
        if (!opened_mods_by_id.contains(mod_id)) {
            if (placed.insert(mod_id).second) waiting.push_back(mod_id);
        } else if (!waiting.empty()) {
            order.insert(std::find(order.begin(), order.end(), mod_id), waiting.begin(), waiting.end());
            waiting.clear();
        }
    }
    order.insert(order.end(), waiting.begin(), waiting.end());
    return order;
}

std::vector<std::string> ModContext::absent_listed_mods() const {
    std::lock_guard lock{mod_ops_mutex};
    std::vector<std::string> absent;
    std::set<std::string> placed;
    const auto add = [&](const std::string& mod_id) {
        if (!opened_mods_by_id.contains(mod_id) && !refused_ids.contains(mod_id) && placed.insert(mod_id).second) {
            absent.push_back(mod_id);
        }
    };
    std::for_each(listed_order.begin(), listed_order.end(), add);
    std::for_each(absent_enabled.begin(), absent_enabled.end(), add);
    return absent;
}

bool ModContext::forget_listed_mod(const std::string& mod_id) {
    {
        std::lock_guard lock{mod_ops_mutex};
        if (opened_mods_by_id.contains(mod_id)) return false;
        const size_t listed = std::erase(listed_order, mod_id) + absent_enabled.erase(mod_id);
        if (listed == 0) return false;
    }
    std::printf("[mods] Removed %s from the mod list\n", mod_id.c_str());
    queue_save(ModConfigQueueSave{});
    return true;
}

std::set<std::string> ModContext::listed_enabled_mods() const {
    std::set<std::string> enabled = enabled_mods;
    enabled.insert(absent_enabled.begin(), absent_enabled.end());
    return enabled;
}

void ModContext::rebuild_mod_order_lookup() {
    mod_order_lookup.assign(opened_mods.size(), static_cast<size_t>(-1));
    for (size_t position = 0; position < opened_mods_order.size(); position++) {
        mod_order_lookup[opened_mods_order[position]] = position;
    }
}

int64_t ModContext::get_mod_order_index(const std::string& mod_id) const {
    std::lock_guard lock{mod_ops_mutex};
    auto found = opened_mods_by_id.find(mod_id);
    if (found == opened_mods_by_id.end() || found->second >= mod_order_lookup.size() ||
        mod_order_lookup[found->second] == static_cast<size_t>(-1)) {
        return -1;
    }
    return static_cast<int64_t>(mod_order_lookup[found->second]);
}

size_t ModContext::get_mod_order_value(size_t mod_index) const {
    return mod_index < mod_order_lookup.size() ? mod_order_lookup[mod_index] : static_cast<size_t>(-1);
}

void ModContext::set_mod_index(const std::string& mod_game_id, const std::string& mod_id, size_t new_index) {
    std::lock_guard lock{mod_ops_mutex};
    auto found = opened_mods_by_id.find(mod_id);
    if (found == opened_mods_by_id.end()) {
        return;
    }
    size_t moved = found->second;
    std::optional<size_t> game_index;
    if (!mod_game_id.empty()) {
        auto game = mod_game_ids.find(mod_game_id);
        game_index = game != mod_game_ids.end() ? game->second : static_cast<size_t>(-1);
    }
    auto counts = [&](size_t index) {
        const auto& games = opened_mods[index].game_indices;
        return !game_index || std::find(games.begin(), games.end(), *game_index) != games.end();
    };

    // Take the mod out, then put it in front of the entry that stands at the
    // counted position, or at the very end when there is none.
    opened_mods_order.erase(std::find(opened_mods_order.begin(), opened_mods_order.end(), moved));
    auto insert_at = opened_mods_order.end();
    size_t counted = 0;
    for (auto entry = opened_mods_order.begin(); entry != opened_mods_order.end(); ++entry) {
        if (counts(*entry)) {
            if (counted == new_index) {
                insert_at = entry;
                break;
            }
            counted++;
        }
    }
    opened_mods_order.insert(insert_at, moved);
    rebuild_mod_order_lookup();

    for (ModContentTypeId type : opened_mods[moved].content_types) {
        if (content_types[type].on_reordered) {
            content_types[type].on_reordered(*this);
        }
    }
    queue_save(ModConfigQueueSave{});
}

std::string ModContext::get_latest_game_mode() const {
    std::lock_guard lock{mod_ops_mutex};
    return latest_game_mode;
}

void ModContext::set_latest_game_mode(const std::string& game_mode_id) {
    {
        std::lock_guard lock{mod_ops_mutex};
        latest_game_mode = game_mode_id;
    }
    queue_save(ModConfigSetLatestGamemode{});
}

} // namespace recomp::mods
