// The test cartridge the game's own code boots from: every length and
// offset it declares lies in what it wrote, the boot finds the game data and
// pages where it looks, and a cartridge cut short at any directory is
// refused by the host or reads as zeros past the cut in the game's own
// asset walk.
#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <numbers>
#include <set>
#include <zlib.h>

#include "game/audio/audio_start.h"
#include "game/chardraw/draw_pass.h"
#include "game/chardraw/model_emission.h"
#include "game/framework/asset_tree.h"
#include "game/framework/char_morphs.h"
#include "game/framework/level_objects.h"
#include "game/framework/room_change.h"
#include "game/framework/save_records.h"
#include "game/gfx/backdrops.h"
#include "game/gfx/frame_routine.h"
#include "game/gfx/scenery.h"
#include "game/modes/game_modes.h"
#include "game/framework/font_glyphs.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/skeletal_pose.h"
#include "game/kernel/boot.h"
#include "game/kernel/heap.h"
#include "game/kernel/scheduler.h"
#include "game/camera/camera.h"
#include "game/characters/turning.h"
#include "game/collision/world.h"
#include "game/emitters/shadows.h"
#include "game/framework/collision_build.h"
#include "game/framework/room_data.h"
#include "game/hud/glyphs.h"
#include "game/hud/mp_hud.h"
#include "game/menus/frontend.h"
#include "game/menus/iris.h"
#include "game/menus/screen_rects.h"
#include "game/player/frame_pass.h"
#include "game/player/player_control.h"
#include "game/player/player_moves.h"
#include "game/characters/motion.h"
#include "game/scripting/task_progress.h"
#include "host/release.h"
#include "support/call_targets.h"
#include "support/collision_world.h"
#include "host/release_source.h"
#include "host/synthetic_release.h"
#include "host/rom_check.h"
#include "osemu/vi.h"
#include "prism/dl/display_list_processor.h"
#include "support/console_fixture.h"
#include "support/cartridge_fixture.h"
#include "support/test_cartridge.h"

namespace {

using game::vaddr;
using test::Bytes;
using test::TestCartridge;
namespace layout = fennik::release_layout;
namespace tc = test::test_cart;

uint32_t be32(const Bytes& b, uint64_t at) {
    return uint32_t{b.at(at)} << 24 | uint32_t{b.at(at + 1)} << 16 | uint32_t{b.at(at + 2)} << 8 | b.at(at + 3);
}
uint16_t be16(const Bytes& b, uint64_t at) { return static_cast<uint16_t>(b.at(at) << 8 | b.at(at + 1)); }

Bytes slice(const Bytes& b, uint64_t at, uint64_t size) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + size));
}

