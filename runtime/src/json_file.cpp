#include "recomp/json_file.h"

#include <string>

#include "recomp/files.h"

namespace recomp {

namespace {
// The document of one file; `problem` says why there is none (empty when the
// file does not exist).
std::optional<nlohmann::json> read_document(const std::filesystem::path& path, std::string& problem) {
    const FileRead file = read_file(path, max_data_file_size);
    if (file.outcome != FileRead::Outcome::read) {
        problem = file.outcome == FileRead::Outcome::missing ? "" : "cannot be read: " + file.problem;
        return std::nullopt;
    }
    nlohmann::json document = nlohmann::json::parse(file.bytes.begin(), file.bytes.end(), nullptr, false);
    if (document.is_discarded()) {
        problem = "is not JSON";
        return std::nullopt;
    }
    return document;
}
} // namespace

std::optional<nlohmann::json> read_json_with_backup(const std::filesystem::path& path, std::string& problem) {
    problem.clear();
    if (std::optional<nlohmann::json> document = read_document(path, problem)) {
        return document;
    }
    std::string backup_problem;
    std::optional<nlohmann::json> backup = read_document(backup_file_path(path), backup_problem);
    if (backup) {
        problem.clear();
    } else if (!backup_problem.empty()) {
        problem += (problem.empty() ? "" : ", and ") + std::string("its backup ") + backup_problem;
    }
    return backup;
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
