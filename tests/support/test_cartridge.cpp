#include "support/test_cartridge.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <xxhash.h>
#include <zlib.h>

#include "game/audio/audio_start.h"
#include "game/audio/names.h"
#include "game/collision/world.h"
#include "game/framework/collision_build.h"
#include "game/framework/controllers.h"
#include "game/framework/font_glyphs.h"
#include "game/framework/level_objects.h"
#include "game/framework/room_change.h"
#include "game/framework/room_data.h"
#include "game/framework/save_records.h"
#include "game/framework/state_resets.h"
#include "game/chardraw/draw_pass.h"
#include "game/chardraw/model_emission.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/backdrops.h"
#include "game/gfx/frame_routine.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/scenery.h"
#include "game/gfx/skeletal_pose.h"
#include "game/emitters/shadows.h"
#include "game/hud/glyphs.h"
#include "game/hud/mp_hud.h"
#include "game/menus/iris.h"
#include "game/menus/screen_rects.h"
#include "game/menus/frontend.h"
#include "game/modes/game_modes.h"
#include "game/scripting/script_commands.h"
#include "game/scripting/task_progress.h"
#include "game/kernel/boot.h"
#include "game/player/frame_pass.h"
#include "game/characters/turning.h"
#include "game/camera/camera.h"
#include "game/kernel/heap.h"
#include "game/kernel/segment_library.h"
#include "game/sections.h"
#include "host/synthetic_release.h"
#include "support/audio_data.h"
#include "support/collision_world.h"
#include "support/game_maths.h"
#include "support/matrix_constants.h"
#include "support/message_banks.h"
#include "support/room_markers.h"
#include "support/scene_assets.h"
#include "support/script_images.h"
#include "support/speech_codes.h"
#include "support/sprites.h"
#include "support/two_room_level.h"
#include "support/view_constants.h"
#include "support/ucode_data.h"

namespace test {

namespace {

namespace layout = fennik::release_layout;
namespace tc = test_cart;
using game::vaddr;

// The boot segment's start in RAM and on the cartridge.
constexpr vaddr boot_segment_vram = 0x80001000;
// The page table's entries and the pages after it: the table must end
// before the first page.
constexpr uint32_t first_page = 0x43000;
constexpr uint32_t room_a = tc::first_room, room_b = tc::second_room;
constexpr uint32_t text_languages = 2, text_entries = 3;
constexpr uint32_t glyph_width = 6, glyph_height = 8;
constexpr uint64_t random_seed = 0x2545F491;
constexpr uint32_t game_modes = 16;
constexpr uint32_t last_room_resource = 10;
// The second bus's effect list, bytes into the lists.
constexpr uint32_t fx_list_bus1 = 264;
// The front end's per-frame routines by screen.
constexpr std::pair<uint32_t, uint32_t> frontend_screens[] = {
    {0, 0x151DDC20}, {1, 0x151E4E64}, {3, 0x151E4DD8}, {4, 0x151E30C4}, {5, 0x151DE8F0}, {6, 0x151E4E64},
    {7, 0x151E4EE8}, {8, 0x151E82B8}, {11, 0x151DE6D4},
};
// The backdrop kinds the level information may name (0 to the sky box's
// 4), and the game's plain-colour backdrop routine.
constexpr uint32_t backdrop_kinds = 5;
constexpr uint32_t plain_backdrop = 0x151103C8;
// The made-up graphics microcodes: the renderer's names for the family the
// game's display lists are written in, and the sizes of text and data.
constexpr const char* scene_microcode = "F3DEX.NoN fifo 2.08 (Fennik's Long Night Out)";
constexpr const char* scene_microcode_variant = "F3DEXBG.NoN fifo 2.08 (Fennik's Long Night Out)";
constexpr uint32_t microcode_text_size = 0x1390, microcode_data_size = 0x420;
// The front end's switch to its fixed task and that task's number, game
// data.
constexpr uint32_t fixed_task_on = 0x8008FDB4, fixed_task = 0x8008FDAC;
// The players' per-frame control routine.
constexpr uint32_t player_control_update_at = 0x1504CB98;
// A routine of the game that returns at once.
constexpr uint32_t empty_routine = 0x15007644;

// The key the chunk table is stored with.
constexpr uint32_t chunk_key = 0x6C3E91A4;

constexpr uint32_t align(uint32_t v, uint32_t to) { return (v + to - 1) & ~(to - 1); }

// The routines of the game's function tables whose MIPS size is known.
std::vector<fennik::RoutineExtent> game_routines() {
    std::vector<fennik::RoutineExtent> routines;
    for (const game::FunctionTable& table : game::game_function_tables()) {
        for (const game::GameFunction& f : table) {
            if (f.rom_size != 0) routines.push_back({f.vram, f.rom_size});
        }
    }
    return routines;
}

// A console memory window to run the planters of the game's constant data
// into; what they leave in the boot segment's and the game segment's data is
// then taken into the image. Only touched pages cost memory.
class ScratchConsole {
public:
    ScratchConsole() {
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) throw std::runtime_error("no scratch console memory");
        rdram = static_cast<uint8_t*>(p);
    }
    ~ScratchConsole() { munmap(rdram, size); }
    ScratchConsole(const ScratchConsole&) = delete;
    ScratchConsole& operator=(const ScratchConsole&) = delete;