// Raw deflate of exactly the stream; nullopt when it does not end cleanly.
std::optional<Bytes> inflate_stream(const Bytes& in, size_t limit = 1u << 22) {
    z_stream s{};
    if (inflateInit2(&s, -MAX_WBITS) != Z_OK) return std::nullopt;
    Bytes out(limit);
    s.next_in = const_cast<Bytef*>(in.data());
    s.avail_in = static_cast<uInt>(in.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    const int r = inflate(&s, Z_FINISH);
    out.resize(s.total_out);
    inflateEnd(&s);
    if (r != Z_STREAM_END) return std::nullopt;
    return out;
}

// Game data bytes at a console address.
uint32_t data_u32(const TestCartridge& c, vaddr a) { return be32(c.game_data, a - tc::game_data_start); }
uint16_t data_u16(const TestCartridge& c, vaddr a) { return be16(c.game_data, a - tc::game_data_start); }

const test::CartBlock& block(const TestCartridge& c, const std::string& name) {
    for (const test::CartBlock& b : c.blocks) {
        if (b.name == name) return b;
    }
    throw std::runtime_error("no block " + name);
}

TEST(TestCartridgeLayout, BlocksLieInTheImageOneAfterAnother) {
    const TestCartridge& cart = test::test_cartridge();
    ASSERT_FALSE(cart.blocks.empty());
    for (size_t i = 0; i < cart.blocks.size(); i++) {
        const test::CartBlock& b = cart.blocks[i];
        SCOPED_TRACE(b.name);
        EXPECT_GT(b.size, 0u);
        EXPECT_LE(uint64_t{b.offset} + b.size, cart.image.size());
        if (i + 1 < cart.blocks.size()) {
            EXPECT_LE(b.offset + b.size, cart.blocks[i + 1].offset) << cart.blocks[i + 1].name;
        }
    }
    // The tree is the last thing written; the image ends 16-byte aligned
    // with room for the entry read after the last directory's last entry.
    EXPECT_EQ(cart.blocks.back().name, "asset tree");
    EXPECT_EQ(cart.image.size() % 16, 0u);
    EXPECT_GE(cart.image.size(), uint64_t{cart.blocks.back().offset} + cart.blocks.back().size + 8);
}

// A walk of the tree as written, entry by entry, against what the generator
// says it put there.
TEST(TestCartridgeLayout, EveryDirectoryEntryPointsAtWhatWasWritten) {
    const TestCartridge& cart = test::test_cartridge();
    const test::CartBlock& tree = block(cart, "asset tree");
    std::map<std::vector<uint32_t>, const test::CartDirectory*> dirs;
    std::map<std::vector<uint32_t>, const test::CartLeaf*> leaves;
    for (const auto& d : cart.directories) dirs[d.path] = &d;
    for (const auto& l : cart.leaves) leaves[l.path] = &l;
    ASSERT_EQ(dirs.at({})->offset, game::asset_tree::asset_root);
    size_t reached = 0;
    for (const test::CartDirectory& d : cart.directories) {
        ASSERT_EQ(d.offset % 8, 0u);
        ASSERT_LE(uint64_t{d.offset} + 8 * d.entries, uint64_t{tree.offset} + tree.size);
        for (uint32_t i = 0; i < d.entries; i++) {
            std::vector<uint32_t> path = d.path;
            path.push_back(i);
            SCOPED_TRACE(testing::PrintToString(path));
            const uint32_t offset = be32(cart.image, d.offset + 8 * i), info = be32(cart.image, d.offset + 8 * i + 4);
            const uint32_t size = info & game::asset_tree::size_bits;
            // The game reads an entry with the one after it, 16 or 32 bytes
            // from the 16-byte boundary below.
            const uint32_t key = d.offset + 8 * i;
            EXPECT_LE(uint64_t{key & ~15u} + (((key & 0xE) + 0x1F) & ~0xFu), cart.image.size());
            if (size == 0) {
                EXPECT_FALSE(dirs.contains(path) || leaves.contains(path));
                continue;
            }
            const uint32_t child = d.offset + offset;
            if (dirs.contains(path)) {
                EXPECT_EQ(child, dirs.at(path)->offset);
                EXPECT_EQ(info & game::asset_tree::kind_bits, 0u);
                reached++;
                continue;
            }
            ASSERT_TRUE(leaves.contains(path));
            const test::CartLeaf& leaf = *leaves.at(path);
            EXPECT_EQ(child, leaf.offset);
            EXPECT_EQ(size, leaf.stored.size());
            EXPECT_EQ((info & game::asset_tree::kind_bits) == game::asset_tree::compressed, leaf.packed);
            // The game reads a leaf made even and padded to 16 bytes.
            EXPECT_LE(uint64_t{child} + ((size + 1) & ~1u), uint64_t{tree.offset} + tree.size);
            EXPECT_EQ(slice(cart.image, child, size), leaf.stored);
            if (leaf.packed) {
                const uint32_t header = be32(leaf.stored, 0) & 0x7FFFFFFF;
                EXPECT_EQ(header, leaf.unpacked.size());
                EXPECT_LT(header, game::asset_tree::max_unpacked);
                EXPECT_EQ(inflate_stream(slice(leaf.stored, 4, leaf.stored.size() - 4)), leaf.unpacked);
            }
            reached++;
        }
    }
    // A directory says nothing of its length: the room directories hold
    // every resource index the room set-up reads.
    for (const uint32_t room : {tc::first_room, tc::second_room}) EXPECT_EQ(dirs.at({12, room})->entries, 11u) << room;
    // Nor do the character types' directories: each holds an entry for every
    // type a room places (the model, animations, animation table and info),
    // so that a type without assets finds an empty one, not the next
    // directory's bytes.
    for (const uint32_t dir : {1u, 2u, 15u, 17u}) EXPECT_GT(dirs.at({dir})->entries, tc::level_type) << dir;
    // Every node but the root hangs from one entry.
    EXPECT_EQ(reached, cart.directories.size() - 1 + cart.leaves.size());
    // What the boot, front end and level read is there.
    constexpr uint32_t a = tc::first_room, b = tc::second_room;
    for (const std::vector<uint32_t>& path : std::vector<std::vector<uint32_t>>{
             {23, 0}, {23, 1}, {23, 2}, {23, 3}, {28, 0, 0}, {28, 0, 2}, {28, 1, 1}, {1, tc::player_type},
             {15, tc::player_type}, {17, tc::player_type}, {21, a}, {21, b}, {4, a}, {4, b}, {14, a}, {12, a, 5},
             {12, a, 6}, {12, b, 6}, {0x19, a}, {0x19, b}, {5, 2 * b}, {5, 2 * b + 1}}) {
        EXPECT_TRUE(leaves.contains(path)) << testing::PrintToString(path);
    }
}

// The player's pose ends in the trailing chain, whose matrices the game
// writes past the pose's own whatever the skeleton holds: the player's
// skeleton has the chain's joints, and every room's joint matrices a frame
// (which the room set-up allocates) hold the guard's and two of the
// player's (a cut player's halves).
TEST(TestCartridgeLayout, ThePlayersSkeletonHasItsTailAndEveryRoomItsMatrices) {
    const TestCartridge& cart = test::test_cartridge();
    std::map<std::vector<uint32_t>, const Bytes*> leaves;
    for (const test::CartLeaf& l : cart.leaves) leaves[l.path] = l.packed ? &l.unpacked : &l.stored;
    // A model asset's section 2 (its size the pair's second word): a
    // 16-byte record a joint.
    const auto joints = [&](uint32_t type) { return be32(*leaves.at({1, type}), 8 * 2 + 4) / 16; };
    EXPECT_GE(joints(tc::player_type), tc::tail_first_joint + tc::tail_joints);
    size_t rooms = 0;
    for (const auto& [path, bytes] : leaves) {
        if (path.size() != 2 || path[0] != 21 || path[1] == tc::broken_room) continue;
        SCOPED_TRACE(path[1]);
        rooms++;
        // The level information's first entry, its header.
        EXPECT_GE(be16(*bytes, be32(*bytes, 0) + 0x1A), 2 * joints(tc::player_type) + joints(tc::guard_type));
    }
    EXPECT_GE(rooms, 6u);
}

TEST(TestCartridgeLayout, TheBootFindsTheGameDataAndEveryPage) {
    const TestCartridge& cart = test::test_cartridge();
    const Bytes& image = cart.image;
    // The header word gives the packed data's place from the header.
    const uint32_t packed_at = game::boot_data::game_data_rom + be32(image, game::boot_data::game_data_rom);
    EXPECT_EQ(packed_at, block(cart, "packed game data").offset);
    EXPECT_EQ(cart.game_data.size(), tc::game_data_end - tc::game_data_start);
    EXPECT_EQ(be32(image, packed_at), cart.game_data.size());
    // The boot reads to the overlay's code; the stream ends before it.
    const std::optional<Bytes> data = inflate_stream(slice(image, packed_at + 4, layout::overlay_code - packed_at - 4));
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(*data, cart.game_data);

    // The page table: offsets from the header under the key, one page of
    // code each, the end of the last page, then a zero word.
    constexpr uint32_t pages = (layout::game_code_size + 0xFFF) >> 12;
    const uint32_t key = cart.profile->chunk_key;
    EXPECT_NE(key, 0u);
    const auto page_start = [&](uint32_t i) {
        return game::boot_data::game_data_rom + (be32(image, game::boot_data::code_page_rom + 4 * i) ^ key);
    };
    Bytes code;
    for (uint32_t i = 0; i < pages; i++) {
        const uint32_t from = page_start(i);
        const uint32_t to = page_start(i + 1);
        ASSERT_LT(from + 4, to) << i;
        const std::optional<Bytes> page = inflate_stream(slice(image, from + 4, to - from - 4));
        ASSERT_TRUE(page.has_value()) << i;
        EXPECT_EQ(page->size(), i + 1 < pages ? 0x1000u : layout::game_code_size - 0x1000u * (pages - 1)) << i;
        code.insert(code.end(), page->begin(), page->end());
    }
    EXPECT_EQ(be32(image, game::boot_data::code_page_rom + 4 * (pages + 1)), 0u);
    ASSERT_EQ(code.size(), cart.profile->game_code.words.size() * 4);
    for (size_t w = 0; w < cart.profile->game_code.words.size(); w++) {
        if (be32(code, 4 * w) != cart.profile->game_code.words[w]) FAIL() << "code word " << w;
    }
    // The host takes it by its digest, and by its parts once the digest is off.
    EXPECT_TRUE(fennik::rom_acceptance_check(image, *cart.profile));
    fennik::ReleaseProfile by_parts = *cart.profile;
    by_parts.digest ^= 1;
    EXPECT_TRUE(fennik::rom_acceptance_check(image, by_parts));
}

// The shipped program knows no release: it examines the test cartridge as
// it would a player's dump, with the game's own function tables, and
// derives the profile the cartridge was made with.
TEST(TestCartridgeLayout, TheProgramRecognisesItAsTheRelease) {
    const TestCartridge& cart = test::test_cartridge();
    const fennik::Recognition recognition = fennik::recognise_release(cart.image, fennik::game_routine_extents());
    ASSERT_EQ(recognition.fault, fennik::RecognitionFault::none) << recognition.reason;
    const fennik::ReleaseProfile& derived = *recognition.profile;
    EXPECT_EQ(test::release_constants(derived), test::release_constants(*cart.profile));
    EXPECT_EQ(derived.game_code.words, cart.profile->game_code.words);
    EXPECT_EQ(derived.overlay_code.words, cart.profile->overlay_code.words);
    // Every sized routine of every section ends as laid out.
    const std::vector<uint8_t> code = fennik::inflate_game_code(cart.image, cart.profile->chunk_key);
    for (const fennik::RoutineEnds& ends : fennik::routine_ends(cart.image, code, fennik::game_routine_extents())) {
        EXPECT_GT(ends.routines, 0u) << ends.section;
        EXPECT_EQ(ends.ending, ends.routines) << ends.section;
    }
}

TEST(TestCartridgeLayout, TheGameDataDescribesTheBankTheGlyphsAndTheCodeData) {
    const TestCartridge& cart = test::test_cartridge();
    const Bytes& image = cart.image;
    // The bank's stored lengths add up to the bank; each entry's header
    // gives the size it unpacks to.
    const test::CartBlock& bank = block(cart, "graphics bank");
    uint32_t at = bank.offset;
    size_t pictures = 0;
    for (uint32_t i = 0; i < tc::bank_entries; i++) {
        const uint16_t stored = data_u16(cart, game::assets::asset_packed_sizes + 2 * i);
        ASSERT_EQ(stored, cart.bank_sizes[i]) << i;
        if (stored != 0) {
            pictures++;
            // 16 x 16 of 16-bit texels, but the shadows' blob (64 x 64 of 8),
            // the dialogue box's sprites (of 8) and the cluster's sprite.
            const uint32_t cluster_side = tc::cluster_sprite_side;
            const uint32_t size = i == tc::shadow_texture     ? 64u * 64
                                  : i == tc::box_body_texture ? uint32_t{tc::box_body_width} * tc::box_body_height
                                  : i == tc::box_tail_texture ? uint32_t{tc::box_tail_side} * tc::box_tail_side
                                  : i == tc::cluster_texture  ? cluster_side * cluster_side * 2
                                                              : 16u * 16 * 2;
            EXPECT_EQ(be16(image, at + 2), size) << i;
            const std::optional<Bytes> picture = inflate_stream(slice(image, at + 4, stored - 4));
            ASSERT_TRUE(picture.has_value()) << i;
            EXPECT_EQ(picture->size(), size) << i;
        }
        at += stored;
    }
    EXPECT_EQ(at, bank.offset + bank.size);
    // The three panels, room 1's floor texture, the characters' textures,
    // their shadows' blob, the dialogue box's two sprites, the arena's
    // scenery (its panel, lift, trap and cluster sprite) and the shots'
    // effects' disc.
    EXPECT_EQ(pictures, 3u + 1 + tc::player_textures.size() + tc::guard_textures.size() + 1 + 2 + 4 + 1);
    {
        // The floor texture unpacks to the texels the floor's block load takes.
        uint32_t floor_at = bank.offset;
        for (uint32_t i = 0; i < tc::floor_texture_asset; i++) floor_at += cart.bank_sizes[i];
        EXPECT_EQ(inflate_stream(slice(image, floor_at + 4, cart.bank_sizes[tc::floor_texture_asset] - 4)),
                  test::floor_texels());
    }

    // Glyph set 0: its range, record lengths that chain to its end, and
    // glyphs whose images fit their slots.
    namespace fg = game::font_glyph_data;
    const uint32_t start = data_u32(cart, fg::set_ranges), end = data_u32(cart, fg::set_ranges + 4);
    EXPECT_EQ(start, block(cart, "glyph set 0").offset);
    EXPECT_EQ(end - start, block(cart, "glyph set 0").size);
    EXPECT_LE(end - start, fg::read_block_size);
    EXPECT_EQ(data_u32(cart, fg::image_areas), tc::glyph_images);
    EXPECT_EQ(data_u32(cart, fg::header_areas), tc::glyph_headers);
    EXPECT_GE(tc::glyph_headers - tc::glyph_images, tc::glyphs * fg::image_size);
    uint32_t glyphs = 0;
    for (uint32_t r = start; r + 15 < end; r += be32(image, r + 4)) {
        const uint32_t w = image[r] + 1u, h = image[r + 1] + 1u;
        EXPECT_LE(((w + 7) & ~7u) * (h + 2), fg::image_size) << glyphs;
        ASSERT_GE(be32(image, r + 4), 16u) << glyphs;
        glyphs++;
    }
    EXPECT_EQ(glyphs, tc::glyphs);

    // The boot segment carries the heap's alignment tables; the game code
    // the quarter sine table the pose reads.
    const uint32_t addends = game::heap_globals::align_addends - 0x80000000;
    EXPECT_EQ(be16(image, addends), 3u);
    EXPECT_EQ(be16(image, addends + 8), 4095u);
    const auto& words = cart.profile->game_code.words;
    const size_t sine = (game::sine_quarter_table - layout::game_code_vram) / 4;
    EXPECT_EQ(std::bit_cast<float>(words[sine]), 0.0f);
    EXPECT_EQ(std::bit_cast<float>(words[sine + 512]), 1.0f);
    EXPECT_NEAR(std::bit_cast<float>(words[sine + 256]), 0.70710678f, 1e-6f);

    // The sequence table: an entry for every sequence number the game may
    // ask for (the front end asks for one other than 0), all naming the
    // front end's sequence inside the asset but room 1's track, which names
    // its own there.
    for (const test::CartLeaf& leaf : cart.leaves) {
        if (leaf.path != std::vector<uint32_t>{23, 3}) continue;
        ASSERT_EQ(be16(leaf.stored, 2), game::audio::sequence_slots);
        const uint32_t offset = be32(leaf.stored, 4), length = be32(leaf.stored, 8);
        const uint32_t room_offset = be32(leaf.stored, 4 + 8 * tc::room_music);
        const uint32_t room_length = be32(leaf.stored, 8 + 8 * tc::room_music);
        EXPECT_NE(room_offset, offset);
        for (const auto& [at, bytes] : {std::pair{offset, length}, std::pair{room_offset, room_length}}) {
            EXPECT_GE(at, 4 + 8 * game::audio::sequence_slots);
            EXPECT_LE(uint64_t{at} + bytes, leaf.stored.size());
            EXPECT_GT(bytes, 16u * 4 + 4);
            EXPECT_LT(be32(leaf.stored, at), bytes);  // track 0's offset
        }
        for (uint32_t n = 1; n < game::audio::sequence_slots; n++) {
            if (n == tc::room_music) continue;
            EXPECT_EQ(be32(leaf.stored, 4 + 8 * n), offset) << n;
            EXPECT_EQ(be32(leaf.stored, 8 + 8 * n), length) << n;
        }
    }
}

// What the whole boot found missing: data the frame, the camera, the level
// objects and the front end read from the game's data and the boot segment's.
TEST(TestCartridgeLayout, TheGameDataHoldsWhatTheFrameAndTheFrontEndRead) {
    const TestCartridge& cart = test::test_cartridge();
    const Bytes& image = cart.image;
    // One player: the camera of the first room follows its character.
    EXPECT_EQ(cart.game_data.at(game::room_state::player_count - tc::game_data_start), 1u);
    // Each view's visible list names one of the object table's word arrays.
    for (uint32_t v = 0; v < 4; v++) {
        EXPECT_EQ(data_u32(cart, game::scenery_state::dbobj_visible_lists + 4 * v), game::level_objects::side_arrays + 4 * v);
    }
    // Every backdrop kind draws the plain colour.
    for (uint32_t kind = 0; kind < 5; kind++) EXPECT_EQ(data_u32(cart, game::backdrop_state::backdrop_routines + 4 * kind), 0x151103C8u);
    // The modes' settings lie in the mode-settings record, after its checksum.
    EXPECT_EQ(data_u32(cart, game::save_data::mp_settings_ptr), game::save_data::mp_settings_record + 2);
    // The static display lists end within the room before what follows
    // them: the frame's set-up list in the boot segment (before the audio
    // microcode's data), the drawing's lists in the game data.
    const auto boot_word = [&](vaddr a) { return be32(image, a - 0x80000000u); };
    bool ended = false;
    for (vaddr a = game::frame_state::frame_setup_dl; a < 0x8002C960 && !ended; a += 8) ended = (boot_word(a) >> 24) == 0xDF;
    EXPECT_TRUE(ended) << "the frame set-up list";
    for (const vaddr list : {game::emission_data::opaque_mode_list, game::emission_data::translucent_mode_list,
                             game::emission_data::alternate_mode_list, game::emission_data::setup_list,
                             game::emission_data::restore_list, game::draw_pass_data::sprite_setup_list,
                             game::draw_pass_data::sprite_restore_list, game::iris_data::setup_dl,
                             game::shadow_data::receiver_setup_list, game::shadow_data::silhouette_setup_list,
                             game::font_data::text_setup_dl, game::score_setup_dl, game::mp_hud::setup_dl}) {
        ended = false;
        for (vaddr a = list; a < list + 0x30 && !ended; a += 8) ended = (data_u32(cart, a) >> 24) == 0xDF;
        EXPECT_TRUE(ended) << std::hex << list;
    }
    // The microcode table's eight records name text and data inside the
    // microcodes' block, holding the bytes the renderer is told about.
    const test::CartBlock& ucodes = block(cart, "microcodes");
    ASSERT_EQ(cart.microcodes.size(), 2u);
    for (uint32_t r = 0; r < 8; r++) {
        SCOPED_TRACE(r);
        const vaddr record = game::submit_data::gfx_ucode_table + 16 * r;
        const test::CartMicrocode& ucode = cart.microcodes[r / 4];
        const uint32_t text = game::submit_data::ucode_rom_base + data_u32(cart, record);
        const uint32_t text_end = game::submit_data::ucode_rom_base + data_u32(cart, record + 4);
        const uint32_t data = game::submit_data::ucode_rom_base + data_u32(cart, record + 8);
        const uint32_t data_end = game::submit_data::ucode_rom_base + data_u32(cart, record + 12);
        ASSERT_GE(text, ucodes.offset);
        ASSERT_LE(data_end, ucodes.offset + ucodes.size);
        EXPECT_EQ(slice(image, text, text_end - text), ucode.text);
        EXPECT_EQ(slice(image, data, data_end - data), ucode.data);
    }
    // Nothing counts as loaded at power-on, whatever the first room asks for.
    EXPECT_EQ(cart.game_data.at(game::submit_data::gfx_ucode_loaded - tc::game_data_start), 0xFFu);
}

// What a start into play and the player in room 1 read: the way from the
// menu room to the first task, the task's record, the players' placement
// records the overlay's image holds, the players' control routine, the
// collision sets switched on, the stick and camera settings, and the rooms.
TEST(TestCartridgeLayout, TheGameDataHoldsWhatPlayReads) {
    const TestCartridge& cart = test::test_cartridge();
    const std::set<uint32_t>& routines = test::routine_addresses();
    const auto screen = [&](uint32_t n) { return data_u32(cart, game::frontend::screen_routines + 4 * n); };
    // Play (screen 0) runs the pause menu, which clears the fade the front
    // end left; the menu room's page (3) leads to the continue of the task
    // (4).
    EXPECT_EQ(screen(0), 0x151DDC20u);
    EXPECT_EQ(screen(3), 0x151E4DD8u);
    EXPECT_EQ(screen(4), 0x151E30C4u);
    for (const uint32_t n : {0u, 3u, 4u}) EXPECT_EQ(routines.count(screen(n)), 1u) << n;
    EXPECT_EQ(cart.game_data.at(0x8008FDB4 - tc::game_data_start), 1u);
    EXPECT_EQ(be32(cart.game_data, 0x8008FDAC - tc::game_data_start) >> 16, tc::first_task);
    const vaddr task = game::task_progress::task_records + game::task_progress::record_size * tc::first_task;
    EXPECT_NE(data_u32(cart, task), 0u);
    EXPECT_EQ(data_u32(cart, task + 8) >> 16, tc::play_room);
    EXPECT_EQ(data_u32(cart, task + 12), 0u) << "no prerequisite";
    // The player's kind runs the player control.
    const uint32_t control = data_u32(cart, game::frame_pass_data::kind_routines + 4);
    EXPECT_EQ(control, 0x1504CB98u);
    EXPECT_EQ(routines.count(control), 1u);
    for (uint32_t set = 0; set < game::collision_set_count; set++) {
        EXPECT_EQ(cart.game_data.at((game::collision_set_enabled + set) - tc::game_data_start), 1u) << set;
    }
    EXPECT_GT(std::bit_cast<float>(data_u32(cart, game::turning_data::stick_scale)), 0.0f);
    for (uint32_t preset = 0; preset < 4; preset++) {
        EXPECT_GT(std::bit_cast<float>(data_u32(cart, game::camera_data::distance_presets + 8 * preset)), 0.0f);
    }
    // The players' placement records in the overlay's image: player 0 of the
    // player type, the other four absent.
    namespace layout = fennik::release_layout;
    const uint32_t templates = game::room_data::templates_rom;
    ASSERT_LE(templates + 5 * 48, layout::overlay_code + layout::overlay_code_size);
    EXPECT_EQ(cart.image.at(templates + game::placement::type), tc::player_type);
    EXPECT_EQ(cart.image.at(templates + game::placement::absent), 0u);
    for (uint32_t p = 1; p < 5; p++) EXPECT_EQ(cart.image.at(templates + 48 * p + game::placement::absent), 1u) << p;
    // The menu room and the rooms of play: level information, geometry and
    // a start point each, and collision room for their floors.
    for (const uint32_t room : {tc::menu_room, tc::play_room, tc::next_room}) {
        SCOPED_TRACE(room);
        for (const std::vector<uint32_t>& path : {std::vector<uint32_t>{21, room}, {4, room}, {12, room, 6}}) {
            bool found = false;
            for (const test::CartLeaf& leaf : cart.leaves) found = found || leaf.path == path;
            EXPECT_TRUE(found) << path.size() << " " << path[0];
        }
        EXPECT_GE(data_u32(cart, game::collision_build::arena_sizes + 4 * room), 4 * 32 * game::col_triangle_bytes);
    }
    // No character morphs between face shapes: a row naming the model the
    // characters select (0) with no shapes would have each read and write
    // shape entries past a table of none.
    for (uint32_t row = 0; row < game::char_morph::set_rows; row++) {
        EXPECT_EQ(cart.game_data.at(game::char_morph::sets + 8 * row - tc::game_data_start), tc::no_morphing_model) << row;
    }
}

// The walk and the jump: the heading's angle conversions agree with each
// other and with the camera's (a whole turn is 65536 units, 2 pi radians,
// 360 degrees), the speed update's factors, the air's gravity step and the
// camera's time step are set, and "no water" is the collision's
// nothing-found height. Any of them left at zero stops the walk, turns it,
// keeps a jump on the floor or the camera where it started.
TEST(TestCartridgeLayout, TheGameDataHoldsWhatTheWalkAndTheJumpRead) {
    const TestCartridge& cart = test::test_cartridge();
    const auto f = [&](vaddr a) { return std::bit_cast<float>(data_u32(cart, a)); };
    namespace td = game::turning_data;
    constexpr float turn = 2 * std::numbers::pi_v<float>;
    EXPECT_FLOAT_EQ(f(td::radians_per_unit) * 65536.0f, turn);
    EXPECT_FLOAT_EQ(f(td::units_per_radian) * f(td::radians_per_unit), 1.0f);
    EXPECT_FLOAT_EQ(f(td::radians_per_degree) * 360.0f, turn);
    for (const vaddr a : {game::frame_pass_data::yaw_scale, game::frame_pass_data::swing_yaw_scale}) {
        EXPECT_FLOAT_EQ(f(a) * 360.0f, 65536.0f);
    }
    for (const vaddr a : {td::water_brake, td::override_brake, td::airborne_brake, td::landing_brake, td::near_target_accel,
                          game::motion_data::gravity_substep, game::motion_data::gravity_height_first,
                          game::motion_data::gravity_height_rest, game::jump_data::release_gravity,
                          game::camera_data::seconds_per_tick}) {
        EXPECT_GT(f(a), 0.0f) << std::hex << a;
    }
    for (const vaddr a : {game::camera_data::behind_radians, game::camera_data::track_radians,
                          game::camera_data::reset_radians}) {
        EXPECT_FLOAT_EQ(f(a) * 360.0f, turn) << std::hex << a;
    }
    for (const vaddr a : {game::jump_data::no_water, game::motion_data::no_water, game::swim_data::no_water,
                          game::player_control_data::walk_no_water, game::player_control_data::no_floor}) {
        EXPECT_EQ(f(a), test::col_constants::no_floor) << std::hex << a;
    }
}

// The video set-up hands the console the boot segment's mode record for the
// television type; the retrace publishes it as registers, and the renderer
// reads from them the picture it shows in the window: both records must give
// the game's 292 x 216 frame buffer of 16-bit pixels, visible, at the frame
// buffer's address, without gamma (which the console-memory picture lacks).
// With the records at zero no register is set and the window stays black.
class TestCartridgeVideo : public test::ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        osemu::reset_vi_state();
    }
    void TearDown() override {
        osemu::reset_vi_state();
        ConsoleFixture::TearDown();
    }
};

