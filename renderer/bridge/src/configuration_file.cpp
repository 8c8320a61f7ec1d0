/*
 * Moves the user configuration between memory and its file. Loading parses and then clamps; saving
 * renders the JSON in memory and hands the finished text to an atomic replace. loadOrCreate joins
 * the two: a readable file is used, an unreadable one is set aside, and the settings in memory are
 * then written out.
 */
#include "prism/configuration_file.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "prism/atomic_file.h"

namespace Prism {

bool ConfigurationFile::load(UserConfiguration& configuration) const {
    if (!active()) {
        return false;
    }
    std::ifstream stream(paths.configurationPath);
    if (!stream.is_open()) {
        return false;
    }
    const bool read = configuration.load(stream);
    // Runs after a failed parse too, so the caller gets values in range either way.
    configuration.validate();
    return read;
}

bool ConfigurationFile::save(const UserConfiguration& configuration) const {
    if (!active()) {
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(paths.dataPath, ec)) {
        std::filesystem::create_directories(paths.dataPath, ec);
        if (ec) {
            std::fprintf(stderr, "[prism] Cannot create the data folder %s: %s\n", paths.dataPath.c_str(),
                         ec.message().c_str());
            return false;
        }
    }
    // The text is complete before the file is touched, so a failure here leaves the old file in
    // place.
    std::ostringstream text;
    if (!configuration.save(text)) {
        return false;
    }
    return replaceFileContents(paths.configurationPath, text.str()) == FileReplaceResult::Replaced;
}

void ConfigurationFile::loadOrCreate(UserConfiguration& configuration) const {
    if (load(configuration)) {
        return;
    }
    std::error_code ec;
    // A missing file skips this block, and the save below writes the configuration as the caller
    // passed it. After a parse error it writes the defaults, which load has put there.
    if (active() && std::filesystem::exists(paths.configurationPath, ec)) {
        std::filesystem::path kept = paths.configurationPath;
        // Appends to the whole file name: a.json becomes a.json.old.
        kept += ".old";
        std::filesystem::rename(paths.configurationPath, kept, ec);
        if (!ec) {
            std::fprintf(stderr, "[prism] Kept the unreadable configuration as %s\n", kept.c_str());
        } else {
            // Never overwrite a file that could not be set aside.
            std::fprintf(stderr, "[prism] Cannot keep the unreadable configuration %s: %s\n",
                         paths.configurationPath.c_str(), ec.message().c_str());
            return;
        }
    }
    save(configuration);
}

void ConfigurationFile::serviceSaveRequest(bool& saveRequested, bool configurationApplied,
                                           const UserConfiguration& configuration) const {
    // A request made before the configuration is applied stays pending.
    if (!saveRequested || !configurationApplied) {
        return;
    }
    // The request is cleared whether or not this succeeds, so a failed save waits for a new
    // request.
    save(configuration);
    saveRequested = false;
}

} // namespace Prism
