// Runs one of the project's command-line tools as its own process, its
// standard output and error caught in files of a temporary folder.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"

extern char** environ;

namespace test {

struct ToolRun {
    int status = -1;  // the exit status; -1 when the tool did not exit
    std::string out, err;
};

// With `inFolder` the tool runs with the folder as its working directory,
// where tools leave the files they name without a path.
inline ToolRun run_tool(const TempFolder& folder, const std::string& program, const std::vector<std::string>& arguments,
                        bool inFolder = false) {
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const std::string out = (folder / "tool.out").string(), err = (folder / "tool.err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string folderPath = folder.path().string();
    if (inFolder) posix_spawn_file_actions_addchdir_np(&actions, folderPath.c_str());
    ToolRun r;
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    r.out = read_text(out);
    r.err = read_text(err);
    return r;
}

} // namespace test
