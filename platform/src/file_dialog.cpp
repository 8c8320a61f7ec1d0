#include "platform/file_dialog.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <optional>
#include <sstream>
#include <sys/wait.h>

#include "dialog_programs.h"
#include "platform/user_folders.h"

namespace platform {

namespace {

// "dds,png" as glob patterns in both cases, as the pickers match names
// exactly: {"*.dds", "*.DDS", "*.png", "*.PNG"}; "*" is every file.
std::vector<std::string> patterns(const std::string& extensions) {
    std::vector<std::string> result;
    std::stringstream list(extensions);
    for (std::string extension; std::getline(list, extension, ',');) {
        const auto first = extension.find_first_not_of(' ');
        const auto last = extension.find_last_not_of(' ');
        if (first == std::string::npos) continue;
        extension = extension.substr(first, last - first + 1);
        if (extension == "*") {
            result.push_back("*");
            continue;
        }
        std::string upper = extension;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        result.push_back("*." + extension);
        if (upper != extension) result.push_back("*." + upper);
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
// break, or several paths one a line. The outcome is one that showed the
// picker (dialog_failure found nothing wrong). Only a picker that ended by
// itself with status 0 chose: one ended by a signal from outside (its
// status holds no exit code) closed without a choice, whatever it had
// printed.
FileDialogResult chosen_paths(const DialogOutcome& outcome, bool several) {
    if (outcome.stopped || !WIFEXITED(outcome.status) || WEXITSTATUS(outcome.status) != 0) {
        return {FileDialogStatus::cancelled, {}, {}, {}};
    }
    std::string output = outcome.output;
    FileDialogResult result{FileDialogStatus::chosen, {}, {}, {}};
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
        return {FileDialogStatus::cancelled, {}, {}, {}};
    }
    result.path = result.paths.front();
    return result;
}

} // namespace

std::vector<std::string> file_dialog_arguments(FileDialogTool tool, const FileDialogRequest& request) {
    const FileDialogMode mode = request.mode;
    // Both take the window the picker belongs to as a decimal number.
    const std::string parent = std::to_string(request.parent_window);
    std::vector<std::string> arguments;
    if (tool == FileDialogTool::zenity) {
        arguments.push_back("--file-selection");
        if (!request.title.empty()) arguments.push_back("--title=" + request.title);
        // A name ending in "/" opens that folder with no file named.
        if (!request.folder.empty()) arguments.push_back("--filename=" + (request.folder / "").string());
        if (mode == FileDialogMode::pick_folder) {
            arguments.push_back("--directory");
        } else {
            if (mode == FileDialogMode::save_file) {
                arguments.push_back("--save");
                arguments.push_back("--confirm-overwrite");
            }
            if (mode == FileDialogMode::open_files) {
                arguments.push_back("--multiple");
                arguments.push_back("--separator=\n");
            }
            for (const FileDialogFilter& filter : request.filters) {
                arguments.push_back("--file-filter=" + filter.description + " | " + joined(patterns(filter.extensions)));
            }
        }
        if (request.parent_window != 0) arguments.push_back("--attach=" + parent);
        return arguments;
    }

    // kdialog takes the mode, a starting folder and, for files, one filter
    // argument with a line per filter: "Image Files (*.dds *.png)".
    const std::string folder = request.folder.empty() ? "." : request.folder.string();
    switch (mode) {
    case FileDialogMode::pick_folder:
        arguments = {"--getexistingdirectory", folder};
        break;
    case FileDialogMode::open_file:
    case FileDialogMode::open_files:
        arguments = {"--getopenfilename", folder};
        break;
    case FileDialogMode::save_file:
        arguments = {"--getsavefilename", folder};
        break;
    }
    if (mode != FileDialogMode::pick_folder && !request.filters.empty()) {
        std::string list;
        for (const FileDialogFilter& filter : request.filters) {
            list += (list.empty() ? "" : "\n") + filter.description + " (" + joined(patterns(filter.extensions)) + ")";
        }
        arguments.push_back(list);
    }
    if (mode == FileDialogMode::open_files) {
        arguments.push_back("--multiple");
        arguments.push_back("--separate-output");
    }
    if (!request.title.empty()) {
        arguments.push_back("--title");
        arguments.push_back(request.title);
    }
    if (request.parent_window != 0) {
        arguments.push_back("--attach");
        arguments.push_back(parent);
    }
    return arguments;
}

FileDialogResult show_file_dialog(const FileDialogRequest& request) {
    const std::vector<DialogProgram> pickers = find_dialog_programs();
    if (pickers.empty()) {
        return {FileDialogStatus::unavailable, {}, {}, {}};
    }
    FileDialogRequest asked = request;
    if (asked.folder.empty()) asked.folder = home_folder();
    if (asked.stop == nullptr) asked.stop = stop_check.load();
    FileDialogResult failed{FileDialogStatus::failed, {}, {}, {}};
    for (const DialogProgram& picker : pickers) {
        const DialogOutcome outcome =
            run_dialog_program(picker, file_dialog_arguments(picker.tool, asked), asked.stop, asked.parent_window);
        const std::string failure = dialog_failure(picker, outcome);
        if (failure.empty()) return chosen_paths(outcome, request.mode == FileDialogMode::open_files);
        failed.problem += (failed.problem.empty() ? "" : "; ") + failure;
    }
    return failed;
}

void set_file_dialog_stop(bool (*stop)()) {
    stop_check.store(stop);
}

} // namespace platform
