#pragma once
// Reading the runtime's JSON files, which are written with a backup beside
// them (recomp/files.h).
#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

namespace recomp {

// The file's document, else its backup's when the file cannot be opened or
// parsed; nothing when neither can.
std::optional<nlohmann::json> read_json_with_backup(const std::filesystem::path& path);

} // namespace recomp