    // Console bytes [from, to) in the cartridge's byte order.
    Bytes bytes(vaddr from, vaddr to) const {
        Bytes out(to - from);
        game::read_bytes(rdram, from, out.data(), out.size());
        return out;
    }

    uint8_t* rdram = nullptr;

private:
    static constexpr size_t size = size_t{1} << 32;
};

std::vector<uint32_t> quarter_sine_words() {
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i <= 512; i++) {
        const float s = static_cast<float>(std::sin(i * std::numbers::pi / 1024.0));
        uint32_t w;
        std::memcpy(&w, &s, 4);
        words.push_back(w);
    }
    return words;
}

// The console address the overlay's image gives a cartridge offset.
uint32_t overlay_vram_of(uint32_t rom) { return layout::overlay_code_vram + (rom - layout::overlay_code); }

// The players' placement records, which the overlay's image holds ahead of
// every room's own: player 0 of the player type, the other four absent.
std::vector<uint32_t> player_template_words() {
    Bytes records;
    const Bytes player = Record(48).u8(3, 1).u8(4, tc::player_type).u8(0x0E, 6).f32(0x20, 1.0f).f32(0x24, 1.0f);
    records.insert(records.end(), player.begin(), player.end());
    for (uint32_t p = 1; p < 5; p++) {
        const Bytes absent = Record(48).u8(game::placement::absent, 1).u8(4, 0xFF);
        records.insert(records.end(), absent.begin(), absent.end());
    }
    std::vector<uint32_t> words;
    for (size_t i = 0; i < records.size(); i += 4) {
        words.push_back(uint32_t{records[i]} << 24 | uint32_t{records[i + 1]} << 16 | uint32_t{records[i + 2]} << 8 | records[i + 3]);
    }
    return words;
}

// A glyph record: size, extra advance, vertical offset, length, then runs of
// the rows' texels past the blank first column. The pattern tells glyphs
// apart: row r of glyph j lights the columns whose bit is set in a word of
// j and r.
Bytes glyph_record(uint32_t j) {
    Bytes runs;
    for (uint32_t r = 0; r < glyph_height; r++) {
        const uint32_t bits = (j * 37 + r * 11 + (j >> 2) * r) & 0x1F;
        uint32_t c = 1;
        while (c < glyph_width) {
            const bool lit = (bits >> (c - 1)) & 1;
            uint32_t run = 1;
            while (c + run < glyph_width && (((bits >> (c + run - 1)) & 1) != 0) == lit) run++;
            runs.push_back(static_cast<uint8_t>((lit ? 0xF0 : 0x00) | (run - 1)));
            c += run;
        }
    }
    Bytes out = {glyph_width - 1, glyph_height - 1, 1, 0};
    const uint32_t length = 8 + static_cast<uint32_t>(runs.size());
    for (int i = 0; i < 4; i++) out.push_back(static_cast<uint8_t>(length >> (24 - 8 * i)));
    out.insert(out.end(), runs.begin(), runs.end());
    return out;
}

// A 16 x 16 RGBA16 panel picture: a frame of one colour around another.
Bytes panel_picture(uint16_t frame, uint16_t fill) {
    Bytes out;
    for (uint32_t y = 0; y < 16; y++) {
        for (uint32_t x = 0; x < 16; x++) {
            const uint16_t c = (x == 0 || y == 0 || x == 15 || y == 15) ? frame : fill;
            out.push_back(static_cast<uint8_t>(c >> 8));
            out.push_back(static_cast<uint8_t>(c));
        }
    }
    return out;
}

