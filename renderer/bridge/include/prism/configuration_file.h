#pragma once
// The user configuration kept as "prism.json" in the renderer's data folder,
// so that settings changed in the developer inspector survive a restart.
// Switched off (the renderer bridge's choice), nothing touches the disk.
#include "prism/user_configuration.h"
#include "prism/user_paths.h"

namespace Prism {

class ConfigurationFile {
public:
    ConfigurationFile(bool useConfigurationFile, const UserPaths& paths)
        : enabled(useConfigurationFile), paths(paths) {}

    // Reads and validates the file into `configuration`. False when switched
    // off, without a data folder, when the file cannot be opened, or when it
    // does not parse (the record then holds the defaults).
    bool load(UserConfiguration& configuration) const;
    // Writes the file (creating the data folder), replacing the old file only
    // once the new one is complete. False when switched off, without a data
    // folder or when writing fails.
    bool save(const UserConfiguration& configuration) const;
    // Set-up: load, and when that fails write the record back, so a missing
    // file is created with the defaults. A file that exists but cannot be
    // read is first kept as "prism.json.old" rather than overwritten.
    void loadOrCreate(UserConfiguration& configuration) const;
    // After each display list: a raised save request waits until the render
    // side has applied the configuration, then saves once and is cleared.
    void serviceSaveRequest(bool& saveRequested, bool configurationApplied,
                            const UserConfiguration& configuration) const;

private:
    bool active() const { return enabled && !paths.isEmpty(); }

    bool enabled;
    UserPaths paths;
};

} // namespace Prism
