#pragma once
// Shared by the save-state file and the request machine.
namespace fennik {

// Tests only: the log file is closed; the next line opens it again.
void close_savestate_log();

} // namespace fennik
