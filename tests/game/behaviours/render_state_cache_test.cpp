/*
 * Runs the cached render state setters against a display list in emulated memory and checks which
 * commands each one writes. A setter takes the list position and returns the new one, so an
 * unchanged position means that the cache found the request already in force. Two things carry
 * over between calls: the cache cells, which a reset returns to their starting values, and a flag
 * byte that says a pipe sync is still owed. The first command that needs the sync pays it and
 * clears the flag. Texture loads go to a fake loader that records its arguments and writes two
 * recognisable commands.
 */
#include "behaviour_fixture.h"
#include "game/behaviours/common/external_routines.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/framework/room_change.h"
#include "game/gfx/display_list.h"
#include "game/gfx/viewports.h"
#include "support/display_list_decoder.h"
#include "game/hud/sprites.h"

namespace render_state_cache_test {

using namespace game;
using namespace game::render_state_data;
namespace cache = game::render_state_cache;

class RenderStateCache : public test::BehaviourFixture {
protected:
    // The flag byte holds 1 while a pipe sync is owed and 0 once one has been written.
    static constexpr vaddr list = 0x80280000, flag = 0x80281000;
    static constexpr vaddr sprite = 0x80282000, frames = 0x80282100;

    void SetUp() override {
        BehaviourFixture::SetUp();
        // The cells live in emulated memory, so each test starts from a reset cache; a value left
        // in a cell could suppress a command the test expects.
        render_state_cache_reset(rdram);
        cursor = list;
        write_u8(flag, 1);
        // The texture loader writes one load command naming the header and
        // the frame bits it was given, and records the call.
        neighbours.fake(game::fn::sprite_load_texture, [this](uint8_t* r, recomp_context* x) {
            const test::DeclaredCall received = neighbours.last(game::fn::sprite_load_texture);
            Load l{};
            // The eleven words fill Load::args exactly, so an index into args is the position of
            // that argument in the loader's call.
            const std::vector<uint32_t> words = test::declared_words(neighbours.calls().back(), 11);
            std::copy(words.begin(), words.end(), l.args);
            loads.push_back(l);
            DisplayListWriter out(r, received.address("dl"));
            out.put(0xE7000000, 0);
            out.put(0xFD100000, received.address("header"));
            // The caller goes on writing at the address returned in r2, so the fake has to hand
            // back the position after its own two commands.
            x->r2 = reg_of(out.position());
        });
        // Sprite 3 of the effect sprites: frames 0.. of images 0x80290000 + frame.
        write_u32(effect_sprites + 12 * 3, frames);
        for (uint32_t i = 0; i < 4; i++) write_u32(frames + 4 * i, 0x80290000 + i);
    }

    // Runs a setter at the cursor and returns the commands it wrote.
    template <typename... Args>
    std::vector<std::string> emit(recomp_func_t* setter, Args... args) {
        // The setter's return value marks the end of its output; decoding stops there, and the
        // cursor moves on so the next setter appends.
        const vaddr end = U32(call(setter, cursor, args...));
        auto texts = test::display_list_texts(rdram, cursor, end);
        cursor = end;
        return texts;
    }
    // Gives the raw command words, for checks on exact bit packing that the decoded text would
    // hide.
    std::vector<test::DlRecord> words_since(vaddr from) { return test::decode_display_list(rdram, from, cursor); }

    // The fixed 3 and 0 are the sprite selector and the source kind, which lead to the frame table
    // filled in SetUp. The cursor is not moved here: a caller that wants to keep the commands
    // assigns the result to it.
    gpr texture(uint32_t frame_word, uint32_t s_offset, uint32_t retention = 62, uint32_t record = 0) {
        return call(rs_set_texture, cursor, sprite, frame_word, 2, s_offset, t_offset, 3, 0, record, flag, retention);
    }

