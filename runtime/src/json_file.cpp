#include "json_file.h"

#include <fstream>
#include <iterator>
#include <string>

#include "recomp/files.h"

namespace recomp {

namespace {
std::optional<nlohmann::json> parse_stream(std::ifstream&& stream) {
    if (!stream.good()) {
        return std::nullopt;
    }
    std::string text{std::istreambuf_iterator<char>{stream}, std::istreambuf_iterator<char>{}};
    nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        return std::nullopt;
    }
    return document;
}
} // namespace

std::optional<nlohmann::json> read_json_with_backup(const std::filesystem::path& path) {
    if (std::optional<nlohmann::json> document = parse_stream(std::ifstream{path, std::ios_base::binary})) {
        return document;
    }
    return parse_stream(open_input_backup_file(path));
}

} // namespace recomp
