// The program with the made-up release as its profile, so that a cartridge
// can be accepted, and the toy game in place of the game's code, so that a
// run can boot headless.
#include <cstdlib>

#include "host/program.h"
#include "host/release.h"
#include "synthetic_release.h"
#include "toy_boot.h"

namespace {

// The runtime lays out the game's sections for the boot before the entry
// runs; the toy's own are put back in place first. With TOY_SYSCALL set the
// entry executes a MIPS syscall first, as game code reaching one would.
void start_toy(uint8_t* rdram, recomp_context* ctx) {
    toy::register_sections();
    if (std::getenv("TOY_SYSCALL") != nullptr) {
        ctx->r31 = game::reg_of(toy::entry + 0x10);
        recomp_syscall_handler(rdram, ctx, toy::entry + 0x8);
    }
    toy::run_entry(rdram);
}

} // namespace

int main(int argc, char** argv) {
    fennik::set_release_profile(test::make_synthetic_release().profile);
    // TOY_DRAW_UNATTENDED: an unattended run draws in a window, as the test
    // cartridge's program does.
    return fennik::program_main(argc, argv,
                                {start_toy, toy::register_sections, std::getenv("TOY_DRAW_UNATTENDED") != nullptr});
}
