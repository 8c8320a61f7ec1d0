#pragma once
// A scripted stand-in for the desktop's file picker: a small shell script
// that records its arguments (each ended by a zero byte) and how often it
// ran, and answers with a fixed reply, words on standard error (what a
// toolkit says when it cannot start) and exit status.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_dialog.h"
#include "support/temp_folder.h"

namespace test {

class ScriptedPicker {
public:
    ScriptedPicker() = default;
    ~ScriptedPicker() { platform::set_file_dialog_program({}, platform::FileDialogTool::zenity); }
    ScriptedPicker(const ScriptedPicker&) = delete;
    ScriptedPicker& operator=(const ScriptedPicker&) = delete;

    // Writes the script as `name` in the folder and returns its path.
    std::filesystem::path write(const std::string& name, const std::string& reply, int status,
                                const std::string& errors = {}) const {
        const std::filesystem::path program = folder / name;
        std::ofstream out(program);
        out << "#!/bin/sh\n"
            << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" << (folder / "arguments").string() << "'\n"
            << "echo " << name << " >> '" << (folder / "runs").string() << "'\n"
            << "printf '%s' '" << reply << "'\n"
            << "printf '%s' '" << errors << "' >&2\n"
            << "exit " << status << "\n";
        out.close();
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        return program;
    }

    // Writes the script and makes the platform layer run it as the picker.
    void script(platform::FileDialogTool tool, const std::string& reply, int status,
                const std::string& errors = {}) const {
        platform::set_file_dialog_program(write("picker", reply, status, errors), tool);
    }

    // The arguments of the last run.
    std::vector<std::string> arguments() const {
        std::ifstream in(folder / "arguments", std::ios::binary);
        std::vector<std::string> result;
        for (std::string a; std::getline(in, a, '\0');) {
            result.push_back(a);
        }
        return result;
    }

    int runs() const { return static_cast<int>(programs_run().size()); }
    // The names of the scripts run, in order.
    std::vector<std::string> programs_run() const {
        std::ifstream in(folder / "runs");
        std::vector<std::string> names;
        for (std::string line; std::getline(in, line);) {
            names.push_back(line);
        }
        return names;
    }

    const std::filesystem::path& path() const { return folder.path(); }

private:
    TempFolder folder;
};

} // namespace test