TEST_F(TestCartridgeVideo, BothModesShowTheGamesFrameBuffer) {
    const TestCartridge& cart = test::test_cartridge();
    constexpr uint32_t mode_bytes = 80;
    constexpr vaddr framebuffer = 0x80300000;
    for (const vaddr mode : {game::sched::video_mode, game::sched::video_mode_second}) {
        SCOPED_TRACE(::testing::Message() << std::hex << mode);
        // The boot segment lands in console memory as it lies in the image.
        for (uint32_t i = 0; i < mode_bytes; i += 4) write_u32(mode + i, be32(cart.image, mode - 0x80000000u + i));
        osemu::vi_set_mode(rdram, static_cast<int32_t>(mode));
        osemu::vi_swap_buffer(rdram, framebuffer);
        osemu::publish_next_vi_state();
        const Prism::VI vi = Prism::DisplayListProcessor::readVI(osemu::get_published_vi_registers());
        EXPECT_TRUE(vi.visible());
        EXPECT_EQ(vi.pixelSizeCode(), 2u);
        EXPECT_EQ(vi.viewRect(), (std::array<uint32_t, 2>{tc::video::width, tc::video::height}));
        EXPECT_EQ(vi.framebufferAddress(), framebuffer - 0x80000000u);
        EXPECT_EQ(vi.gamma(), 1.0f);
    }
}

