#pragma once
// The program's start, from the command line to the end of the run; returns
// the exit status.
namespace fennik {

int program_main(int argc, char** argv);

} // namespace fennik
