// The character drawing of one whole frame (buffer swap, preparation,
// shadows, the opaque and translucent passes of two views, the frame-end
// conversion) for 25 characters of 40 joints whose owners reach depth 2,
// against the conversion of the same matrices alone; and a floor query
// answered from the remembered triangle against a full search, with the
// walker calls each makes. The collision walkers and the skeleton pose are
// other subsystems' and stand in as small fakes. Goal: the frame well under
// 1 ms.
#include <benchmark/benchmark.h>

#include "game/char_behaviours/behaviour_frame.h"
#include "game/characters/character_record.h"
#include "game/chardraw/draw_pass.h"
#include "game/collision/char_meshes.h"
#include "game/collision/dynamic_meshes.h"
#include "game/collision/height_queries.h"
#include "game/collision/point_queries.h"
#include "game/collision/world.h"
#include "game/chardraw/pose.h"
#include "game/chardraw/type_assets.h"
#include "game/collision/char_meshes.h"
#include "game/collision/dynamic_meshes.h"
#include "game/collision/height_queries.h"
#include "game/collision/point_queries.h"
#include "game/collision/world.h"
#include "game/frame.h"
#include "game/framework/state_resets.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/dynamic_gather.h"
#include "game/gfx/matrix.h"
#include "game/gfx/sphere_visibility.h"
#include "game/gfx/viewports.h"
#include "game/hud/floor_contact.h"
#include "game/kernel/heap.h"
#include "game/modes/frame_lists.h"
#include "game/modes/scene_player.h"
#include "game/screen_globals.h"
#include "game/sections.h"
#include "game/characters/expressions.h"
#include "game/gfx/shadows.h"
#include "game/gfx/skeletal_pose.h"
#include "game/lights/lights.h"
#include "game/sections/console_library.h"
#include "game_console.h"
#include "recomp/overlays.h"
#include "support/game_heap.h"

namespace character_draw_bench {

using game::vaddr;
namespace cr = game::character_record;

void nothing(uint8_t*, recomp_context* ctx) { ctx->r2 = 0; }
// The caller takes the result as the new display list position. Handing back the first argument
// says that no commands were written, where an answer of 0 would send the next command to address
// 0.
void keep_cursor(uint8_t*, recomp_context* ctx) { ctx->r2 = ctx->r4; }
// A negative answer; the cast carries the sign through the full width of the register, so the
// caller's signed compare still sees -800.
void in_view(uint8_t*, recomp_context* ctx) { ctx->r2 = static_cast<gpr>(-800); }
// One matrix per joint at the cursor, which moves on.
void pose(uint8_t* rdram, recomp_context* ctx) {
    // The argument is the address of a word that holds the write position, not the position
    // itself, hence the second read below.
    const vaddr cursor = U32(ctx->r4);
    // Index 4 is the fifth argument, one past the four that travel in registers.
    const uint32_t joints = game::arg_word(rdram, ctx, 4);
    const vaddr m = game::read_u32(rdram, cursor);
    // The index runs on through all the matrices, so the ones lie on the diagonal of the first
    // only: i = 20 is element 4 of the second. The values just give the conversion fractions to
    // work on.
    for (uint32_t i = 0; i < 16 * joints; i++) game::write_f32(rdram, m + 4 * i, i % 5 == 0 ? 1.0f : 0.25f);
    // Moving the shared position on keeps the next character from overwriting these matrices: 40
    // joints take 2560 bytes.
    game::write_u32(rdram, cursor, m + 64 * joints);
}

uint32_t walker_calls = 0;
// Eight flat surfaces under every point, the highest first.
void eight_hits(uint8_t* rdram, recomp_context* ctx) {
    walker_calls++;
    for (uint32_t i = 0; i < 8; i++) {
        const vaddr h = game::floor_data::collision_hits + 16 * i;
        // Heights are scaled by 256: the first hit is 25600 for a height of 100, the last 256 * 30
        // = 7680. The top one agrees with the 100.0 that inside_at_100 reports, so both ways of
        // asking see the same floor.
        game::write_u32(rdram, h, 256 * (100 - 10 * i));
        // Every hit names the same triangle, the one FloorScene also installs as the active
        // triangles.
        game::write_u32(rdram, h + 4, 0x80400000);
        game::write_u32(rdram, h + 8, 0);
        game::write_u32(rdram, h + 12, 0);
    }
    ctx->r2 = 8;
}
// Gives two results: the height goes through the pointer in the fifth argument, and r2 says that
// the point is inside.
void inside_at_100(uint8_t* rdram, recomp_context* ctx) {
    game::write_f32(rdram, game::arg_word(rdram, ctx, 4), 100.0f);
    ctx->r2 = 1;
}

class Console : public bench::GameConsole {
public:
    Console() {
        register_game_routines();
        // Put in place ahead of the heap set-up, the first game code run here.
        enter(game::fn::set_interrupt_mask_recomp.address, nothing);
        test::init_game_heap(rdram, &ctx, 3u << 20);
    }
    void enter(vaddr at, recomp_func_t* fn) { recomp::overlays::add_loaded_function(at, fn); }
    // Clears the block so that fields a scene does not set read as zero, not as old heap contents.
    // The loop writes whole words, so sizes have to be multiples of four: a size of 6 would clear
    // 8 bytes.
    vaddr alloc(uint32_t size) {
        const vaddr block = game::heap::alloc(rdram, &ctx, {size, game::heap::Owner::level, game::heap::Align::mode2});
        for (uint32_t i = 0; i < size; i += 4) game::write_u32(rdram, block + i, 0);
        return block;
    }
};

// 25 characters of one 40-joint type: slot 0 the root, slots 1-12 owned by
// it, slots 13-24 each owned by one of those.
class CharacterScene : public Console {
public:
    // One matrix a joint makes 40 * 25 = 1000 a frame, which has to stay within the capacity of
    // 1100 set below.
    static constexpr uint32_t joints = 40, characters = 25;