void text_banks(AssetTreeBuilder& tree) {
    static const char* const words[text_languages][text_entries][3] = {
        {{"START", "OPTIONS", "EXTRAS"}, {"YES", "NO", "BACK"}, {"PRESS START", "LOADING", "PAUSED"}},
        {{"STARTEN", "OPTIONEN", "EXTRAS"}, {"JA", "NEIN", "ZURUECK"}, {"START DRUECKEN", "LADEN", "PAUSE"}},
    };
    for (uint32_t language = 0; language < text_languages; language++) {
        for (uint32_t entry = 0; entry < text_entries; entry++) {
            const auto& w = words[language][entry];
            tree.set({28, language, entry}, AssetNode::packed(text_block({w[0], w[1], w[2]})));
        }
    }
}

// A floor of tiles 2000 units square at the floor height, each tile its
// own four vertices and a colour of a checker of two, so that the picture
// changes as the camera moves over it.
GeometryGroup tiled_floor(std::array<uint8_t, 3> light, std::array<uint8_t, 3> dark) {
    GeometryGroup group;
    constexpr int16_t tile = 2000;
    uint32_t t = 0;
    for (int16_t x = -tc::floor_half; x < tc::floor_half; x += tile) {
        for (int16_t z = -tc::floor_half; z < tc::floor_half; z += tile, t++) {
            const int16_t x1 = static_cast<int16_t>(x + tile), z1 = static_cast<int16_t>(z + tile);
            for (const auto& corner : {std::array<int16_t, 3>{x, tc::floor_height, z}, {x, tc::floor_height, z1},
                                       {x1, tc::floor_height, z1}, {x1, tc::floor_height, z}}) {
                group.positions.push_back(corner);
                const auto& c = ((x / tile + z / tile) & 1) != 0 ? light : dark;
                group.colours.push_back({c[0], c[1], c[2], 0xFF});
            }
            group.commands.push_back({0x01004008, 0x01000000 + 64 * t});
            group.commands.push_back({0x06000204, 0x00000406});
        }
    }
    return group;
}

// The menu room and the rooms of play: each a tiled floor in every
// collision layer and one start point; the player comes from the players'
// placement records, and the rooms place nothing of their own.
constexpr uint32_t tiled_rooms[] = {tc::menu_room, tc::play_room, tc::next_room, tc::arena_room};

// A room's level header from the shared one, asking for the test level's
// joint matrices a frame.
Bytes room_header(uint8_t sky, std::array<uint8_t, 3> colour) {
    Bytes header = level_info_header(sky, colour);
    header.at(0x1A) = static_cast<uint8_t>(tc::room_matrices >> 8);
    header.at(0x1B) = static_cast<uint8_t>(tc::room_matrices);
    return header;
}

void play_rooms(LevelBuilder& level) {
    const std::array<uint8_t, 3> colours[4][3] = {{{0x10, 0x10, 0x10}, {0x50, 0x50, 0x50}, {0x30, 0x30, 0x30}},
                                                  {{0x40, 0x70, 0xB0}, {0xE0, 0xD0, 0x90}, {0x60, 0x50, 0x30}},
                                                  {{0x30, 0x10, 0x40}, {0x90, 0xE0, 0x90}, {0x20, 0x60, 0x20}},
                                                  {{0x60, 0x80, 0x90}, {0xC8, 0xC8, 0xB8}, {0x70, 0x68, 0x60}}};
    for (uint32_t i = 0; i < std::size(tiled_rooms); i++) {
        const uint32_t room = tiled_rooms[i];
        const Bytes header = save_room_header(room, with_room_music(room, with_arena_header(room, room_header(2, colours[i][0]))));
        if (room == tc::arena_room) level.level_info(room, header, arena_script_ids());
        else level.level_info(room, header);
        const GeometryGroup floor = tiled_floor(colours[i][1], colours[i][2]);
        // Room 1's second list draws its floor again, textured.
        const GeometryGroup second = room == tc::play_room ? textured_floor(floor) : floor;
        level.geometry(room, {floor, second, std::nullopt, floor, floor});
        level.room_table(room, RoomTable::starts,
                         Record(24)
                             .u16(0, static_cast<uint16_t>(tc::start_x))
                             .u16(2, static_cast<uint16_t>(tc::floor_height))
                             .u16(4, static_cast<uint16_t>(tc::start_z))
                             .u8(7, tc::start_facing));
        level.room_table(room, RoomTable::cameras, Bytes(48, 0));
        level.room_table(room, RoomTable::dbobj_groups, Record(24).u16(2, 1).u16(8, 0x2001));
        level.room_table(room, RoomTable::record_list, Record(16).u32(0, 8));
    }
}

