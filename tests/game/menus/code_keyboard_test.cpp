// The code keyboard: the key models prepared once per entry, the cursor's
// wrap round the rows, typing and deleting, codes and keywords checked on
// ENTER with the presenter's answer, the keys drawn with the selected one
// tinted and pressed, and the heap left as it was across entries.
#include <array>
#include <map>

#include "game/audio/sound_channels.h"
#include "game/audio/speech.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/characters/character_services.h"
#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/glyphs.h"
#include "game/hud/matrices.h"
#include "game/hud/text_queue.h"
#include "game/kernel/heap.h"
#include "menus/one_player_fixture.h"
#include "support/game_heap.h"
#include "support/heap_walk.h"
#include "support/library_copies.h"

namespace {

namespace fe = game::frontend;
namespace sc = game::screens;

class CodeKeyboard : public test::GameFixture {
protected:
    static constexpr game::vaddr record = game::frontend_record::home, list = 0x80400000;
    static constexpr game::vaddr presenter = 0x800CC2D0;
    // A key asset: its display list at +8 (vertex load of two vertices at
    // +0x30 relative, a combiner, other modes, the end), the vertices after.
    static constexpr uint32_t key_asset_size = 0x50;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        test::start_game_heap(rdram, &ctx, neighbours, 0x40000);
        neighbours.fake_all(game::fn::gfx_dl_load_textures, game::fn::sound_play, game::fn::sound_play_speech,
                            game::fn::rand_u32, game::fn::char_type_find_move, game::fn::text_colour,
                            game::fn::print_text);
        neighbours.fake(game::fn::char_lookup, presenter);
        neighbours.fake(game::fn::text_measure, [](uint8_t* rd, recomp_context* ctx) {
            game::write_u32(rd, static_cast<game::vaddr>(ctx->r5), 6 * static_cast<uint32_t>(test::text_at(rd, static_cast<game::vaddr>(ctx->r4)).size()));
        });
        neighbours.fake(game::fn::asset_download, [this](uint8_t* rd, recomp_context* ctx) {
            const game::vaddr size_out = static_cast<game::vaddr>(ctx->r4);
            const game::vaddr base = game::heap::alloc(rd, ctx, {.size = key_asset_size, .owner = game::heap::Owner::level});
            const uint32_t words[] = {base + 8, 0, 0x01020040, 0x30, 0xFC111111, 0x22222222, 0xEF000C00, 0x1234, 0xDF000000, 0};
            for (uint32_t i = 0; i < std::size(words); i++) game::write_u32(rd, base + 4 * i, words[i]);
            for (uint32_t v = 0; v < 32; v += 4) game::write_u32(rd, base + 0x30 + v, 0x11111111);
            if (size_out != 0) game::write_u32(rd, size_out, key_asset_size);
            downloads.push_back(game::arg_word(rd, ctx, 5));
            ctx->r2 = base;
        });
        write_u32(fe::record, record);
        write_u8(fe::screen_alpha, 200);
        codes({});
    }

    // Codes by number (the rest never match) and keywords 163.. in order.
    void codes(const std::map<uint32_t, std::string>& by_number, const std::vector<std::string>& keywords = {}) {
        std::vector<std::pair<uint32_t, std::string>> set;
        for (uint32_t k = 0; k < 19; k++) {
            std::string column(32, '#');
            for (const auto& [j, code] : by_number) column[j] = k < code.size() ? code[k] : ' ';
            set.emplace_back(144 + k, column);
        }
        for (uint32_t i = 0; i < keywords.size(); i++) set.emplace_back(163 + i, keywords[i]);
        test::put_texts(rdram, 200, set);
    }

