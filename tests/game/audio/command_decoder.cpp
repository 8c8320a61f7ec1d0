/*
 * Turns pairs of 32-bit command words into one line of text each, so that a whole list can be
 * compared as strings. commands walks memory eight bytes at a time and hands both words to
 * describe, which picks a format by the top byte of the first word. names then cuts such lines
 * down to their first word. No state is kept, so equal words give equal text.
 */
#include "command_decoder.h"

#include <cstdio>

namespace audio_test {

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

std::string describe(uint32_t w0, uint32_t w1) {
    const auto h = [](uint32_t v) { return hex(v); };
    // Overlapping views of w0 below its opcode byte: 0x090604E0 gives mid8 6, low16 4E0 and low24
    // 604E0.
    const uint32_t low16 = w0 & 0xFFFF, low24 = w0 & 0xFFFFFF, mid8 = (w0 >> 16) & 0xFF;
    switch (w0 >> 24) {
    case 0x00: return "gain " + h(low16) + " x" + h(w1 & 0xFFFF) + " f" + h(w1 >> 16);
    case 0x01:
        return "adpcm " + h(low24) + " f" + h(w1 >> 28) + " n" + h((w1 >> 16) & 0xFFF) + " a" + h((w1 >> 12) & 15) + " o" +
               h(w1 & 0xFFF);
    case 0x02: return "clear " + h(low24) + " " + h(w1);
    // Bit 0 of mid8 decides whether low16 is printed; the other bits of mid8 do not show.
    case 0x03: return mid8 & 1 ? "envmix " + h(low16) + " " + h(w1) : "envmix " + h(w1);
    case 0x04: return "load " + h(w0 & 0xFFF) + " " + h((w0 >> 12) & 0xFFF) + " " + h(w1);
    case 0x05:
        return "resample " + h(low24) + " first" + h(w1 >> 30) + " p" + h((w1 >> 14) & 0xFFFF) + " i" +
               h((w1 >> 2) & 0xFFF) + " s" + h(w1 & 3);
    case 0x06: return "save " + h(w0 & 0xFFF) + " " + h((w0 >> 12) & 0xFFF) + " " + h(w1);
    case 0x09: return "volume " + h(mid8) + " " + h(low16) + " " + h(w1 >> 16) + " " + h(w1 & 0xFFFF);
    case 0x0A: return "move " + h(low24) + " " + h(w1 >> 16) + " " + h(w1 & 0xFFFF);
    case 0x0B: return "book " + h(low24) + " " + h(w1);
    case 0x0C: return "mix " + h(low16) + " " + h(w1 >> 16) + " " + h(w1 & 0xFFFF);
    case 0x0D: return "interleave";
    case 0x0E: return "filter " + h(mid8) + " " + h(low16) + " " + h(w1 >> 24) + " " + h(w1 & 0xFFFFFF);
    case 0x0F: return "loop " + h(w1);
    default: return "op" + h(w0 >> 24) + " " + h(w0) + " " + h(w1);
    }
}

std::vector<std::string> commands(uint8_t* rdram, game::vaddr from, game::vaddr to) {
    std::vector<std::string> out;
    for (game::vaddr at = from; at < to; at += 8) out.push_back(describe(game::read_u32(rdram, at), game::read_u32(rdram, at + 4)));
    return out;
}

std::vector<std::string> names(const std::vector<std::string>& commands) {
    std::vector<std::string> out;
    // Without a space find gives npos, so "interleave" is kept whole.
    for (const std::string& c : commands) out.push_back(c.substr(0, c.find(' ')));
    return out;
}

} // namespace audio_test