    uint32_t t_offset = 6;
    struct Load {
        uint32_t args[11];
    };
    std::vector<Load> loads;
    vaddr cursor = list;
};

using Texts = std::vector<std::string>;

TEST_F(RenderStateCache, ResetLeavesValuesNoRequestMatches) {
    // The prefill differs from each expected reset value, so a cell that the reset skips still
    // reads 0x12345678 and fails its check.
    for (uint32_t off = 0; off < 0x7C; off += 4) write_u32(cache::base + off, 0x12345678);
    render_state_cache_reset(rdram);
    EXPECT_EQ(read_u32(state_data::sprite_texture_last), 0xFFFFFFFFu) << "one texture word";
    EXPECT_EQ(read_u32(cache::base + cache::sprite_image), 0xFFFFFFFFu);
    EXPECT_EQ(read_u32(cache::base + cache::sprite_frame), 0xFFFFFFFFu);
    // A combine key is 32767 minus the mode byte, so real keys run from 32512 to 32767 and a zero
    // key equals none of them.
    EXPECT_EQ(read_u32(cache::base + cache::sprite_state), 0u) << "sprite state and combine key";
    for (uint32_t i = 0; i < 4; i++) {
        // Colour components are compared as whole halfwords, so 0xFFFF differs from any component
        // between 0 and 255.
        EXPECT_EQ(read_u16(cache::base + cache::prim_color[i]), 0xFFFFu);
        EXPECT_EQ(read_u16(cache::base + cache::env_color[i]), 0xFFFFu);
    }
    EXPECT_EQ(read_u16(cache::base + cache::spare), 0u);
    // Zero in both geometry cells means that no bit has been requested yet, so the first request
    // for a bit is written out.
    EXPECT_EQ(read_u32(cache::base + cache::geometry_set), 0u);
    EXPECT_EQ(read_u32(cache::base + cache::geometry_cleared), 0u);
    EXPECT_EQ(read_u32(cache::base + cache::prim_min_level), 0xFFFFFFFFu) << "level and fraction";
    EXPECT_EQ(read_u32(cache::base + cache::texture_clamp_mode), 0xFFFFFFFFu);
    EXPECT_EQ(read_u32(cache::base + cache::texture_s_offset), 0xFFFFFFFFu);
    EXPECT_EQ(read_u32(cache::base + cache::texture_t_offset), 0xFFFFFFFFu);
    EXPECT_EQ(read_u32(cache::base + cache::texture_record), 0u);
    // Zero is also a possible request here: asking for mode 0, 0 straight after a reset writes
    // nothing, as the other mode test shows.
    EXPECT_EQ(read_u32(cache::base + cache::othermode_high), 0u);
    EXPECT_EQ(read_u32(cache::base + cache::othermode_low), 0u);
    EXPECT_EQ(read_u32(cache::sprite_words), 0u);
    EXPECT_EQ(read_u32(cache::sprite_words + 4), 2u);
    EXPECT_EQ(read_u32(cache::sprite_words + 8), 0u);
    EXPECT_EQ(read_u32(0x800DD1D0), 0x12345678u) << "the view pass's cells between are not the cache's";
}

TEST_F(RenderStateCache, GeometryModeClearsThenSetsAndNeverForgets) {
    // The arguments are the bits to set, then the bits to clear. Each half becomes a command of
    // its own, the clear first.
    emit(rs_set_geometry_mode, 0x00020000, 4);
    const auto words = words_since(list);
    ASSERT_EQ(words.size(), 2u);
    // The low 24 bits are the mask of bits to keep, so clearing 4 gives 0xFFFFFB.
    EXPECT_EQ(words[0].w0, 0xD9FFFFFBu);
    EXPECT_EQ(words[0].w1, 0u);
    EXPECT_EQ(words[1].w0, 0xD9FFFFFFu);
    EXPECT_EQ(words[1].w1, 0x00020000u);
    // Set, clear and set a bit in one class draw: the third call finds it in
    // the set cell and emits nothing, leaving the list with the bit cleared.
    EXPECT_EQ(emit(rs_set_geometry_mode, 0x1, 0), (Texts{"geometry mode keep 0xFFFFFF set 0x00000001"}));
    EXPECT_EQ(emit(rs_set_geometry_mode, 0, 0x1), (Texts{"geometry mode keep 0xFFFFFE set 0x00000000"}));
    EXPECT_EQ(emit(rs_set_geometry_mode, 0x1, 0), Texts{});
    // Only the bits not yet in a cell count; no sync ever.
    EXPECT_EQ(emit(rs_set_geometry_mode, 0x00020001, 0x5), Texts{});
    // Bit 0x20000 is already in the set cell and 0x10 is not; one missing bit is enough to write
    // the whole request again.
    EXPECT_EQ(emit(rs_set_geometry_mode, 0x00020010, 0), (Texts{"geometry mode keep 0xFFFFFF set 0x00020010"}));
    EXPECT_EQ(read_u8(flag), 1);
}

TEST_F(RenderStateCache, OtherModeAndCombinerPayTheOwedSyncOnce) {
    EXPECT_EQ(emit(rs_set_othermode, 0, 0, flag), Texts{}) << "the reset values themselves";
    EXPECT_EQ(read_u8(flag), 1);
    // The command carries 0xF in the low bits of the high word, 0x102C00 becoming 0x102C0F, while
    // the cell keeps the plain request so that the next comparison matches.
    EXPECT_EQ(emit(rs_set_othermode, 0x00102C00, 0x00504340, flag),
              (Texts{"pipe sync", "other mode 0x102C0F 0x00504340"}));
    EXPECT_EQ(read_u8(flag), 0);
    EXPECT_EQ(read_u32(cache::base + cache::othermode_high), 0x00102C00u) << "kept without the 0xF";
    EXPECT_EQ(emit(rs_set_othermode, 0x00102C00, 0x00504340, flag), Texts{});

    // Input 0 has more bits than its four-bit field. Only 0xF may reach bits 20 to 23; the full
    // 0x3F would spill into the command byte and turn 0xFC into 0xFF.
    const uint8_t inputs[16] = {0x3F, 0xE, 0x1F, 0x7, 7, 6, 5, 4, 0xA, 0xB, 0x1C, 3, 2, 1, 0, 7};
    game::write_bytes(rdram, combine_modes + 16 * 5, inputs, 16);
    write_u8(flag, 1);
    const vaddr start = cursor;
    emit(rs_set_combine, 0x105, flag);  // the mode is a byte
    const auto words = words_since(start);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].w0, 0xE7000000u);
    EXPECT_EQ(words[1].w0, 0xFCFFFB5Cu);
    EXPECT_EQ(words[1].w1, 0xEB43E8CFu);
    EXPECT_EQ(static_cast<int16_t>(read_u16(cache::base + cache::combine_key)), 32767 - 5);
    write_u8(flag, 1);
    // Mode 5 matches the key stored for 0x105, because both reduce to the same byte.
    EXPECT_EQ(emit(rs_set_combine, 5, flag), Texts{});
    EXPECT_EQ(read_u8(flag), 1) << "nothing emitted, nothing paid";
    // The second argument does not enter the key here: mode 0 gives 32767 even beside 99, and mode
    // 255 gives 32767 - 255 = 32512.
    EXPECT_EQ(static_cast<int16_t>(call(combine_cache_key, 0, 99)), 32767);
    EXPECT_EQ(static_cast<int16_t>(call(combine_cache_key, 255, 0)), 32512);
}

