// The program with the game's own code and the test cartridge's made-up
// release as its profile, so that the test cartridge is accepted and boots.
#include "host/program.h"
#include "host/release.h"
#include "support/test_cartridge.h"

int main(int argc, char** argv) {
    fennik::set_release_profile(test::make_test_cartridge().profile);
    return fennik::program_main(argc, argv);
}