void level_assets(AssetTreeBuilder& tree) {
    LevelBuilder level = two_room_level(room_a, room_b);
    // A background colour of its own for each room, so that their pictures
    // differ however little else is drawn.
    level.level_info(room_a, room_header(2, {0x20, 0x30, 0x90}));
    level.level_info(room_b, room_header(4, {0x90, 0x28, 0x18}));
    // The player comes from the players' placement records ahead of the
    // room's own (the character of slot 0, the one the camera follows); a
    // character of the level's own type stays beside it.
    for (const uint32_t room : {room_a, room_b}) level.records(level_path::placements(room), {Record(48).u8(4, tc::level_type)});
    // An entrance each way: a start point in each room.
    level.room_table(room_a, RoomTable::starts, Record(24).u16(0, 100));
    level.room_table(room_b, RoomTable::starts, Record(24).u16(0, 100));
    // No camera presets: the rooms keep the default camera.
    level.room_table(room_a, RoomTable::cameras, Bytes(48, 0));
    level.room_table(room_b, RoomTable::cameras, Bytes(48, 0));
    play_rooms(level);
    rooms_level(level);
    arena_level(level);
    const AssetNode built = level.tree();
    // Hand the level's leaves on by path.
    std::vector<std::pair<std::vector<uint32_t>, const AssetNode*>> stack = {{{}, &built}};
    while (!stack.empty()) {
        auto [path, node] = stack.back();
        stack.pop_back();
        if (node->kind != AssetNode::Kind::directory) {
            if (node->kind != AssetNode::Kind::empty) tree.set(path, *node);
            continue;
        }
        for (uint32_t i = 0; i < node->entries.size(); i++) {
            std::vector<uint32_t> child = path;
            child.push_back(i);
            stack.push_back({child, &node->entries[i]});
        }
    }
    for (const uint32_t room : {room_a, room_b, tc::menu_room, tc::play_room, tc::next_room, tc::arena_room}) {
        // Nothing in a directory gives its length: the room directory holds
        // every resource the room set-up asks for, the last one (the animated
        // surface groups) empty.
        tree.set(level_path::room_table(room, last_room_resource), AssetNode::plain(Bytes{}));
        tree.set(room_markers_path(room), AssetNode::plain(room_marker_asset(
                                              {{.x = 0, .y = 0, .z = 0, .radius = 40, .links = {1}},
                                               {.x = 200, .y = 0, .z = 0, .id = 1, .radius = 40, .links = {0}}})));
    }
}

