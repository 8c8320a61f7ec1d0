/*
 * Renders display-list commands as text, one line for each pair of words. The top byte of the
 * first word picks the wording, and the operands are cut out of both words by bit position. No
 * state is carried from one command to the next, so a command that only makes sense together with
 * its neighbours is still described alone. The list walkers read console memory and pass every
 * pair through the same describer.
 */
#include "support/display_list_decoder.h"

#include <cstdarg>
#include <cstdio>

#include "game/gfx/display_list_reader.h"

namespace test {

namespace {

// Takes width bits starting at bit lo, counted from the lowest. The width must stay below 32,
// since a shift by 32 is undefined. For example, bits(0x01004008, 12, 8) gives 4.
uint32_t bits(uint32_t w, unsigned lo, unsigned width) {
    return (w >> lo) & ((1u << width) - 1);
}

std::string format(const char* fmt, ...) {
    char line[200];
    // Text longer than the buffer is cut at 199 characters, still terminated.
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    return line;
}

// Indexed by a three-bit and a two-bit field, so no command word can reach past either table.
const char* const format_names[8] = {"rgba", "yuv", "ci", "ia", "i", "fmt5", "fmt6", "fmt7"};
const char* const size_names[4] = {"4b", "8b", "16b", "32b"};

std::string matrix_text(uint32_t w0, uint32_t w1) {
    const uint32_t p = bits(w0, 0, 8);
    // The length field counts units of eight bytes, less one: 7 prints as 64.
    return format("matrix %s %s %s len %u 0x%08X", (p & 4) ? "projection" : "modelview", (p & 2) ? "load" : "multiply",
                  (p & 1) ? "nopush" : "push", (bits(w0, 19, 5) + 1) * 8, w1);
}

std::string tri_slots(uint32_t w) {
    // Each byte holds twice the slot number, so a byte of 6 prints as slot 3.
    return format("%u %u %u", bits(w, 16, 8) / 2, bits(w, 8, 8) / 2, bits(w, 0, 8) / 2);
}

} // namespace

std::string describe_command(uint32_t w0, uint32_t w1) {
    const uint32_t op = w0 >> 24;
    // The low half of the opcode byte is ignored here, so 0x10 to 0x1F all count as this command;
    // that is why it is tested ahead of the switch.
    if ((op & 0xF0) == 0x10) {
        // The slots as the kit's reader takes them (the twelfth split
        // across both words).
        game::dl_read::SlotTriple t[4];
        game::dl_read::triangle_slots(w0, w1, t);
        std::string text = "four triangles";
        for (uint32_t i = 0; i < 4; i++) text += format("%s %u %u %u", i == 0 ? "" : ",", t[i][0], t[i][1], t[i][2]);
        return text;
    }
    switch (op) {
        case 0x00: return "no-op";
        case 0x01: {
            const uint32_t n = bits(w0, 12, 8);
            // The command stores the slot after the last one loaded, so the first slot is that end
            // less the count. The word 0x01004008 has count 4 and end 4, which loads from slot 0.
            return format("vertex load %u into slot %u from 0x%08X", n, bits(w0, 1, 7) - n, w1);
        }
        case 0x05: return "triangle " + tri_slots(w0);
        case 0x06: return "two triangles " + tri_slots(w0) + ", " + tri_slots(w1);
        case 0xD7:
            return format("texture %s tile %u levels %u scale 0x%04X 0x%04X", bits(w0, 1, 7) ? "on" : "off",
                          bits(w0, 8, 3), bits(w0, 11, 3) + 1, w1 >> 16, w1 & 0xFFFF);
        case 0xD9: return format("geometry mode keep 0x%06X set 0x%08X", bits(w0, 0, 24), w1);
        case 0xDA: return matrix_text(w0, w1);
        case 0xDB: return format("move word index 0x%02X offset 0x%04X value 0x%08X", bits(w0, 16, 8), bits(w0, 0, 16), w1);
        case 0xDC:
            // Offset and length are both stored in units of eight bytes, the length less one.
            return format("move memory index %u offset %u len %u 0x%08X", bits(w0, 0, 8), bits(w0, 8, 8) * 8,
                          bits(w0, 19, 5) * 8 + 8, w1);
        case 0xDD: return format("load microcode data %u text 0x%08X", bits(w0, 0, 16) + 1, w1);
        case 0xDE: return format("%s 0x%08X", bits(w0, 16, 8) ? "branch display list" : "call display list", w1);
        case 0xDF: return "end display list";
        case 0xE1: return format("half word 1 0x%08X", w1);
        case 0xE4:
            // Rectangles carry their lower right corner in the first word, so the words are read
            // in reverse to print the upper left first. Coordinates stay in the stored quarter
            // pixels: 1272 means 318.
            return format("texture rectangle tile %u (%u, %u)-(%u, %u)", bits(w1, 24, 3), bits(w1, 12, 12),
                          bits(w1, 0, 12), bits(w0, 12, 12), bits(w0, 0, 12));
        case 0xE6: return "load sync";
        case 0xE7: return "pipe sync";
        case 0xE9: return "full sync";
        case 0xEE: return format("prim depth z %u delta %u", w1 >> 16, w1 & 0xFFFF);
        case 0xED:
            // Here the upper left corner is in the first word, unlike the rectangle commands.
            return format("scissor (%u, %u)-(%u, %u) mode %u", bits(w0, 12, 12), bits(w0, 0, 12), bits(w1, 12, 12),
                          bits(w1, 0, 12), bits(w1, 24, 2));
        case 0xEF: return format("other mode 0x%06X 0x%08X", bits(w0, 0, 24), w1);
        // The count field has two fraction bits and is one short: 1020 / 4 + 1 gives 256 entries.
        case 0xF0: return format("load palette tile %u count %u", bits(w1, 24, 3), bits(w1, 12, 12) / 4 + 1);
        case 0xF1: return format("half word 2 0x%08X", w1);
        case 0xF2:
            return format("tile size tile %u (%u, %u)-(%u, %u)", bits(w1, 24, 3), bits(w0, 12, 12), bits(w0, 0, 12),
                          bits(w1, 12, 12), bits(w1, 0, 12));
        case 0xF3:
            return format("load block tile %u (%u, %u) texels %u step %u", bits(w1, 24, 3), bits(w0, 12, 12),
                          bits(w0, 0, 12), bits(w1, 12, 12) + 1, bits(w1, 0, 12));
        case 0xF5:
            // The t and s triples each print the clamp and mirror bits, then the mask, then the
            // shift.
            return format("set tile %u %s %s line %u tmem %u palette %u t %u/%u/%u s %u/%u/%u", bits(w1, 24, 3),
                          format_names[bits(w0, 21, 3)], size_names[bits(w0, 19, 2)], bits(w0, 9, 9), bits(w0, 0, 9),
                          bits(w1, 20, 4), bits(w1, 18, 2), bits(w1, 14, 4), bits(w1, 10, 4), bits(w1, 8, 2),
                          bits(w1, 4, 4), bits(w1, 0, 4));
        case 0xF6:
            return format("fill rectangle (%u, %u)-(%u, %u)", bits(w1, 12, 12), bits(w1, 0, 12), bits(w0, 12, 12),
                          bits(w0, 0, 12));
        case 0xF7: return format("fill colour 0x%08X", w1);
        case 0xF9: return format("blend colour 0x%08X", w1);
        case 0xFA: return format("prim colour min %u frac %u 0x%08X", bits(w0, 8, 8), bits(w0, 0, 8), w1);
        case 0xFB: return format("env colour 0x%08X", w1);
        case 0xFC: return format("combine 0x%06X 0x%08X", bits(w0, 0, 24), w1);
        case 0xFD:
            // Image widths are stored less one, so 319 prints as 320.
            return format("texture image %s %s width %u 0x%08X", format_names[bits(w0, 21, 3)],
                          size_names[bits(w0, 19, 2)], bits(w0, 0, 12) + 1, w1);
        case 0xFE: return format("depth image 0x%08X", w1);
        case 0xFF:
            return format("colour image %s %s width %u 0x%08X", format_names[bits(w0, 21, 3)],
                          size_names[bits(w0, 19, 2)], bits(w0, 0, 12) + 1, w1);
        // An opcode without a case still yields a text, so decoding carries on past it.
        default: return format("unknown 0x%02X", op);
    }
}

std::vector<DlRecord> decode_display_list(uint8_t* rdram, game::vaddr from, game::vaddr to) {
    std::vector<DlRecord> out;
    // Only whole commands are read: a tail shorter than eight bytes is left out, and an empty
    // range gives no records. The walk neither stops at an end command nor follows calls and
    // branches.
    for (game::vaddr at = from; at + 8 <= to; at += 8) {
        const uint32_t w0 = game::read_u32(rdram, at);
        const uint32_t w1 = game::read_u32(rdram, at + 4);
        out.push_back({w0, w1, describe_command(w0, w1)});
    }
    return out;
}

std::vector<std::string> display_list_texts(uint8_t* rdram, game::vaddr from, game::vaddr to) {
    std::vector<std::string> out;
    for (const DlRecord& r : decode_display_list(rdram, from, to)) out.push_back(r.text);
    return out;
}

} // namespace test
