#include "menus/dropped_files.h"

#include <memory>
#include <string>
#include <vector>

#include "hostui/menu_links.h"
#include "hostui/message_box.h"
#include "hostui/prompt.h"
#include "hostui/ui_state.h"
#include "menus/config_modal.h"
#include "menus/mod_installer.h"
#include "menus/mod_menu.h"
#include "recomp/mods.h"
#include "recomp/run_state.h"
#include "recomp/start.h"

namespace hostui {
namespace {

template <class Texts>
std::string join_lines(const Texts& texts) {
    std::string joined;
    for (const std::string& text : texts) {
        joined += joined.empty() ? text : "\n" + text;
    }
    return joined;
}

constexpr const char* error_header = "Error Installing Mods";

// What could not be installed: under the heading in the window (as a
// button's outcome, `follow_up`, or on its own) and on the terminal, one
// "[ERROR] Error Installing Mods: <why>" line each.
template <class Texts>
void tell_install_errors(const Texts& errors, bool follow_up) {
    std::string lines;
    for (const std::string& error : errors) lines += std::string(error_header) + ": " + error + "\n";
    log_error_lines(lines);
    (follow_up ? open_follow_up_notification : open_notification)(error_header, join_lines(errors), "OK", {},
                                                                 ButtonStyle::Elevated);
}

// Puts the staged mods in place and rebuilds the mod list. Files that could
// not be moved are reported: their previous versions stay installed.
void finish_installation(ModInstaller::Result& installer) {
    std::vector<std::string> failures;
    ModInstaller::finish_mod_installation(installer, failures);
    // Also from the overwrite question's button: the report must outlast it.
    if (!failures.empty()) tell_install_errors(failures, true);
    request_mod_list_refresh(true);
}

std::string file_name(const std::filesystem::path& path) {
    const std::u8string name = path.filename().u8string();
    return {name.begin(), name.end()};
}

std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

// A batch with a problem installs none of its files: the ones that were
// fine are named, so that they are not taken as installed. A file dropped
// itself may be dropped again alone; one found in an archive is named with
// its archive, which is what was dropped.
std::list<std::string> not_installed_lines(const std::list<ModInstaller::Installation>& installations) {
    std::vector<std::string> dropped, inside;
    for (const ModInstaller::Installation& installation : installations) {
        const std::string name = file_name(installation.target_path);
        if (installation.source.filename() == installation.target_path.filename()) {
            dropped.push_back(name);
        } else {
            inside.push_back(name + " in " + file_name(installation.source));
        }
    }
    std::list<std::string> lines;
    if (dropped.size() == 1) {
        lines.push_back(dropped[0] + " is fine but was not installed either: install it again without the files above.");
    } else if (!dropped.empty()) {
        lines.push_back(listed(dropped) +
                        " are fine but were not installed either: install them again without the files above.");
    }
    if (!inside.empty()) {
        lines.push_back(listed(inside) + (inside.size() == 1 ? " is fine but was not installed either."
                                                             : " are fine but were not installed either."));
    }
    return lines;
}

// The batch whose "Overwrite Mods?" question is open, and what it says. Only
// the UI thread installs. The question's actions hold the batch: whichever
// way the question goes (answered, or replaced by another question, shown
// or hidden), one of them runs and lets it go.
struct Asking {
    std::weak_ptr<ModInstaller::Result> batch;
    std::string body;
};
Asking& asking() {
    static Asking question;
    return question;
}

// A drop while the question is open is refused, told under the question and
// on the terminal: the question and its batch stay as they were.
void refuse_while_asking(const std::list<std::filesystem::path>& paths) {
    std::vector<std::string> names;
    for (const std::filesystem::path& path : paths) names.push_back(file_name(path));
    const std::string line = "Not installed: " + listed(names) +
                             (names.size() == 1 ? " was" : " were") +
                             " dropped while this question was open. Drop " + (names.size() == 1 ? "it" : "them") +
                             " again once it is answered.";
    log_error_lines(std::string(error_header) + ": " + line + "\n");
    asking().body += "\n\n" + line;
    set_prompt_body(asking().body);
}

std::string overwrite_line(const ModInstaller::Installation& installation) {
    std::string old_name = "?";
    recomp::Version old_version{0, 0, 0, ""};
    const std::string old_id = recomp::mods::find_mod_id_by_path(installation.target_path.filename());
    if (!old_id.empty()) {
        if (std::optional<recomp::mods::ModDetails> details = recomp::mods::get_details_for_mod(old_id)) {
            old_name = details->display_name;
            old_version = details->version;
        }
    }
    const std::string new_version = installation.mod_version.to_string();
    if (old_name == installation.display_name) {
        return old_name + " (" + old_version.to_string() + " -> " + new_version + ")";
    }
    return old_name + " (" + old_version.to_string() + ") -> " + installation.display_name + " (" + new_version + ")";
}

} // namespace

void drop_files(const std::list<std::filesystem::path>& paths) {
    if (recomp::is_game_started()) {
        return;
    }
    // A question hidden without an answer (the menus closed over it) is
    // replaced below, which cancels its batch.
    if (!asking().batch.expired() && is_prompt_open()) {
        refuse_while_asking(paths);
        return;
    }
    config::select_tab("mods");
    hide_all_contexts();
    config::open();

    open_info_prompt("Installing Mods", "Please Wait");
    auto installer = std::make_shared<ModInstaller::Result>();
    ModInstaller::start_mod_installation(paths, *installer);
    close_prompt();

    std::vector<std::string> ignored;
    if (!installer->error_messages.empty()) {
        std::list<std::string> told = installer->error_messages;
        told.splice(told.end(), not_installed_lines(installer->installations));
        tell_install_errors(told, false);
        ModInstaller::cancel_mod_installation(*installer, ignored);
        return;
    }

    std::vector<std::string> lines;
    for (const ModInstaller::Installation& installation : installer->installations) {
        if (installation.needs_overwrite) {
            lines.push_back(overwrite_line(installation));
        }
    }
    if (lines.empty()) {
        finish_installation(*installer);
        return;
    }
    asking() = {installer, join_lines(lines)};
    open_prompt(
        "Overwrite Mods?", asking().body, "Overwrite", "Cancel",
        [installer] {
            asking().batch.reset();
            // Opened mods keep their files mapped; close them before replacing.
            recomp::mods::close_all_mods();
            finish_installation(*installer);
        },
        [installer] {
            asking().batch.reset();
            std::vector<std::string> cancel_messages;
            ModInstaller::cancel_mod_installation(*installer, cancel_messages);
        },
        ButtonStyle::Success, ButtonStyle::Danger, true);
}

void open_quit_game_prompt() {
    open_prompt("Are you sure you want to quit?", "Any progress since your last save will be lost.", "Quit", "Cancel",
                [] { recomp::quit(); }, {}, ButtonStyle::Danger, ButtonStyle::Elevated, true);
}

void install_dropped_file_links() {
    MenuLinks& links = menu_links();
    links.drop_files = [](const std::vector<std::filesystem::path>& paths) {
        drop_files({paths.begin(), paths.end()});
    };
    links.open_quit_game_prompt = [] { open_quit_game_prompt(); };
}

} // namespace hostui
