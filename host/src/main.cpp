/*
 * Hands the process arguments to the program and returns its exit status.
 */
#include "host/program.h"

int main(int argc, char** argv) { return fennik::program_main(argc, argv); }