    uint32_t update(uint16_t flags = 0) {
        write_u16(record + game::frontend_record::input, flags);
        neighbours.clear_calls();
        return static_cast<uint32_t>(call(game::code_entry_update, list));
    }
    std::pair<int, int> at() { return {read_u8(sc::code_row), read_u8(sc::code_column)}; }
    void press(int key) {
        write_u8(sc::code_row, static_cast<uint8_t>(key == 29 ? 5 : key / 6));
        write_u8(sc::code_column, static_cast<uint8_t>(key == 29 ? 0 : key % 6));
        update(0x10);
    }
    void type(const std::string& s) {
        for (char c : s) press(c == ' ' ? 29 : c == '.' ? 25 : c == 'Y' ? 26 : c == 'Z' ? 27 : c - 'A');
    }
    // The line the presenter speaks on ENTER and the gesture it makes.
    std::pair<uint32_t, uint32_t> enter(const std::string& s) {
        type(s);
        press(28);
        return {test::calls_of(neighbours, game::fn::sound_play_speech).at(0)[0],
                test::calls_of(neighbours, game::fn::char_type_find_move).at(0)[1]};
    }
    std::string word() { return test::text_at(rdram, read_u32(sc::code_entry_block)); }

    std::vector<uint32_t> downloads;
};

TEST_F(CodeKeyboard, KeyModelsArePreparedOnLoad) {
    call(game::code_keys_load);
    ASSERT_EQ(downloads.size(), 30u);
    EXPECT_EQ(downloads.front(), 453u);
    EXPECT_EQ(downloads.back(), 482u);
    const game::vaddr keys = read_u32(sc::code_keys);
    EXPECT_EQ(keys, read_u32(sc::code_entry_block) + 0x40);
    const game::vaddr base = read_u32(keys + 12 * 7 + 4);
    EXPECT_EQ(read_u32(keys + 12 * 7), base + 8);
    // The vertex load points into the asset; its first two vertices are
    // black and opaque; the key's combiner and blender replace the model's.
    EXPECT_EQ(read_u32(base + 12), base + 0x30);
    EXPECT_EQ(read_u32(base + 0x30 + 12), 0xFFu);
    EXPECT_EQ(read_u32(base + 0x40 + 12), 0xFFu);
    EXPECT_EQ(read_u32(base + 0x30 + 8), 0x11111111u);
    EXPECT_EQ(read_u32(base + 16), 0xFC127E05u);
    EXPECT_EQ(read_u32(base + 20), 0xFFFFF3F8u);
    EXPECT_EQ(read_u32(base + 24), 0xEF100C00u);
    EXPECT_EQ(read_u32(base + 28), 0x0F0A4000u);
    const auto textures = test::calls_of(neighbours, game::fn::gfx_dl_load_textures);
    ASSERT_EQ(textures.size(), 30u);
    EXPECT_EQ(textures[7], (std::vector<uint32_t>{base + 8, 0, 1, 0x3E, keys + 12 * 7 + 8}));
}

TEST_F(CodeKeyboard, TheCursorWrapsRoundTheRows) {
    call(game::code_keys_load);
    struct Case {
        int row, column;
        uint16_t flags;
        std::pair<int, int> to;
    };
    const Case cases[] = {
        {3, 5, 0x02, {4, 4}},  // X down to ENTER
        {4, 4, 0x02, {5, 0}},  // ENTER down to the blank
        {5, 0, 0x02, {0, 0}},  // and round to the top
        {0, 0, 0x01, {5, 0}},
        {5, 0, 0x04, {5, 0}},  // the blank row's single key
        {4, 4, 0x08, {4, 0}},  // right of ENTER is DELETE
        {0, 0, 0x04, {0, 5}},
    };
    for (const Case& c : cases) {
        write_u8(sc::code_row, static_cast<uint8_t>(c.row));
        write_u8(sc::code_column, static_cast<uint8_t>(c.column));
        update(c.flags);
        EXPECT_EQ(at(), c.to) << c.row << "," << c.column << " " << c.flags;
        EXPECT_EQ(neighbours.count(game::fn::sound_play), 1u);
        EXPECT_EQ(neighbours.last(game::fn::sound_play).words({"id", "volume", "pan", "pitch", "fx"}),
                  (std::vector<uint32_t>{0x62D, 0x4650, 0x40, 0, 0}))
            << "the move's click";
    }
}