TEST_F(RenderStateCache, ColoursCompareEveryComponent) {
    // Even all-zero components are written the first time, since the reset cells hold 0xFFFF and
    // not 0.
    EXPECT_EQ(emit(rs_set_env_color, 0, 0, 0, 0, flag), (Texts{"pipe sync", "env colour 0x00000000"}));
    EXPECT_EQ(emit(rs_set_env_color, 0, 0, 0, 0, flag), Texts{});
    // Alpha only: the command again, the sync already paid.
    EXPECT_EQ(emit(rs_set_env_color, 0, 0, 0, 9, flag), (Texts{"env colour 0x00000009"}));
    // Only the low byte reaches the command; the whole halfword is compared.
    EXPECT_EQ(emit(rs_set_env_color, 0x1FF, 0, 0, 9, flag), (Texts{"env colour 0xFF000009"}));
    EXPECT_EQ(emit(rs_set_env_color, 0xFF, 0, 0, 9, flag), (Texts{"env colour 0xFF000009"}));

    write_u8(flag, 1);
    EXPECT_EQ(emit(rs_set_prim_color, 2, 0x80, 255, 128, 0, 64, flag),
              (Texts{"pipe sync", "prim colour min 2 frac 128 0xFF800040"}));
    EXPECT_EQ(emit(rs_set_prim_color, 2, 0x80, 255, 128, 0, 64, flag), Texts{});
    // The level and the fraction are part of the comparison too, so changing either one alone
    // repeats the command with the same colour.
    EXPECT_EQ(emit(rs_set_prim_color, 2, 0x81, 255, 128, 0, 64, flag), (Texts{"prim colour min 2 frac 129 0xFF800040"}));
    EXPECT_EQ(emit(rs_set_prim_color, 3, 0x81, 255, 128, 0, 64, flag), (Texts{"prim colour min 3 frac 129 0xFF800040"}));
}