// The directories and leaves of the tree as written, by path.
void record_tree(TestCartridge& cart, const AssetNode& node, std::vector<uint32_t>& path,
                 const std::map<std::vector<uint32_t>, uint32_t>& where) {
    const uint32_t at = where.at(path);
    if (node.kind == AssetNode::Kind::directory) {
        cart.directories.push_back({path, at, static_cast<uint32_t>(node.entries.size())});
        for (uint32_t i = 0; i < node.entries.size(); i++) {
            // A leaf of no bytes is written as an empty entry.
            const AssetNode& child = node.entries[i];
            if (child.kind == AssetNode::Kind::empty || (child.kind == AssetNode::Kind::plain && child.data.empty())) continue;
            path.push_back(i);
            record_tree(cart, node.entries[i], path, where);
            path.pop_back();
        }
        return;
    }
    CartLeaf leaf{path, at, node.data, node.kind == AssetNode::Kind::packed, node.data};
    if (leaf.packed) {
        // The stream after the header word.
        z_stream s{};
        inflateInit2(&s, -MAX_WBITS);
        Bytes out(1u << 20);
        s.next_in = const_cast<Bytef*>(node.data.data() + 4);
        s.avail_in = static_cast<uInt>(node.data.size() - 4);
        s.next_out = out.data();
        s.avail_out = static_cast<uInt>(out.size());
        if (inflate(&s, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("a packed leaf does not inflate");
        out.resize(s.total_out);
        inflateEnd(&s);
        leaf.unpacked = out;
    }
    cart.leaves.push_back(std::move(leaf));
}

void plant_game_constants(uint8_t* rdram) {
    using namespace game::heap_globals;
    const int16_t addends[5] = {3, 7, 15, 63, 4095};
    const int16_t masks[5] = {-4, -8, -16, -64, -4096};
    for (uint32_t i = 0; i < 5; i++) {
        game::write_u16(rdram, align_addends + 2 * i, static_cast<uint16_t>(addends[i]));
        game::write_u16(rdram, align_masks + 2 * i, static_cast<uint16_t>(masks[i]));
    }
    // The static display lists of the boot and game data that the drawing
    // calls: every one must end, or the list runs on into whatever data
    // follows. The one each frame's preamble calls also clears the geometry
    // modes for the frame's own; the others set nothing.
    const vaddr static_lists[] = {game::frame_state::frame_setup_dl,         game::emission_data::opaque_mode_list,
                                  game::emission_data::translucent_mode_list, game::emission_data::alternate_mode_list,
                                  game::emission_data::setup_list,           game::emission_data::restore_list,
                                  game::draw_pass_data::sprite_setup_list,   game::draw_pass_data::sprite_restore_list,
                                  // and those that play draws: the iris fade, the shadows, the text,
                                  // the score and the multiplayer HUD.
                                  game::iris_data::setup_dl,                 game::shadow_data::receiver_setup_list,
                                  game::shadow_data::silhouette_setup_list,  game::font_data::text_setup_dl,
                                  game::score_setup_dl,                      game::mp_hud::setup_dl};
    for (const vaddr list : static_lists) {
        std::vector<std::pair<uint32_t, uint32_t>> commands = {{0xE7000000, 0}};
        if (list == game::frame_state::frame_setup_dl) commands.push_back({0xD9000000, 0});
        commands.push_back({0xDF000000, 0});
        for (uint32_t i = 0; i < commands.size(); i++) {
            game::write_u32(rdram, list + 8 * i, commands[i].first);
            game::write_u32(rdram, list + 8 * i + 4, commands[i].second);
        }
    }
    // The console library's pointer to its next video state.
    game::write_u32(rdram, game::console_library::vi_next_state, tc::video_state);
    plant_inflate_data(rdram);
    plant_audio_data(rdram);
    plant_texture_size_tables(rdram);
    plant_game_maths(rdram);
    plant_matrix_constants(rdram);
    plant_collision_constants(rdram);
    plant_scene_constants(rdram);
    plant_view_constants(rdram);
    plant_script_machine(rdram);
    plant_speech_decoder_data(rdram);
    ucode_data::plant(rdram, game::audio_at::audio_ucode_data);
    ucode_data::plant_synthesis_tables(rdram, game::audio_at::audio_ucode_data);
    plant_sound_constants(rdram);
    plant_walk_constants(rdram);
    plant_video_modes(rdram);
    // The effect lists the sound start-up hands its two buses (its effect
    // type takes them from the data): the default list for both. Without
    // them a bus's delay line would have no length.
    for (const uint32_t bus_list : {0u, fx_list_bus1}) {
        for (uint32_t i = 0; i < std::size(planted::default_fx_params); i++) {
            game::write_u32(rdram, game::audio_at::fx_param_lists + bus_list + 4 * i, planted::default_fx_params[i]);
        }
    }
}

} // namespace

TestCartridge make_test_cartridge() {
    TestCartridge cart;
    ScratchConsole console;
    uint8_t* rdram = console.rdram;
    plant_game_constants(rdram);
    plant_save_data(rdram);
    plant_rooms_data(rdram);
    plant_character_data(rdram);
    plant_arena_data(rdram);
    plant_scene_data(rdram);
    // The random generator's first state comes with the game image, as a
    // release's does: at 0 its shift register stays at 0 and every draw
    // gives 0 (half of the gun's effects would never be chosen).
    game::write_u64(rdram, game::rand_state, random_seed);

    // The release: one chunk per code page, so that the chunk table is the
    // game's page table too, with a key of its own; routine ends where the
    // game's function tables put them.
    ReleaseShape shape = release_shape(game_routines());
    shape.first_chunk = first_page;
    shape.chunk_key = chunk_key;
    shape.code_words = {{game::sine_quarter_table, quarter_sine_words()},
                        {overlay_vram_of(game::room_data::templates_rom), player_template_words()},
                        hud_update_code_words()};
    SyntheticRelease release = make_synthetic_release(shape);

    // Its code part only: the cartridge lays out data, bank and tree of its own.
    Cartridge image(0);
    image.put(0, Bytes(release.image.begin(), release.image.begin() + layout::min_image_size));
    Bytes& bytes = image.bytes();
    // Header: the byte-order word and the internal name, space-padded.
    const char name[] = "FENNIK LNO";
    for (uint32_t i = 0; i < 20; i++) bytes[0x20 + i] = i < sizeof name - 1 ? static_cast<uint8_t>(name[i]) : ' ';
    cart.blocks.push_back({"header", 0, 0x40});

    // The graphics bank: a few panel pictures, every other entry empty.
    std::vector<std::optional<Bytes>> bank(tc::bank_entries);
    bank[1] = panel_picture(0xFFFF, 0x003F);
    bank[2] = panel_picture(0xF801, 0x07C1);
    bank[3] = panel_picture(0x0001, 0xFFC1);
    bank[tc::floor_texture_asset] = floor_texels();
    character_textures(bank);
    scene_textures(bank);
    scenery_textures(bank);
    ambient_textures(bank);
    weapon_effect_textures(bank);
    cart.bank_sizes = image.put_numbered_assets(bank);
    uint32_t bank_end = Cartridge::asset_rom_base;
    for (uint16_t s : cart.bank_sizes) bank_end += s;

    // Glyph set 0 after the bank.
    const uint32_t glyphs_at = align(bank_end, 16);
    Bytes glyphs;
    for (uint32_t j = 0; j < tc::glyphs; j++) {
        const Bytes r = glyph_record(j);
        // The walk decodes a record only when 16 bytes start there.
        if (r.size() < 16) throw std::runtime_error("a glyph record shorter than the walk reads");
        glyphs.insert(glyphs.end(), r.begin(), r.end());
    }
    image.put(glyphs_at, glyphs);

    // The game data.
    using namespace game;
    // The graphics microcodes after the glyph set: the scene microcode and
    // its variant, text then data, with the game data's table of each
    // record's extents, counted from the cartridge offset the game adds
    // (the first four records the first, the next four the variant).
    // Nothing is loaded at power-on.
    {
        const char* const versions[] = {scene_microcode, scene_microcode_variant};
        const uint32_t first = align(glyphs_at + static_cast<uint32_t>(glyphs.size()), 16);
        uint32_t at = first - submit_data::ucode_rom_base;
        std::pair<uint32_t, uint32_t> text_at[2], data_at[2];
        for (uint32_t k = 0; k < 2; k++) {
            CartMicrocode ucode{versions[k], Bytes(microcode_text_size), Bytes(microcode_data_size)};
            for (uint32_t i = 0; i < ucode.text.size(); i++) ucode.text[i] = static_cast<uint8_t>(i * (7 + 4 * k) + 3 + k);
            for (uint32_t i = 0; i < ucode.data.size(); i++) ucode.data[i] = static_cast<uint8_t>(i * (11 + 2 * k) + 9);
            text_at[k] = {at, at + microcode_text_size};
            image.put(submit_data::ucode_rom_base + at, ucode.text);
            at += microcode_text_size;
            data_at[k] = {at, at + microcode_data_size};
            image.put(submit_data::ucode_rom_base + at, ucode.data);
            at += microcode_data_size;
            cart.microcodes.push_back(std::move(ucode));
        }
        cart.blocks.push_back({"microcodes", first, submit_data::ucode_rom_base + at - first});
        for (uint32_t r = 0; r < 8; r++) {
            const uint32_t k = r / 4;
            const vaddr record = submit_data::gfx_ucode_table + 16 * r;
            write_u32(rdram, record, text_at[k].first);
            write_u32(rdram, record + 4, text_at[k].second);
            write_u32(rdram, record + 8, data_at[k].first);
            write_u32(rdram, record + 12, data_at[k].second);
        }
        write_u8(rdram, submit_data::gfx_ucode_loaded, 0xFF);
        write_u8(rdram, submit_data::gfx_ucode_loaded + 4, 0xFF);
    }

    for (uint32_t i = 0; i < tc::bank_entries; i++) write_u16(rdram, assets::asset_packed_sizes + 2 * i, cart.bank_sizes[i]);
    write_u32(rdram, font_glyph_data::set_ranges, glyphs_at);
    write_u32(rdram, font_glyph_data::set_ranges + 4, glyphs_at + static_cast<uint32_t>(glyphs.size()));
    write_u32(rdram, font_glyph_data::image_areas, tc::glyph_images);
    write_u32(rdram, font_glyph_data::header_areas, tc::glyph_headers);
    for (uint32_t c = 0; c < font_data::charset_size; c++) write_u8(rdram, font_data::charset + c, static_cast<uint8_t>(' ' + c));
    // The level objects' matrix arrays, one word per frame parity.
    write_u32(rdram, level_objects::parity_matrix_words, level_objects::matrix_arrays);
    write_u32(rdram, level_objects::parity_matrix_words + 4, level_objects::matrix_arrays + 4);
    // The backdrop of every kind is the plain background colour.
    for (uint32_t kind = 0; kind < backdrop_kinds; kind++) {
        write_u32(rdram, backdrop_state::backdrop_routines + 4 * kind, plain_backdrop);
    }
    // Each view's visible list of level objects: one of the four arrays of
    // a word per object that the object table's build allocates.
    for (uint32_t v = 0; v < 4; v++) write_u32(rdram, scenery_state::dbobj_visible_lists + 4 * v, level_objects::side_arrays + 4 * v);
    // The mode-start hooks: the game's empty routine, so starting a mode
    // runs nothing of the cartridge's own.
    for (uint32_t i = 0; i < 2; i++) write_u32(rdram, state_data::transition_hooks + 4 * i, empty_routine);
    // The script command dispatchers: the empty routine in every entry of
    // the four tables, so commands run nothing, but for those the arena's
    // script issues (with the rest of the weapon's data).
    for (const vaddr table : {script_commands::table_1, script_commands::table_2, script_commands::table_a,
                              script_commands::table_b}) {
        for (uint32_t n = 0; n < 15; n++) write_u32(rdram, table + 4 * n, empty_routine);
    }
    plant_weapon_data(rdram);
    // The front end's per-frame screen routines: in play (screen 0) the
    // pause menu, which also clears the fade the front end left; the logo
    // sequence of the first room (screen 11); the title room's timed page
    // (screens 1 and 6), which fades in by
    // itself where the game's own title waits for its scene; in the menu
    // room that the title's press leads to, a page a press takes on
    // (screen 3) to the continue of the fixed task (4); the menu's state
    // machine (5), the fade-out (7) and the credits (8). The continue runs
    // a frame after the room's first: a transition asked for while no frame
    // is in flight would never begin. The per-view and overlay tables stay
    // empty: no routine. The fades move 8 levels a tick.
    for (const auto& [screen, routine] : frontend_screens) write_u32(rdram, frontend::screen_routines + 4 * screen, routine);
    write_u8(rdram, frontend::fade_speed, 8);
    // The continue takes the fixed task, whose record names the room of
    // play and its entrance 0 and has no prerequisite.
    write_u8(rdram, fixed_task_on, 1);
    write_u16(rdram, fixed_task, tc::first_task);
    {
        const vaddr task = task_progress::task_records + task_progress::record_size * tc::first_task;
        write_u32(rdram, task, 1);
        write_u16(rdram, task + 8, tc::play_room);
    }
    // No controller read outstanding at power-on, so the first frame arms
    // the read timer.
    write_u8(rdram, pad_state::controller_read_done, 1);
    // The per-kind character routine of the players' kind (1): the player
    // control, which reads the pad and moves the character.
    write_u32(rdram, frame_pass_data::kind_routines + 4 * 1, player_control_update_at);
    // The room entry's iris opens (closure per tick; negative opens).
    write_f32(rdram, iris_data::in_speed_start, -0.02f);
    write_f32(rdram, iris_data::in_speed_final, -0.02f);
    write_f32(rdram, iris_data::small_circle, 0.5f);
    write_f32(rdram, iris_data::easing, 0.25f);
    // The stick's scale to a free-steering speed: a stick held fully
    // forward (80) asks for the most, 35 units a frame step.
    write_f32(rdram, turning_data::stick_scale, tc::stick_scale);
    // The follow camera's four distance presets (distance behind, height
    // above): a camera a little above and behind the player.
    for (uint32_t preset = 0; preset < 4; preset++) {
        write_f32(rdram, camera_data::distance_presets + 8 * preset, tc::camera_behind);
        write_f32(rdram, camera_data::distance_presets + 8 * preset + 4, tc::camera_above);
    }
    // The camera's yaw in degrees to the 16-bit angle the stick's heading
    // is turned by (for the yaw and for the swing yaw); the swing's unset
    // value is 0, as the camera's record starts.
    write_f32(rdram, frame_pass_data::yaw_scale, 65536.0f / 360.0f);
    write_f32(rdram, frame_pass_data::swing_yaw_scale, 65536.0f / 360.0f);
    // One player, as the game starts: the front end's first room puts the
    // player character out of sight, and the camera follows it.
    write_u8(rdram, room_state::player_count, 1);
    write_u8(rdram, room_state::mp_player_count, 1);
    // The game modes' settings: the ten records after the checksum of the
    // mode-settings record.
    write_u32(rdram, save_data::mp_settings_ptr, save_data::mp_settings_record + 2);
    // One view in every game mode.
    for (uint32_t mode = 0; mode < game_modes; mode++) write_u8(rdram, room_state::mode_views + mode, 1);
    for (const uint32_t room : {room_a, room_b}) {
        write_u32(rdram, collision_build::arena_sizes + 4 * room, 0x2000);
        write_u32(rdram, collision_build::pool_sizes + 4 * room, 0x1000);
    }
    // Every collision set takes part in the queries.
    for (uint32_t set = 0; set < collision_set_count; set++) write_u8(rdram, collision_set_enabled + set, 1);
    // The tiled rooms: four layers of 32 floor triangles.
    for (const uint32_t room : tiled_rooms) {
        write_u32(rdram, collision_build::arena_sizes + 4 * room, 0x8000);
        write_u32(rdram, collision_build::pool_sizes + 4 * room, 0x2000);
    }
    cart.game_data = console.bytes(tc::game_data_start, tc::game_data_end);

    // The boot segment as the console's boot copies it, with its data, and
    // the returns of its routines.
    const Bytes boot = console.bytes(boot_segment_vram, boot_data::bss_start);
    image.put(boot_segment_vram - 0x80000000, boot);
    if (plant_boot_routine_ends(image.bytes(), shape.routines) != 0) {
        throw std::runtime_error("the boot segment's data lies over a routine's return");
    }
    cart.blocks.push_back({"boot segment", boot_segment_vram - 0x80000000, static_cast<uint32_t>(boot.size())});

    // The page table and pages, then the packed game data behind the last
    // page; the word at the table's head says where it is.
    const uint32_t table_words = static_cast<uint32_t>(release.chunk_starts.size()) + 1;
    cart.blocks.push_back({"game data header", boot_data::game_data_rom, 4});
    cart.blocks.push_back({"code page table", boot_data::code_page_rom, 4 * table_words});
    const uint32_t pages_end = release.chunk_starts.back();
    cart.blocks.push_back({"code pages", release.chunk_starts.front(), pages_end - release.chunk_starts.front()});
    const uint32_t packed_at = align(pages_end, 16);
    const Bytes packed = pack(cart.game_data);
    if (packed_at + packed.size() > boot_data::game_data_rom_end) throw std::runtime_error("the game data does not fit");
    // The boot reads up to the overlay's code: zeros after the stream.
    std::fill(bytes.begin() + pages_end, bytes.begin() + boot_data::game_data_rom_end, 0);
    image.put(packed_at, packed);
    image.put_u32(boot_data::game_data_rom, packed_at - boot_data::game_data_rom);
    cart.blocks.push_back({"packed game data", packed_at, static_cast<uint32_t>(packed.size())});
    cart.blocks.push_back({"overlay code", layout::overlay_code, static_cast<uint32_t>(layout::overlay_code_size)});
    cart.blocks.push_back({"graphics bank", Cartridge::asset_rom_base, bank_end - Cartridge::asset_rom_base});
    cart.blocks.push_back({"glyph set 0", glyphs_at, static_cast<uint32_t>(glyphs.size())});

    // The asset tree.
    AssetTreeBuilder tree;
    sound_bank_assets(tree);
    text_banks(tree);
    character_assets(tree);
    scene_assets(tree);
    weapon_assets(tree);
    level_assets(tree);
    const AssetNode root = tree.build();
    if (image.bytes().size() > Cartridge::asset_root) throw std::runtime_error("the bank runs into the asset tree");
    const auto where = image.put_tree(root);
    std::vector<uint32_t> path;
    record_tree(cart, root, path, where);
    // Leaves are read made even.
    const uint32_t tree_end = align(static_cast<uint32_t>(image.bytes().size()), 2);
    cart.blocks.push_back({"asset tree", Cartridge::asset_root, tree_end - Cartridge::asset_root});
    // Directory reads take the entry after the wanted one: the image ends
    // on a 16-byte boundary past the tree.
    image.bytes().resize(align(tree_end + 8, 16), 0);

    cart.image = std::move(image.bytes());
    std::sort(cart.blocks.begin(), cart.blocks.end(), [](const CartBlock& a, const CartBlock& b) { return a.offset < b.offset; });
    auto profile = std::make_shared<fennik::ReleaseProfile>(*release.profile);
    profile->boot_crc = static_cast<uint32_t>(
        crc32(0, cart.image.data() + layout::boot_area_start, layout::boot_area_end - layout::boot_area_start));
    profile->digest = XXH3_64bits(cart.image.data(), cart.image.size());
    cart.profile = std::move(profile);
    return cart;
}

std::string front_end_into_play_presses() {
    std::string script;
    const struct {
        int first_half, last_half;
        uint32_t room;
    } runs[] = {{11, 26, tc::first_room}, {18, 40, tc::second_room}, {18, 44, tc::menu_room}};
    for (const auto& run : runs) {
        for (int half = run.first_half; half <= run.last_half; half++) {
            char entry[48];
            std::snprintf(entry, sizeof entry, "%s%.2f:8000:0.25:%X", script.empty() ? "" : ",", half / 2.0, run.room);
            script += entry;
        }
    }
    return script;
}

const TestCartridge& test_cartridge() {
    static const TestCartridge built = make_test_cartridge();
    return built;
}

} // namespace test
