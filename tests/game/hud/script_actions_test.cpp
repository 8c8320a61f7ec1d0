// The script action dispatcher's frame and its record-field actions: each
// action as a row of operands and the record bytes it leaves.
#include "script_actions_fixture.h"

namespace script_actions_test {

using namespace test::script_cmd;

TEST_F(ScriptActions, FrameRefusesOutsideCodesAndMissingCharacters) {
    const auto before = snapshot();
    for (uint32_t code : {0u, 143u, 0xFFFFFFFFu}) EXPECT_EQ(act(code, {1, 0xFF}), 0u) << code;
    EXPECT_EQ(act(2, {}, missing), 0u);
    for (uint32_t code : {82u, 94u}) EXPECT_EQ(act(code, {1, 0xFF, 3}), 1u) << code;
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ScriptActions, FieldActionsStoreTheirOperands) {
    struct Row {
        uint32_t code;
        std::vector<int32_t> ops;
        std::function<void(uint8_t*)> plant;
        vaddr at;
        uint32_t width;  // bytes read back at `at`
        uint32_t value;
    } rows[] = {
        {1, {1, 0x30}, [](uint8_t* m) { game::write_u32(m, rec + 0x25C, 0x1); }, rec + 0x25C, 4, 0x31},
        {1, {0, 0x30}, [](uint8_t* m) { game::write_u32(m, rec + 0x25C, 0x71); }, rec + 0x25C, 4, 0x41},
        {6, {}, [](uint8_t* m) { game::write_u32(m, rec + 0x25C, 0x3); }, rec + 0x25C, 4, 0x6},
        {6, {}, [](uint8_t*) {}, rec + 0x25C, 4, 0x4},
        {2, {}, [](uint8_t* m) { game::write_u32(m, rec + 0x25C, 0x1); }, rec + 0x25C, 4, 0x9},
        {3, {}, [](uint8_t* m) { game::write_u32(m, rec + 0x25C, 0xF); }, rec + 0x25C, 4, 0x7},
        {4, {}, [](uint8_t* m) { game::write_u32(m, rec + 0x25C, 0x1); }, rec + 0x25C, 4, 0x11},
        {5, {}, [](uint8_t* m) { game::write_u32(m, rec + 0x25C, 0x10); }, rec + 0x25C, 4, 0x11},
        {10, {}, [](uint8_t* m) { game::write_u32(m, rec + 0x25C, 0x7); }, rec + 0x25C, 4, 0x3},
        {64, {2, 0x30}, [](uint8_t* m) { game::write_u32(m, rec + 0xF8, 0x1); }, rec + 0xF8, 4, 0x31},
        {64, {0, 0x30}, [](uint8_t* m) { game::write_u32(m, rec + 0xF8, 0x71); }, rec + 0xF8, 4, 0x41},
        {106, {2}, [](uint8_t* m) { game::write_u8(m, rec + 0x101, 0x80); }, rec + 0x101, 1, 0x81},
        {106, {0}, [](uint8_t* m) { game::write_u8(m, rec + 0x101, 0x81); }, rec + 0x101, 1, 0x80},
        {107, {1, 0x6}, [](uint8_t* m) { game::write_u8(m, rec + 0x101, 0x80); }, rec + 0x101, 1, 0x86},
        {107, {2, 0x6}, [](uint8_t* m) { game::write_u8(m, rec + 0x101, 0x87); }, rec + 0x101, 1, 0x81},
        {70, {1, 2, 3}, [](uint8_t*) {}, rec + 0x234, 4, 0x01000203},
        {28, {0x18000, -0x8000, 0x30000}, [](uint8_t*) {}, rec + 0x154, 4, 0x3FC00000},
        {28, {0x18000, -0x8000, 0x30000}, [](uint8_t*) {}, rec + 0x158, 4, 0xBF000000},
        {28, {0x18000, -0x8000, 0x30000}, [](uint8_t*) {}, rec + 0x15C, 4, 0x40400000},
        {61, {0, 0x10}, [](uint8_t*) {}, rec + 0x94, 4, 0xFFFFFFEE},
        {61, {1, 0x10}, [](uint8_t* m) { game::write_u32(m, rec + 0x94, 0x11); }, rec + 0x94, 4, 0x01},
        {61, {2, 0x10}, [](uint8_t*) {}, rec + 0x94, 4, 0x10},
        {27, {2, 0x3}, [](uint8_t* m) { game::write_u32(m, rec + 0x9C, 0x7); }, rec + 0x9C, 4, 0x4},
        {29, {5}, [](uint8_t*) {}, rec + 0x89, 2, 0xFFFF},
        {29, {5}, [](uint8_t*) {}, rec + 0x83, 1, 0xFF},
        {29, {0}, [](uint8_t* m) { game::write_u8(m, rec + 0x89, 0x11); game::write_u8(m, rec + 0x8A, 0x22); }, rec + 0x89, 2, 0},
        {29, {0}, [](uint8_t* m) { game::write_u8(m, rec + 0x83, 0x33); }, rec + 0x83, 1, 0},
        {30, {0}, [](uint8_t* m) { game::write_u8(m, rec + 0x2FA, 0xFF); }, rec + 0x2FA, 1, 0x7F},
        {80, {0x3, 0xF}, [](uint8_t* m) { game::write_u8(m, rec + 0x74, 0xFF); }, rec + 0x74, 1, 0xF3},
        {117, {0, 0x8001}, [](uint8_t* m) { game::write_u16(m, rec + 0x2F8, 0xFFFF); }, rec + 0x2F8, 2, 0x7FFE},
        {56, {0x1FF}, [](uint8_t*) {}, rec + 0x232, 1, 0xFF},
        {86, {6}, [](uint8_t*) {}, rec + 0x65, 1, 6},
        {25, {-1}, [](uint8_t*) {}, rec + 0x222, 1, 0xFF},
        {25, {missing}, [](uint8_t* m) { game::write_u8(m, rec + 0x222, 4); }, rec + 0x222, 1, 4},
        {25, {0x3000 | other_placement}, [](uint8_t*) {}, rec + 0x222, 1, 5},
        {66, {-0x1234}, [](uint8_t*) {}, rec + 0x246, 1, 0xED},
        {66, {-0x1234}, [](uint8_t*) {}, rec + 0x249, 1, 0xCC},
        {87, {0x12345}, [](uint8_t*) {}, rec + 0x21C, 2, 0x2345},
        {115, {-2}, [](uint8_t*) {}, rec, 4, 0xFFFFFFFE},
        {125, {0xFF}, [](uint8_t*) {}, rec + 0x328, 1, 0},
        {138, {1, 2, 3, 0x11223344, 5}, [](uint8_t*) {}, rec + 0xA4, 4, 0x01020305},
        {138, {1, 2, 3, 0x11223344, 5}, [](uint8_t*) {}, rec + 0xA0, 4, 0x11223344},
        {114, {9}, [](uint8_t*) {}, ps + 0x129, 1, 9},
        {114, {9}, [](uint8_t* m) { game::write_u32(m, rec + 0x31C, 0); }, rec + 0x222, 1, 9},
        {89, {7, 3}, [](uint8_t*) {}, rec + 0x20E, 1, 7},
        {89, {7, 4}, [](uint8_t*) {}, rec + 0x20F, 1, 0},  // past the bytes
        {110, {1, 2}, [](uint8_t*) {}, rec + 0x6D, 1, 12},
        {110, {2, 2}, [](uint8_t*) {}, rec + 0x6E, 1, 0},
        {111, {3, 8}, [](uint8_t*) {}, rec + 0x6B, 1, 8},
        {111, {-1, 8}, [](uint8_t*) {}, rec + 0x67, 1, 0},
        {95, {10}, [](uint8_t* m) { game::write_f32(m, rec + 0x44, 20.0f); }, rec + 0x44, 4, 0x41200000},
        {95, {30}, [](uint8_t* m) { game::write_f32(m, rec + 0x44, 20.0f); }, rec + 0x44, 4, 0x41A00000},
        {72, {0x105, -3}, [](uint8_t*) {}, rec + 0x114, 4, 0xC0400000},
        {142, {-3}, [](uint8_t*) {}, rec + 0x180, 4, 0xC0400000},
        {22, {0x18000}, [](uint8_t*) {}, rec + 0x48, 4, 0x3FC00000},
    };
    for (Row& r : rows) {
        plant_characters();
        r.plant(rdram);
        EXPECT_EQ(act(r.code, r.ops), 1u) << "code " << r.code;
        uint32_t v = 0;
        for (uint32_t i = 0; i < r.width; i++) v = (v << 8) | read_u8(r.at + i);
        EXPECT_EQ(v, r.value) << "code " << r.code;
    }
}

// The actions that store op1 into one field as it is: each leaves its own
// field with op1 in the field's width and kind, and every other byte of the
// record and around it as it was.
TEST_F(ScriptActions, PlainStoresWriteTheirOwnFieldOnly) {
    enum class Kind : uint8_t { byte, half, fixed, whole };
    struct Row {
        uint32_t code;
        uint32_t offset;
        Kind kind;
    } const rows[] = {
        {11, 0x13D, Kind::byte}, {19, 0x125, Kind::byte}, {24, 0x247, Kind::byte}, {26, 0x20A, Kind::byte},
        {41, 0x251, Kind::byte}, {45, 0x21E, Kind::byte}, {48, 0x104, Kind::byte}, {49, 0x239, Kind::byte},
        {50, 0x10A, Kind::byte}, {55, 0x1E4, Kind::byte}, {57, 0x221, Kind::byte}, {63, 0x08A, Kind::byte},
        {73, 0x1C9, Kind::byte}, {79, 0x03B, Kind::byte}, {83, 0x089, Kind::byte}, {88, 0x140, Kind::byte},
        {124, 0x23E, Kind::byte}, {129, 0x275, Kind::byte}, {131, 0x238, Kind::byte}, {134, 0x23D, Kind::byte},
        {104, 0x010, Kind::half}, {137, 0x22E, Kind::half}, {14, 0x020, Kind::fixed}, {15, 0x024, Kind::fixed},
        {21, 0x0B8, Kind::fixed}, {65, 0x1CC, Kind::whole},
    };
    constexpr int32_t op = -0x2A4E5B;  // bytes 0xA5 and 0xB1A5, 16.16 -42.3..., whole -2772571
    for (const Row& r : rows) {
        plant_characters();
        const auto before = snapshot();
        EXPECT_EQ(act(r.code, {op}), 1u) << "code " << r.code;
        const vaddr a = rec + r.offset;
        switch (r.kind) {
        case Kind::byte:
            EXPECT_EQ(read_u8(a), 0xA5) << "code " << r.code;
            write_u8(a, 0);
            break;
        case Kind::half:
            EXPECT_EQ(read_u16(a), 0xB1A5) << "code " << r.code;
            write_u16(a, 0);
            break;
        case Kind::fixed:
            EXPECT_EQ(f32(a), static_cast<float>(op) / 65536.0f) << "code " << r.code;
            write_u32(a, 0);
            break;
        case Kind::whole:
            EXPECT_EQ(f32(a), static_cast<float>(op)) << "code " << r.code;
            write_u32(a, 0);
            break;
        }
        EXPECT_EQ(snapshot(), before) << "code " << r.code << " wrote elsewhere";
    }
}

TEST_F(ScriptActions, TwelveAndThirteenSetTheSpeed) {
    for (uint32_t code : {12u, 13u}) {
        plant_characters();
        act(code, {-0x28000});
        EXPECT_EQ(f32(rec + 0x3C), -2.5f) << code;
    }
}

TEST_F(ScriptActions, OperandListsKeepMarkedElementsAndStopAtTheirEnd) {
    write_f32(rec + 0x2D8 + 4, 7.0f);
    act(34, {0x10000, game::script_actions::keep_float, 0x8000, 0x20000});
    EXPECT_EQ(f32(rec + 0x2D8), 1.0f);
    EXPECT_EQ(f32(rec + 0x2DC), 7.0f);
    EXPECT_EQ(f32(rec + 0x2E0), 0.5f);
    EXPECT_EQ(read_u32(rec + 0x2E4), 0u);  // the fourth operand has no element

    std::vector<int32_t> words(20, 0x55);
    words[1] = game::script_actions::keep;
    write_u32(rec + 0x2E8, 9);
    const auto after_record = read_u32(rec + game::character_record::size);
    act(35, words);
    EXPECT_EQ(read_u32(rec + 0x2E4), 0x55u);
    EXPECT_EQ(read_u32(rec + 0x2E8), 9u);
    EXPECT_EQ(read_u32(rec + 0x2E4 + 4 * 17), 0x55u);
    EXPECT_EQ(read_u32(rec + game::character_record::size), after_record);
    EXPECT_EQ(ask(178, {17}), 0x55u);
}

TEST_F(ScriptActions, PlacementWordIsWrittenThroughItsPointer) {
    const vaddr placement = 0x80410000;
    write_u32(rec + 0x144, placement);
    const auto before = snapshot();
    act(127, {0x1ABCD});
    EXPECT_EQ(read_u16(placement), 0xABCD);
    EXPECT_EQ(snapshot(), before);
    write_u32(rec + 0x144, 0);
    const auto without = snapshot();
    act(127, {1});  // no placement: nothing written
    EXPECT_EQ(snapshot(), without);
}

} // namespace script_actions_test