TEST_F(RenderStateCache, ASecondObjectOfTheClassEmitsNothing) {
    // This is the first input of mode 2; shifted to bit 20 it gives the 0x100000 in the expected
    // combine command.
    write_u8(combine_modes + 16 * 2, 1);
    auto draw_object = [&] {
        // Each object starts with a new sync owed, so the flag afterwards tells whether that
        // object's setters paid one.
        write_u8(flag, 1);
        const vaddr start = cursor;
        cursor = U32(call(rs_set_geometry_mode, cursor, 0x00020000, 0x4));
        // The texture comes before the colours and modes: its load brings a sync and settles the
        // flag, so the setters after it add none.
        cursor = U32(texture(0x00010000, 0));
        cursor = U32(call(rs_set_env_color, cursor, 10, 20, 30, 40, flag));
        cursor = U32(call(rs_set_prim_color, cursor, 0, 0, 255, 255, 255, 128, flag));
        cursor = U32(call(rs_set_combine, cursor, 2, flag));
        cursor = U32(call(rs_set_othermode, cursor, 0x00102C00, 0x00504340, flag));
        return test::display_list_texts(rdram, start, cursor);
    };
    const Texts first = draw_object();
    EXPECT_EQ(first, (Texts{"geometry mode keep 0xFFFFFB set 0x00000000", "geometry mode keep 0xFFFFFF set 0x00020000",
                            "pipe sync", "texture image rgba 16b width 1 0x80282000", "env colour 0x0A141E28",
                            "prim colour min 0 frac 0 0xFFFFFF80", "combine 0x100000 0x00000000",
                            "other mode 0x102C0F 0x00504340"}))
        << "one sync: the texture load's own, the owed one dropped";
    EXPECT_EQ(draw_object(), Texts{});
    EXPECT_EQ(read_u8(flag), 1) << "every state cached: no sync owed is paid";
    // The next class starts over.
    render_state_cache_reset(rdram);
    // After the reset the same object costs all eight commands again.
    EXPECT_EQ(draw_object().size(), first.size());
}