TEST_F(CodeKeyboard, TypingKeepsNineteenCharactersAndDeleteStopsAtEmpty) {
    call(game::code_keys_load);
    neighbours.clear_calls();
    press(24);
    EXPECT_EQ(neighbours.last(game::fn::sound_play).words({"id", "volume", "pan", "pitch", "fx"}),
              (std::vector<uint32_t>{0x500, 0x7D00, 0x40, 0, 0}))
        << "a key's press, louder";
    EXPECT_EQ(word(), "");
    EXPECT_EQ(read_u8(sc::code_length), 0u);
    type("ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(word(), "ABCDEFGHIJKLMNOPQRS");
    EXPECT_EQ(read_u8(sc::code_length), 19u);
    press(24);
    type("Y.Z ");
    EXPECT_EQ(word(), "ABCDEFGHIJKLMNOPQRY");
    for (int i = 0; i < 19; i++) press(24);
    type("Y.Z X");
    EXPECT_EQ(word(), "Y.Z X");
}

TEST_F(CodeKeyboard, AnAcceptedCodeSetsItsBit) {
    struct Case {
        std::map<uint32_t, std::string> codes;
        uint32_t bits_before;
        std::string typed;
        uint32_t bits_after;
        uint32_t line, gesture;
    };
    const Case cases[] = {
        {{{5, "FOX"}}, 0, "FOX", 1u << 5, 195, 0x10},
        {{{5, "FOX"}}, 0, "FO", 0, 197, 0x11},
        {{{10, "TEN"}, {11, "ELEVEN"}}, 1u << 11 | 1u << 3, "TEN", 1u << 10 | 1u << 3, 195, 0x10},
        {{{10, "TEN"}, {11, "ELEVEN"}}, 1u << 10, "ELEVEN", 1u << 11, 195, 0x10},
        {{{1, ""}}, 0, "", 1u << 1, 195, 0x10},            // all blanks
        {{{0, "ZERO"}, {19, "ZERO"}}, 0, "ZERO", 0, 197, 0x11},  // codes never typed
        {{{4, "SAME"}, {6, "SAME"}}, 0, "SAME", 1u << 6, 195, 0x10},  // the highest wins
    };
    for (const Case& c : cases) {
        call(game::code_keys_load);
        codes(c.codes);
        write_u32(sc::code_bits, c.bits_before);
        EXPECT_EQ(enter(c.typed), std::make_pair(c.line, c.gesture)) << c.typed;
        EXPECT_EQ(read_u32(sc::code_bits), c.bits_after) << c.typed;
        EXPECT_EQ(word(), "");
        EXPECT_EQ(read_u8(presenter + 0x232), c.gesture);
        EXPECT_EQ(read_u32(0x800D154C), presenter);
    }
    neighbours.fake(game::fn::rand_u32, 1);
    codes({{5, "FOX"}});
    EXPECT_EQ(enter("FOX").first, 196u);
}

TEST_F(CodeKeyboard, KeywordsAndRepeatsChooseTheAnswer) {
    call(game::code_keys_load);
    codes({}, {"WOLF", "HELLO"});
    // Whole words only, anywhere in the text; each reply follows a different
    // word, so none counts as a repeat.
    const std::pair<std::string, uint32_t> words[] = {
        {"SAY HELLO THERE", 193}, {"HELLO", 193}, {"HELLOS", 197}, {"HELL", 197}, {"WOLF HELLO", 193},
    };
    for (const auto& [typed, line] : words) EXPECT_EQ(enter(typed).first, line) << typed;
    // The same unknown word: the special line once, then the usual again.
    // Each entered word becomes the previous one by memcpy of the whole field.
    test::watch_library_copies(neighbours);
    const game::vaddr block = read_u32(sc::code_entry_block);
    for (uint32_t line : {197u, 199u, 197u}) {
        EXPECT_EQ(enter("XYZ").first, line);
        const auto copies = neighbours.calls_to(game::fn::memcpy);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(copies[0].words({"destination", "source", "length"}), (std::vector<uint32_t>{block + 0x20, block, 20}));
    }
    EXPECT_EQ(read_u8(sc::code_repeats), 2u);
    EXPECT_EQ(enter("HELLO").first, 193u);
    EXPECT_EQ(read_u8(sc::code_repeats), 0u);
    // Just after loading, an empty word repeats the empty previous word.
    call(game::code_keys_load);
    EXPECT_EQ(enter("").first, 199u);
}

TEST_F(CodeKeyboard, TheKeysAreDrawnWithTheSelectedOneTintedAndPressed) {
    EXPECT_EQ(update(0x10), list);  // nothing before the keys are loaded
    EXPECT_EQ(neighbours.count(game::fn::sound_play), 0u);
    call(game::code_keys_load);
    type("AB");
    write_f32(0x800ABB04, -400.0f);  // the keyboard's depth
    write_f32(0x800ABB08, 9000.0f);  // the far plane
    write_u8(sc::code_row, 1);
    write_u8(sc::code_column, 2);
    write_u16(0x800BE748, 0x8000);
    write_u32(0x800BE9AC, 10);
    update();
    EXPECT_EQ(read_u8(sc::code_press), 8u);  // pressed 8 a frame while A is held, at most 12
    const game::vaddr end = update();
    EXPECT_EQ(read_u8(sc::code_press), 12u);
    std::vector<std::pair<uint32_t, uint32_t>> commands;
    for (game::vaddr at = list; at < end; at += 8) commands.emplace_back(read_u32(at), read_u32(at + 4));
    ASSERT_GE(commands.size(), 5u);
    EXPECT_EQ(commands[1], std::make_pair(0xDA380007u, 0x800E0C38u));
    size_t drawn = 0, tinted = 0;
    for (size_t i = 0; i < commands.size(); i++) {
        drawn += commands[i].first == 0xDE000000;
        if (commands[i].first == 0xFB000000 && commands[i].second == (0xFF00FF00u | 200)) {
            tinted++;
            EXPECT_EQ(commands[i + 1].first, 0xDA380001u);  // the press matrix
            EXPECT_EQ(commands[i + 2].second, read_u32(read_u32(sc::code_keys) + 12 * 8));  // key 8: I
            EXPECT_EQ(commands[i + 3].first, 0xDA380003u);
        }
    }
    EXPECT_EQ(drawn, 30u);
    EXPECT_EQ(tinted, 1u);
    // The keyboard stands at (-115, 10, depth), turned 30 back; the pressed
    // key sinks by the press along z; the view is 50 by 60.6 degrees from 53.
    auto loaded = [&](uint32_t command) {
        for (const auto& [word, at] : commands)
            if (word == command) return at;
        return 0u;
    };
    auto place = [&](game::vaddr m) {
        return std::array{static_cast<int16_t>(read_u16(m + 24)), static_cast<int16_t>(read_u16(m + 26)),
                          static_cast<int16_t>(read_u16(m + 28))};
    };
    EXPECT_EQ(place(loaded(0xDA380003)), (std::array<int16_t, 3>{-115, 10, -400}));
    EXPECT_EQ(place(loaded(0xDA380001)), (std::array<int16_t, 3>{0, 0, -12}));
    constexpr game::vaddr projection = 0x80230000;
    call(game::mtx_perspective, projection, 0u, game::float_bits(50.0f), game::float_bits(60.6f),
         game::float_bits(53.0f), game::float_bits(9000.0f), game::float_bits(1.0f));
    for (uint32_t i = 0; i < 64; i += 4) EXPECT_EQ(read_u32(0x800E0C38 + i), read_u32(projection + i)) << i;
    // The typed word centred on x 75 and the blinking cursor after it.
    const auto printed = test::calls_of(neighbours, game::fn::print_text);
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0][0], 75u - 6);
    EXPECT_EQ(test::text_at(rdram, printed[0][3]), "AB");
    EXPECT_EQ(printed[1][0], 75u - 6 + 12 + 2);
    EXPECT_EQ(printed[1][3], 0x800ABAD4u);
    write_u32(0x800BE9AC, 9);
    update();
    EXPECT_EQ(neighbours.count(game::fn::print_text), 1u);
}

