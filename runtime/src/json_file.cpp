#include "recomp/json_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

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
// Why the file at the path gives no usable document; empty when it does, or
// when there is no file at all.
std::string fault_of(const std::filesystem::path& path, const std::function<bool(const nlohmann::json&)>& usable,
                     std::optional<nlohmann::json>& document) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return error ? error.message() : std::string();
    std::ifstream stream{path, std::ios_base::binary};
    if (!stream.good()) return std::strerror(errno);
    const std::string text{std::istreambuf_iterator<char>{stream}, std::istreambuf_iterator<char>{}};
    if (stream.bad()) return "it cannot be read";
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return text.empty() ? "it is empty" : "it is not valid JSON";
    if (usable && !usable(parsed)) return "it does not hold what this file should";
    document = std::move(parsed);
    return {};
}

// The first free "<path>.damaged", "<path>.damaged.1", ...; empty when the
// file could not be moved there.
std::filesystem::path move_aside(const std::filesystem::path& path) {
    for (int n = 0; n < 1000; n++) {
        std::filesystem::path aside = path;
        aside += n == 0 ? std::string(".damaged") : ".damaged." + std::to_string(n);
        std::error_code error;
        if (std::filesystem::exists(aside, error) || error) continue;
        std::filesystem::rename(path, aside, error);
        return error ? std::filesystem::path() : aside;
    }
    return {};
}

} // namespace

JsonFileRead read_json_keeping_damaged(const std::filesystem::path& path,
                                       const std::function<bool(const nlohmann::json&)>& usable) {
    JsonFileRead read;
    const std::string fault = fault_of(path, usable, read.document);
    if (read.document) return read;
    std::optional<nlohmann::json> backup = parse_stream(open_input_backup_file(path));
    if (backup && usable && !usable(*backup)) backup.reset();
    read.document = std::move(backup);
    if (fault.empty()) return read;
    const std::filesystem::path aside = move_aside(path);
    read.problem = path.filename().string() + " could not be read (" + fault + "): " +
                   (read.document ? "its backup " + backup_file_path(path).filename().string() + " was used instead"
                                  : std::string("the defaults were used instead")) +
                   (aside.empty() ? ", and the damaged file could not be moved aside (" + path.string() + ")."
                                  : ". The damaged file is kept as " + aside.string() + ".");
    return read;
}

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