TEST_F(RenderStateCache, OneTextureIsLoadedOncePerClassDraw) {
    for (int i = 0; i < 100; i++) cursor = U32(texture(0x00020000, 4));
    ASSERT_EQ(loads.size(), 1u);
    const Load& l = loads[0];
    EXPECT_EQ(l.args[1], sprite);
    // The frame word has the frame number in its upper 16 bits and a fraction below: 0x20000 is
    // frame 2, and the loader receives 0x20000 >> 8 = 0x200.
    EXPECT_EQ(l.args[2], 0x200u) << "the frame word shifted by 8";
    EXPECT_EQ(l.args[3], 0u);
    for (unsigned i = 4; i < 7; i++) EXPECT_EQ(l.args[i], 0u);
    EXPECT_EQ(l.args[7], 2u);
    EXPECT_EQ(l.args[8], 4u);
    EXPECT_EQ(l.args[9], 6u);
    EXPECT_EQ(l.args[10], 62u);
    EXPECT_EQ(read_u32(state_data::sprite_texture_last), 0x80290002u) << "frame 2's image";
    // Another s offset, frame, or record loads again; the fraction of a frame
    // below 0x10000 selects the same image.
    cursor = U32(texture(0x00020000, 5));
    cursor = U32(texture(0x00030000, 5));
    cursor = U32(texture(0x0003FFFF, 5));
    cursor = U32(texture(0x0003FFFF, 5, 62, 0x80283000));
    t_offset = 7;
    cursor = U32(texture(0x0003FFFF, 5, 62, 0x80283000));
    // The first load, then one each for s offset 5, frame 3, the new record and t offset 7 make
    // five. The step from 0x30000 to 0x3FFFF stays in frame 3 and adds none.
    EXPECT_EQ(loads.size(), 5u);
}

TEST_F(RenderStateCache, ShortRetentionRoomsAndMultiplayer) {
    struct Row {
        uint32_t room;
        uint8_t multiplayer;
        uint32_t retention;
    };
    const Row rows[] = {{19, 0, 3}, {2, 0, 3}, {6, 0, 3}, {24, 0, 3}, {59, 0, 3}, {3, 0, 62}, {20, 0, 62}, {3, 1, 3}};
    for (const Row& r : rows) {
        // The rows ask for the same texture, so without this reset the second row would hit the
        // cache and no load would show its retention.
        render_state_cache_reset(rdram);
        loads.clear();
        write_u32(current_room, r.room);
        write_u8(room_state::mp_room_flag, r.multiplayer);
        texture(0x10000, 0, 62);
        ASSERT_EQ(loads.size(), 1u);
        // The request is 62 each time. The listed rooms with 3 shorten it, and the multiplayer
        // flag does so even in room 3, which otherwise keeps 62.
        EXPECT_EQ(loads[0].args[10], r.retention) << "room " << r.room << " multiplayer " << int{r.multiplayer};
    }
}

TEST_F(RenderStateCache, ImageIdentityBySourceKind) {
    write_u32(numbered_images + 4 * 7, 0x80291111);
    write_u32(single_image_a, 0x80292222);
    write_u32(single_image_b, 0x80293333);
    // For kind 6 the word stored at the sprite decides: this one comes back unchanged even though
    // frame 2 is asked for.
    write_u32(sprite, 0x0FFFFFFF);
    struct Row {
        uint32_t kind, selector, frame, expected;
    };
    const Row rows[] = {
        {1, 7, 0, 0},          {2, 7, 0, 0x80291111}, {3, 7, 0, 0x80292222}, {4, 7, 0, 0x80293333},
        {5, 0x80123456, 0, 0x80123456},                {6, 0, 2, 0x0FFFFFFF},  // an asset id, used as it is
        {0, 3, 1, 0x80290001}, {7, 3, 3, 0x80290003}, {0x103, 7, 0, 0x80292222},  // the kind is a byte
    };
    for (const Row& r : rows) {
        EXPECT_EQ(U32(call(func_1514306C, sprite, r.selector, r.frame, r.kind)), r.expected) << "kind " << r.kind;
    }
    // Now the word is the address of a frame table, so the same kind indexes it: frame 2 is read
    // from frames + 8.
    write_u32(sprite, frames);  // a frame table
    EXPECT_EQ(U32(call(func_1514306C, sprite, 0, 2, 6)), 0x80290002u);
}

} // namespace render_state_cache_test
