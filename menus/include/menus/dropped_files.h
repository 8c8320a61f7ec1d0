#pragma once
// What the UI asks the user around files dropped on the window and a request
// to close it: the mod installation with its wait, error and overwrite
// prompts, and the quit question. Both use the shared prompt.
#include <filesystem>
#include <list>

namespace hostui {

// Installs the mods among `paths` before the game starts (ignored once it
// runs): the configuration menu opens on its mods tab, a wait prompt shows
// while the files are checked and staged, then every problem is reported and
// nothing is installed, or the mods are put in place (after asking when one
// replaces an installed file) and the mod list is rebuilt. While that
// question is open a further drop is refused, told under the question, and
// the question's batch waits for its answer. Call it with no UI context open
// on this thread.
void drop_files(const std::list<std::filesystem::path>& paths);

// "Are you sure you want to quit?"; Quit ends the program, Cancel (focused)
// closes the prompt. Returns at once.
void open_quit_game_prompt();

// Puts both into the UI's menu links, where the window's drop and close
// events reach them.
void install_dropped_file_links();

} // namespace hostui
