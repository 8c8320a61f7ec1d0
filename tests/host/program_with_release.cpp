// The program with the made-up release as its profile, so that a cartridge
// can be accepted.
#include "host/program.h"
#include "host/release.h"
#include "synthetic_release.h"

int main(int argc, char** argv) {
    fennik::set_release_profile(test::make_synthetic_release().profile);
    return fennik::program_main(argc, argv);
}
