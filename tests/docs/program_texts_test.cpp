// The program draws with Vulkan only: no text of its own code (a message, a
// log line, a label) names another graphics API. A stored setting keeps the
// values its file has always had ("D3D12", "Metal"): a string that is such a
// value alone is the setting's, not a text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace program_texts_test {

namespace fs = std::filesystem;

const fs::path root{FENNIK_SOURCE_DIR};

// The folders of the program's and its tools' own code.
std::vector<fs::path> code_files() {
    std::vector<fs::path> files;
    for (const auto& top : fs::directory_iterator(root)) {
        const std::string name = top.path().filename().string();
        if (!top.is_directory() || name[0] == '.' || name.rfind("build", 0) == 0 || name == "tests" ||
            name == "bench" || name == "docs") {
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(top.path())) {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h" || extension == ".c")) {
                files.push_back(entry.path());
            }
        }
    }
    return files;
}

TEST(ProgramTexts, NoTextNamesAnotherGraphicsApi) {
    const std::regex literal(R"re("((?:[^"\\\n]|\\.)*)")re");
    const std::regex other_api(R"(D3D|Direct3D|DirectX|DXGI|DXIL|\bMetal\b|OpenGL|WebGPU)");
    const std::regex stored_value(R"(D3D12|Metal)");
    const std::vector<fs::path> files = code_files();
    ASSERT_GT(files.size(), 500u) << "the source tree was not found at " << root;
    for (const fs::path& file : files) {
        std::ifstream in(file);
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            number++;
            // Most lines name no API at all: only those that might are parsed.
            const bool might = line.find('"') != std::string::npos &&
                               (line.find("D3D") != std::string::npos || line.find("Direct") != std::string::npos ||
                                line.find("DX") != std::string::npos || line.find("Metal") != std::string::npos ||
                                line.find("OpenGL") != std::string::npos || line.find("WebGPU") != std::string::npos);
            if (!might) continue;
            // Comments may speak of anything.
            const size_t first = line.find_first_not_of(" \t");
            if (first != std::string::npos && (line.compare(first, 2, "//") == 0 || line.compare(first, 1, "*") == 0 ||
                                               line.compare(first, 2, "/*") == 0)) {
                continue;
            }
            for (auto it = std::sregex_iterator(line.begin(), line.end(), literal); it != std::sregex_iterator(); ++it) {
                const std::string text = (*it)[1].str();
                if (std::regex_search(text, other_api) && !std::regex_match(text, stored_value)) {
                    ADD_FAILURE() << fs::relative(file, root).string() << ":" << number << ": \"" << text << "\"";
                }
            }
        }
    }
}

} // namespace program_texts_test
