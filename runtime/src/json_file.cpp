#include "recomp/json_file.h"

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

bool write_json_with_backup(const std::filesystem::path& path, const nlohmann::json& document) {
    {
        std::ofstream stream = open_output_file_with_backup(path);
        if (!stream.good()) {
            return false;
        }
        stream << document.dump(4);
        stream.close();
        if (stream.fail()) {
            return false;
        }
    }
    return finalize_output_file_with_backup(path);
}

} // namespace recomp
