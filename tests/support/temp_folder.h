/*
 * Ties a folder's life to a TempFolder object, whose / operator builds the paths that the two text
 * helpers can write and read.
 */
#pragma once
// A fresh, empty folder for one test, removed with everything in it afterwards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace test {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fennik-test-XXXXXX").string();
        // mkdtemp replaces the six X in place, so the pattern is the real path only after it
        // succeeds.
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        root = pattern;
    }
    ~TempFolder() {
        // With an error code, a failed removal is not thrown out of the destructor, which would
        // end the program.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    // A copy's destructor would delete the folder while the other object still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return root; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return root / name; }

private:
    std::filesystem::path root;
};

inline void write_text(const std::filesystem::path& path, const std::string& text) {
    // The temporary stream closes at the end of this statement, so a read_text that follows sees
    // the whole text.
    std::ofstream{path, std::ios_base::binary} << text;
}

// The file's bytes; empty when it cannot be read.
inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream stream{path, std::ios_base::binary};
    return {std::istreambuf_iterator<char>{stream}, std::istreambuf_iterator<char>{}};
}

} // namespace test