TEST(TestCartridgeLayout, MakingItTwiceGivesTheSameImage) {
    const TestCartridge again = test::make_test_cartridge();
    EXPECT_EQ(again.profile->digest, test::test_cartridge().profile->digest);
    EXPECT_EQ(again.image.size(), test::test_cartridge().image.size());
}

// The cartridge cut at each directory of the tree (and at each block): the
// host refuses a cut before what its tables name (incomplete), and over a
// cut it takes the game's own asset walk gives every asset that lies before
// the cut as written and, past it, nothing or the zeros the cartridge reads
// as there.
class TestCartridgeCuts : public test::CartridgeFixture {
protected:
    static constexpr vaddr size_word = 0x80200000;

    void forget_cached_entries() {
        for (vaddr a = game::asset_tree::asset_dir_cache_stamp; a < game::asset_tree::asset_dir_cache + 16 * 16; a += 4) {
            write_u32(a, 0);
        }
    }

    vaddr load(const std::vector<uint32_t>& path) {
        std::vector<uint32_t> args = {size_word, static_cast<uint32_t>(path.size())};
        args.insert(args.end(), path.begin(), path.end());
        return U32(game::call_function(rdram, &ctx, game::asset_load, args.data(), args.size()));
    }
};

TEST_F(TestCartridgeCuts, ACutIsRefusedOrReadsAsZerosPastIt) {
    const TestCartridge& cart = test::test_cartridge();
    std::set<uint32_t> cuts;
    for (const test::CartBlock& b : cart.blocks) cuts.insert(b.offset);
    for (const test::CartDirectory& d : cart.directories) cuts.insert(d.offset);
    // The last root node's first bytes end what the tables name: its entry
    // is the root's last.
    uint32_t tables_end = 0;
    for (const test::CartLeaf& leaf : cart.leaves) {
        if (leaf.path.size() == 1) tables_end = std::max<uint32_t>(tables_end, leaf.offset + std::min<uint32_t>(8, leaf.stored.size()));
    }
    for (const test::CartDirectory& d : cart.directories) {
        if (d.path.size() == 1) tables_end = std::max<uint32_t>(tables_end, d.offset + 8);
    }
    size_t accepted = 0;
    for (const uint32_t cut : cuts) {
        SCOPED_TRACE(testing::Message() << "cut at 0x" << std::hex << cut);
        const Bytes cut_image = slice(cart.image, 0, cut);
        const bool taken = fennik::rom_acceptance_check(cut_image, *cart.profile);
        // The host takes a cut only past all its tables name: the graphics
        // bank and the first bytes of each of the tree's root nodes.
        const bool reaches = cut >= layout::min_image_size && fennik::missing_data_reason(cut_image).empty();
        EXPECT_EQ(taken, reaches);
        EXPECT_EQ(taken, cut >= tables_end) << std::hex << tables_end;
        if (!taken) continue;
        accepted++;
        cartridge.bytes() = cut_image;
        forget_cached_entries();
        for (const test::CartLeaf& leaf : cart.leaves) {
            SCOPED_TRACE(testing::PrintToString(leaf.path));
            const vaddr got = load(leaf.path);
            const uint32_t size = read_u32(size_word);
            if (leaf.offset + leaf.stored.size() <= cut) {
                ASSERT_NE(got, 0u);
                const Bytes& want = leaf.packed ? leaf.unpacked : leaf.stored;
                EXPECT_EQ(size, leaf.packed ? want.size() : (want.size() + 1) & ~size_t{1});
                EXPECT_EQ(read_bytes(got, want.size()), want);
            } else if (got != 0) {
                // A plain leaf whose entry lies before the cut: the bytes
                // the cartridge reads as, zeros past its end.
                ASSERT_FALSE(leaf.packed);
                Bytes want = leaf.offset < cut ? slice(cart.image, leaf.offset, cut - leaf.offset) : Bytes{};
                want.resize(leaf.stored.size(), 0);
                EXPECT_EQ(read_bytes(got, want.size()), want);
            } else {
                EXPECT_EQ(size, 0u);
            }
            if (got != 0) game::heap::free(rdram, &ctx, got);
        }
    }
    // The tree's deeper directories may still be cut: the game reads zeros.
    EXPECT_GE(accepted, 2u);
}

} // namespace
