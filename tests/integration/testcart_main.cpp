// fennik-testcart OUT.z64: writes the test cartridge, a made-up release
// with the game data, graphics, font, sound, texts and a level of two rooms
// that the game's own code reads; nothing of it comes from the real game.
#include <cstdio>
#include <fstream>

#include "support/test_cartridge.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.z64\n", argv[0]);
        return 2;
    }
    const test::TestCartridge cart = test::make_test_cartridge();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(cart.image.data()), static_cast<std::streamsize>(cart.image.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "fennik-testcart: could not write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %zu bytes, digest %016llX\n", argv[1], cart.image.size(),
                static_cast<unsigned long long>(cart.profile->digest));
    return 0;
}
