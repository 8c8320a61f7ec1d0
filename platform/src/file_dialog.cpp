#include "platform/file_dialog.h"

#include <atomic>
#include <optional>
#include <sstream>
#include <sys/wait.h>

#include "dialog_programs.h"

namespace platform {

namespace {

// "dds,png" as glob patterns: {"*.dds", "*.png"}.
std::vector<std::string> patterns(const std::string& extensions) {
    std::vector<std::string> result;
    std::stringstream list(extensions);
    for (std::string extension; std::getline(list, extension, ',');) {
        const auto first = extension.find_first_not_of(' ');
        const auto last = extension.find_last_not_of(' ');
        if (first != std::string::npos) {
            result.push_back("*." + extension.substr(first, last - first + 1));
        }
    }
    return result;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : " ") + part;
    }
    return text;
}

std::atomic<bool (*)()> stop_check{nullptr};

// What the picker printed on standard output: one path followed by a line
// break, or several paths one a line.
FileDialogResult chosen_paths(const DialogOutcome& outcome, bool several) {
    if (!outcome.started || (!outcome.stopped && !WIFEXITED(outcome.status))) {
        return {};
    }
    if (outcome.stopped || WEXITSTATUS(outcome.status) == 1) {
        return {FileDialogStatus::cancelled, {}, {}};
    }
    if (WEXITSTATUS(outcome.status) != 0) {
        return {};
    }
    std::string output = outcome.output;
    FileDialogResult result{FileDialogStatus::chosen, {}, {}};
    if (several) {
        std::stringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (!line.empty()) {
                result.paths.emplace_back(line);
            }
        }
    } else {
        while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) {
            output.pop_back();
        }
        if (!output.empty()) {
            result.paths.emplace_back(output);
        }
    }
    if (result.paths.empty()) {
        return {FileDialogStatus::cancelled, {}, {}};
    }
    result.path = result.paths.front();
    return result;
}

} // namespace

std::vector<std::string> file_dialog_arguments(FileDialogTool tool, FileDialogMode mode,
                                               const std::vector<FileDialogFilter>& filters) {
    std::vector<std::string> arguments;
    if (tool == FileDialogTool::zenity) {
        arguments.push_back("--file-selection");
        if (mode == FileDialogMode::pick_folder) {
            arguments.push_back("--directory");
            return arguments;
        }
        if (mode == FileDialogMode::save_file) {
            arguments.push_back("--save");
            arguments.push_back("--confirm-overwrite");
        }
        if (mode == FileDialogMode::open_files) {
            arguments.push_back("--multiple");
            arguments.push_back("--separator=\n");
        }
        for (const FileDialogFilter& filter : filters) {
            arguments.push_back("--file-filter=" + filter.description + " | " + joined(patterns(filter.extensions)));
        }
        return arguments;
    }

    switch (mode) {
    case FileDialogMode::pick_folder:
        arguments.push_back("--getexistingdirectory");
        return arguments;
    case FileDialogMode::open_file:
    case FileDialogMode::open_files:
        arguments.push_back("--getopenfilename");
        break;
    case FileDialogMode::save_file:
        arguments.push_back("--getsavefilename");
        break;
    }
    // kdialog takes a starting folder, then one filter argument with a line
    // per filter: "Image Files (*.dds *.png)".
    arguments.push_back(".");
    if (!filters.empty()) {
        std::string list;
        for (const FileDialogFilter& filter : filters) {
            list += (list.empty() ? "" : "\n") + filter.description + " (" + joined(patterns(filter.extensions)) + ")";
        }
        arguments.push_back(list);
    }
    if (mode == FileDialogMode::open_files) {
        arguments.push_back("--multiple");
        arguments.push_back("--separate-output");
    }
    return arguments;
}

FileDialogResult show_file_dialog(FileDialogMode mode, const std::vector<FileDialogFilter>& filters) {
    const std::optional<DialogProgram> picker = find_dialog_program();
    if (!picker) {
        return {FileDialogStatus::unavailable, {}, {}};
    }
    return chosen_paths(run_dialog_program(*picker, file_dialog_arguments(picker->tool, mode, filters), stop_check.load()),
                        mode == FileDialogMode::open_files);
}

void set_file_dialog_stop(bool (*stop)()) {
    stop_check.store(stop);
}

} // namespace platform
