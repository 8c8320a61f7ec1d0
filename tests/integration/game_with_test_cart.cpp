// The program as shipped, with the game's own code: it knows no release, so
// the first cartridge it is given is examined as the release, as a player's
// own dump is. Its unattended runs draw: the real renderer in a window
// (under Xvfb when there is no display), the frames rendered back into
// console memory. The renderer learns the test cartridge's made-up
// microcodes by their hashes, which no shipped program can know.
#include <xxhash.h>

#include "host/program.h"
#include "prism/dl/gbi.h"
#include "support/test_cartridge.h"

namespace {

// The renderer hashes console memory as the runtime holds it: each 32-bit
// word in host order.
uint64_t hash_as_held(const test::Bytes& bytes) {
    test::Bytes held(bytes.size());
    for (size_t i = 0; i < bytes.size(); i++) held[i ^ 3] = bytes[i];
    return XXH3_64bits(held.data(), held.size());
}

} // namespace

int main(int argc, char** argv) {
    const test::TestCartridge cart = test::make_test_cartridge();
    for (const test::CartMicrocode& ucode : cart.microcodes) {
        const Prism::GBIVersion* version = Prism::GBIDatabase::findVersion(ucode.version);
        Prism::GBIDatabase::addTextHash(static_cast<uint32_t>(ucode.text.size()), hash_as_held(ucode.text), {version});
        Prism::GBIDatabase::addDataHash(static_cast<uint32_t>(ucode.data.size()), hash_as_held(ucode.data), {version});
    }
    return fennik::program_main(argc, argv, {.draw_unattended = true});
}

#if defined(__SANITIZE_ADDRESS__)
// Built with the sanitizers, as the tests are, and started by hand as well:
// the window system, the sound and the desktop bus keep allocations for the
// life of the process, which the leak check at exit would report (and end
// the run with status 1); a trap of undefined behaviour is reported with its
// stack. Options in ASAN_OPTIONS still take precedence.
extern "C" const char* __asan_default_options() { return "detect_leaks=0:handle_sigill=1"; }
#endif
