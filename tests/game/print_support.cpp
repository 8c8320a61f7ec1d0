/*
 * Plants the constant tables a copy of the print engine reads, at the addresses its kit gives, and
 * fakes four 64-bit arithmetic helpers with the host's own division, remainder and multiplication.
 */
#include "print_support.h"

#include <cstring>
#include <functional>

#include "game/sections/console_library.h"

namespace test {

namespace {
void put_text(uint8_t* rdram, game::vaddr at, const char* text) {
    // The extra byte copies the closing zero, without which a reader would run on into whatever
    // follows.
    game::write_bytes(rdram, at, text, std::strlen(text) + 1);
}
} // namespace

void plant_print_tables(uint8_t* rdram, const game::PrintEngineKit& kit) {
    for (game::vaddr i = 0; i < 32; i++) {
        game::write_u8(rdram, kit.spaces + i, ' ');
        game::write_u8(rdram, kit.zeros + i, '0');
    }
    put_text(rdram, kit.lower_digits, "0123456789abcdef");
    put_text(rdram, kit.upper_digits, "0123456789ABCDEF");
    double power = 10.0;
    // Squaring makes entry i ten to the power 2^i: 10, 100, 1e4, 1e8 and so on up to 1e256.
    for (game::vaddr i = 0; i < 9; i++, power *= power) {
        game::write_u64(rdram, kit.powers + 8 * i, __builtin_bit_cast(uint64_t, power));
    }
    put_text(rdram, kit.nan_text, "NaN");
    put_text(rdram, kit.inf_text, "Inf");
    put_text(rdram, kit.zero_text, "0");
    game::write_u64(rdram, kit.ten_to_the_8, __builtin_bit_cast(uint64_t, 1e8));
    put_text(rdram, kit.qualifiers, "hlL");
    put_text(rdram, kit.flag_chars, " +-#0");
    // Entry i belongs to character i of flag_chars, so '-' at index 2 gets 4; the last 0 pairs
    // with the closing zero.
    const uint32_t bits[6] = {1, 2, 4, 8, 0x10, 0};
    for (game::vaddr i = 0; i < 6; i++) game::write_u32(rdram, kit.flag_bits + 4 * i, bits[i]);
}

void fake_runtime_arithmetic(Neighbours& neighbours) {
    const auto binary = [&](uint32_t vram, std::function<uint64_t(uint64_t, uint64_t)> op) {
        // Copies op, because the fake outlives this call.
        neighbours.fake(vram, [op](uint8_t*, recomp_context* c) {
            // U32 keeps a sign-extended low word from spilling into the high half.
            const uint64_t a = (U64(U32(c->r4)) << 32) | U32(c->r5);
            const uint64_t b = (U64(U32(c->r6)) << 32) | U32(c->r7);
            const uint64_t r = op(a, b);
            c->r2 = game::reg_of(U32(r >> 32));
            c->r3 = game::reg_of(U32(r));
        });
    };
    binary(game::fn::__ull_div_recomp.address, [](uint64_t a, uint64_t b) { return a / b; });
    binary(game::fn::__ull_rem_recomp.address, [](uint64_t a, uint64_t b) { return a % b; });
    // Signed, so -7 / 2 gives -3.
    binary(game::fn::int64_div_recomp.address, [](uint64_t a, uint64_t b) {
        return static_cast<uint64_t>(static_cast<int64_t>(a) / static_cast<int64_t>(b));
    });
    binary(game::fn::int64_mul_recomp.address, [](uint64_t a, uint64_t b) { return a * b; });
}

} // namespace test