// The block and the frame's matrices ask the heap with the fatal policy: a
// full heap stops the game rather than leaving the page without its keys.
// The key assets are downloaded with no size word; their lists are
// rewritten only inside the asset's block.
TEST_F(CodeKeyboard, HeapRequestsMayNotFailAndKeyAssetsAreAskedAsTheGameAsks) {
    std::vector<std::array<uint32_t, 4>> requests;  // size, owner, mode, policy
    neighbours.fake(game::fn::heap_alloc, [&](uint8_t* mem, recomp_context* c) {
        requests.push_back({U32(c->r4), U32(c->r5), U32(c->r6), U32(c->r7)});
        game::heap_alloc(mem, c);
    });
    call(game::code_keys_load);
    const auto fetched = test::calls_of(neighbours, game::fn::asset_download);
    ASSERT_EQ(fetched.size(), 30u);
    for (const auto& f : fetched) EXPECT_EQ(f[0], 0u) << "no size word";
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0], (std::array<uint32_t, 4>{424, 1, 0, 0}));
    requests.clear();
    update();
    EXPECT_EQ(requests, (std::vector<std::array<uint32_t, 4>>{{128, 4, 2, 0}}));

    // A key list that runs to its block's end without an end command: the
    // rewrite stops there and the next block is left alone.
    game::vaddr next = 0;
    neighbours.fake(game::fn::asset_download, [&next](uint8_t* rd, recomp_context* ctx) {
        const game::vaddr base = game::heap::alloc(rd, ctx, {.size = 24, .owner = game::heap::Owner::level});
        next = game::heap::alloc(rd, ctx, {.size = 16, .owner = game::heap::Owner::level});
        game::write_u32(rd, base, base + 8);
        game::write_u32(rd, base + 8, 0xFC111111);
        game::write_u32(rd, base + 16, 0xEF000000);
        game::write_u32(rd, next, 0xFC333333);
        ctx->r2 = base;
    });
    call(game::code_keys_load);
    const game::vaddr base = read_u32(read_u32(sc::code_keys) + 12 * 29 + 4);  // the last key, before `next`
    ASSERT_NE(base, 0u) << "the key is loaded";
    EXPECT_EQ(read_u32(base + 8), 0xFC127E05u);
    EXPECT_EQ(read_u32(base + 16), 0xEF100000u);
    EXPECT_EQ(read_u32(next), 0xFC333333u) << "the block after it untouched";
    EXPECT_TRUE(test::heap_consistent(rdram));
}

TEST_F(CodeKeyboard, EntriesAndFramesLeaveTheHeapAsItWas) {
    const auto free_bytes = [&] {
        uint32_t n = 0;
        for (const test::HeapBlock& b : test::heap_blocks(rdram)) n += b.owner == 0 ? b.size : 0;
        return n;
    };
    const uint32_t before = free_bytes();
    for (int entry = 0; entry < 3; entry++) {
        call(game::code_keys_load);
        for (int frame = 0; frame < 100; frame++) {
            update(frame % 7 == 0 ? 0x10 : 0);
            call(game::heap_age_blocks);
        }
        for (int frame = 0; frame < 3; frame++) call(game::heap_age_blocks);
        call(game::heap_free_level_blocks);  // the room change of the next entry
    }
    EXPECT_EQ(free_bytes(), before);
    EXPECT_TRUE(test::heap_consistent(rdram));
}

} // namespace