    CharacterScene() {
        // These two return a display list position, so the plain zero answer would not do for
        // them.
        for (vaddr a : {game::fn::light_set_emit.address, game::fn::light_set_emit_cached.address}) enter(a, keep_cursor);
        // Faces, owners, riders, attachments, looks and pose corrections run
        // as the game's own; only other subsystems' routines stand in.
        for (vaddr a : {game::fn::char_face_parts_select.address, game::fn::char_expression_record.address, game::fn::scene_char_look_target.address,
                        game::fn::scene_char_look_angles.address, game::fn::shadow_create.address,
                        game::fn::scene_has_character.address,
                        game::fn::char_anim_events_run.address}) {
            enter(a, nothing);
        }
        enter(game::fn::skel_pose_matrices.address, pose);
        enter(game::fn::sphere_in_view.address, in_view);

        using namespace game::pose_data;
        // The capacity and the size of both buffers are the same 1100 and have to change together.
        game::write_u16(rdram, char_matrix_capacity, 1100);
        for (uint32_t p = 0; p < 2; p++) game::write_u32(rdram, char_matrix_buffers + 4 * p, alloc(64 * 1100));
        const vaddr lists = alloc(2 * 0x10000);
        game::write_u32(rdram, game::frame_data::frame_display_lists, lists);
        game::write_u32(rdram, game::frame_data::frame_display_lists + 4, lists + 0x10000);
        // At eight bytes a command this is 0xF800 bytes, which leaves 0x800 spare in each list of
        // 0x10000.
        game::write_u32(rdram, game::frame_data::dl_command_limit, 0x1F00);
        game::write_u32(rdram, game::camera_records, alloc(2 * game::camera_record_size));
        game::write_u32(rdram, game::viewports, alloc(2 * game::viewport_record::size));
        game::write_u32(rdram, game::state_data::level_info_header, alloc(0x40));
        // Index of the last view, so two views, as many as frame draws.
        game::write_u32(rdram, game::last_view_index, 1);

        using namespace game::type_assets;
        constexpr uint8_t type = 10;
        const vaddr list = alloc(8);
        game::write_u32(rdram, list, 0xDF000000);
        const vaddr table = alloc(16);
        // All four entries share one list of eight bytes, which keeps the cost of the model data
        // itself out of the result.
        for (uint32_t i = 0; i < 4; i++) game::write_u32(rdram, table + 4 * i, list);
        // The stored pointer lies model_header bytes into its block, not at the start, as the
        // readers of this table expect to step back to the header.
        game::write_u32(rdram, char_type_models + 4 * type, alloc(0x100) + model_header);
        game::write_u32(rdram, char_type_display_lists + 4 * type, table);
        game::write_u16(rdram, char_type_display_list_counts + 2 * type, 4);
        game::write_u32(rdram, char_type_skeletons + 4 * type, alloc(16 * joints));
        // Has to match the skeleton block above, which is sized for this many joints at 16 bytes
        // each.
        game::write_u16(rdram, char_type_joint_counts + 2 * type, joints);
        game::write_u16(rdram, char_type_vertex_counts + 2 * type, 4);
        for (uint32_t slot = 0; slot < characters; slot++) {
            const vaddr c = game::character_of_slot(slot);
            game::write_u32(rdram, c + cr::class_word, 4);
            game::write_u8(rdram, c + cr::type, type);
            game::write_u8(rdram, c + cr::player, 0xFF);
            game::write_u8(rdram, c + cr::alpha, 255);
            for (uint32_t v = 0; v < 4; v++) game::write_u8(rdram, c + cr::view_alpha[v], 255);
            game::write_f32(rdram, c + cr::scale_x, 1.0f);
            game::write_f32(rdram, c + cr::scale_y, 1.0f);
            game::write_f32(rdram, c + cr::anim_speed, 1.0f);
            // The variant list is the record's own type byte. With a count of 1 nothing past that
            // byte belongs to the list.
            game::write_u32(rdram, c + cr::variants, c + cr::type);
            game::write_u8(rdram, c + cr::variant_base, 1);
            game::write_u8(rdram, c + cr::variant_count, 1);
            game::write_u16(rdram, c + cr::anim_id, 0);
            game::write_u32(rdram, c + cr::anim_state, alloc(992));
            // An owner is stored as its slot plus 1, with 0 for none. Slots 1 to 12 store 1 for
            // slot 0; slot 13 stores 2 for slot 1, and slot 24 stores 13 for slot 12, which gives
            // the chain of depth 2.
            game::write_u8(rdram, c + cr::owner, slot == 0 ? 0 : slot <= 12 ? 1 : static_cast<uint8_t>(slot - 11));
            // The remainder keeps this below the joint count even if the scene is given more
            // characters than joints.
            game::write_u32(rdram, c + cr::link_arg, slot % joints);
        }
    }

