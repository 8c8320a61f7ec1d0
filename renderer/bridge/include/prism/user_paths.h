#pragma once
// The renderer's per-user data folder and the paths derived from it.
#include <filesystem>
#include <string>

namespace Prism {

// The user's data folder root joined with the application id; empty when
// the root cannot be found.
std::filesystem::path userPath(const std::string& appId);

struct UserPaths {
    static constexpr const char* GamesDirectoryName = "games";
    static constexpr const char* ConfigurationFileName = "prism.json";
    static constexpr const char* ImGuiFileName = "prism-imgui.ini";
    static constexpr const char* LogFileName = "prism.log";
    static constexpr const char* UcodeDumpFileName = "ucode.bin";

    std::filesystem::path dataPath;
    std::filesystem::path gamesPath;
    std::filesystem::path configurationPath;
    std::filesystem::path imguiPath;
    std::filesystem::path logPath;
    std::filesystem::path ucodeDumpPath; // where PRISM_UCODE_LOG writes the microcode

    // Stores the folder; a non-empty folder also sets the derived paths
    // (an empty one leaves them as they are).
    void setDataPath(const std::filesystem::path& path);
    bool isEmpty() const { return dataPath.empty(); }
};

} // namespace Prism
