/*
 * Builds the user's data folder path and the paths of the files kept in it.
 */
#include "prism/user_paths.h"

#include "platform/user_folders.h"

namespace Prism {

std::filesystem::path userPath(const std::string& appId) {
    const std::filesystem::path root = platform::user_data_root();
    // An empty root is passed on as it is: joining appId to it would give a path relative to the
    // working directory.
    return root.empty() ? root : root / appId;
}

void UserPaths::setDataPath(const std::filesystem::path& path) {
    dataPath = path;
    // An empty path clears dataPath alone; the other paths keep their earlier values.
    if (!path.empty()) {
        gamesPath = path / GamesDirectoryName;
        configurationPath = path / ConfigurationFileName;
        imguiPath = path / ImGuiFileName;
        logPath = path / LogFileName;
        ucodeDumpPath = path / UcodeDumpFileName;
    }
}

} // namespace Prism