    // The order matters: the parity is set before the buffers are swapped, the characters are
    // prepared before anything draws them, and the conversion comes once at the end, when both
    // views are done with the matrices. Returns the number of eight-byte commands written.
    uint32_t frame(uint32_t parity) {
        game::write_u8(rdram, game::frame_parity, static_cast<uint8_t>(parity));
        game::call(rdram, &ctx, game::char_draw_buffers_swap);
        game::call(rdram, &ctx, game::chars_prepare_all);
        game::call(rdram, &ctx, game::chars_shadows_update);
        vaddr dl = game::frame_list_start(rdram);
        for (uint32_t view = 0; view < 2; view++) {
            // Each call returns where it stopped and the next goes on from there, so dropping a
            // result would make a later pass overwrite an earlier one.
            dl = U32(game::call(rdram, &ctx, game::chars_draw_all, dl, 1u, view));
            dl = U32(game::call(rdram, &ctx, game::chars_draw_all, dl, 2u, view));
        }
        game::call(rdram, &ctx, game::char_matrices_to_fixed);
        return (dl - game::frame_list_start(rdram)) / 8;
    }
};

void BM_CharacterFrame(benchmark::State& state) {
    CharacterScene scene;
    uint32_t parity = 0, commands = 0;
    // Flipping the parity alternates between the two buffer sets, as successive frames do. The
    // count kept is that of the last frame.
    for (auto _ : state) commands = scene.frame(parity ^= 1);
    state.counters["commands"] = commands;
    state.counters["matrices"] = game::read_u16(scene.rdram, game::pose_data::char_matrix_count);
}
BENCHMARK(BM_CharacterFrame)->Unit(benchmark::kMicrosecond);

// The part no drawing can avoid: the frame's matrices converted once.
void BM_CharacterFrameReference(benchmark::State& state) {
    CharacterScene scene;
    // One whole frame is run first, untimed, so that the matrices exist before they are converted.
    scene.frame(0);
    const vaddr buffer = game::read_u32(scene.rdram, game::pose_data::char_matrix_buffers);
    const uint32_t count = CharacterScene::joints * CharacterScene::characters;
    for (auto _ : state) game::call(scene.rdram, &scene.ctx, game::mtx_to_fixed_many, buffer, count);
}
BENCHMARK(BM_CharacterFrameReference)->Unit(benchmark::kMicrosecond);

class FloorScene : public Console {
public:
    // The point takes 12 bytes, so the contact record 0x20 further on is clear of it.
    static constexpr vaddr point = 0x80410000, contact = 0x80410020;

    FloorScene() {
        for (vaddr a : {game::fn::col_select_set.address, game::fn::col_update_dynamic_meshes.address,
                        game::fn::col_gather_dynamic_all.address}) {
            enter(a, nothing);
        }
        for (vaddr a : {game::fn::coltree_query_point.address, game::fn::col_query_char_meshes.address,
                        game::fn::col_query_dynamic_list.address}) {
            enter(a, eight_hits);
        }
        enter(game::fn::col_tri_height_at.address, inside_at_100);
        game::write_u32(rdram, game::floor_data::active_triangles, 0x80400000);
        for (uint32_t k = 0; k < 3; k++) game::write_u32(rdram, 0x80400000 + 4 * k, 0x80400100);
        game::write_u32(rdram, game::dbobjs, alloc(game::dbobj::size));
        // The point is 50 above the highest surface, so every hit lies below it.
        game::write_f32(rdram, point + 4, 150.0f);
        // The first search remembers the triangle.
        find(game::floor_find);
    }
    void find(recomp_func_t* fn) {
        // The float goes over as its bit pattern because this argument is passed as a word.
        game::call(rdram, &ctx, fn, point, 0u, game::float_bits(0.0f), contact);
    }
};

void floor_query(benchmark::State& state, recomp_func_t* fn) {
    FloorScene scene;
    // Cleared after the scene is built, since its constructor already ran one full search that
    // would otherwise be counted.
    walker_calls = 0;
    for (auto _ : state) scene.find(fn);
    // Divided by the iterations, so the figure is walker calls per query however long the run was.
    state.counters["walker_calls"] = benchmark::Counter(walker_calls, benchmark::Counter::kAvgIterations);
}
void BM_FloorQueryCached(benchmark::State& state) { floor_query(state, game::floor_find_cached); }
void BM_FloorQueryFull(benchmark::State& state) { floor_query(state, game::floor_find); }
BENCHMARK(BM_FloorQueryCached);
BENCHMARK(BM_FloorQueryFull);

} // namespace character_draw_bench
