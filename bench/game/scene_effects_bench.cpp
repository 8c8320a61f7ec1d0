// One frame of every scene effect at its cap, through the game's own
// routines: the weather's step and its 300 drops (updated through the
// sprite-quad handler) with their splashes, the animated surfaces' walk
// (110 quads) with three flipbook quads and both draw layers, flyers of
// all eleven effect asset slots (six flying in each of slots 0-9, twelve
// perched that rest with slot 10's model) with their wing beats and
// sways, four particle clusters of 32 sprites each, 32 tumbling pieces and
// a burst of floor chunks now and then, a sun flare and seven point flares
// with the overlay pass and the depth sampling, all three depth probes with
// their pixel copies, sixteen emitter picks and the warp checks of four
// players. Between frames, untimed, what the rest of the frame does: the
// heap's ageing, the sweep of ended objects and the renderer's write-back
// of the probed pixels. Goal: under 0.3 ms a frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "depth_table.h"
#include "game/audio/listeners.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/framework/ambient_flyers.h"
#include "game/framework/anim_surfaces.h"
#include "game/framework/depth_probes.h"
#include "game/framework/depth_samples.h"
#include "game/framework/emitter_positions.h"
#include "game/framework/lens_flares.h"
#include "game/framework/particle_clusters.h"
#include "game/framework/room_warps.h"
#include "game/framework/scene_effect_routines.h"
#include "game/framework/screen_overlays.h"
#include "game/framework/state_resets.h"
#include "game/framework/tumbling_pieces.h"
#include "game/framework/weather.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"
#include "game/hud/projection.h"
#include "game/hud/sprites.h"
#include "game/kernel/heap.h"
#include "game/kernel/scheduler.h"
#include "game/modes/frame_lists.h"
#include "game/modes/object_lists.h"
#include "game/modes/sprite_objects.h"
#include "game/screen_globals.h"
#include "game/sections/console_library.h"
#include "game_console.h"
#include "recomp/overlays.h"
#include "support/collision_world.h"
#include "support/game_heap.h"
#include "support/game_maths.h"

namespace scene_effects_bench {

using game::vaddr;
namespace vr = game::viewport_record;
namespace cam = game::camera_record;

// Builds a small synthetic room in console memory, fills it with effects through the game's own
// spawn routines, and times whole frames of updating and drawing them. The constructor plants
// tables and constants first and spawns objects from them afterwards. A frame flips the parity,
// runs the updates, writes one of two display lists and ends with the inflate and depth-sampling
// steps. Upkeep between frames is left out of the timing but is still needed, since it frees ended
// objects and answers the depth probes. The counters are read after the loop and describe its
// final state.
constexpr uint32_t screen_w = 320, screen_h = 240;
constexpr uint32_t surface_points = 120, flying_per_slot = 6, flying_slots = 10, perched = 12;
constexpr uint32_t clusters = 4, cluster_sprites = 32, pieces = 32, point_flares = 7, emitter_picks = 16;
// Commands are 8 bytes, so each of the two lists has 0x40000 bytes: the first starts at 0x80600000
// and the second at 0x80640000.
constexpr uint32_t list_commands = 0x8000;
// Class 19 holds the ground flyers and 20 to 23 the flying ones. updates() and draws() spell out
// the same numbers, so a change here has to be made there too.
constexpr uint32_t flyer_classes[] = {19, 20, 21, 22, 23};

// Memory above the 2.5 MiB heap.
constexpr vaddr collision_arena = 0x80400000, cameras = 0x80500000, viewport_array = 0x80502000,
                surface_table = 0x80504000, data = 0x80508000, poses = 0x80510000, depth_image = 0x80520000,
                colour_image = 0x80550000, flipbook_strip = 0x80580000, lists = 0x80600000;
// A routine of a subsystem not built yet, for game data that names one.
constexpr vaddr stand_in = 0x15300000;
// Planted game data inside `data`.
constexpr vaddr sprite_headers = data, sun_direction = data + 0x400, level_header = data + 0x410,
                flyer_model = data + 0x420, emitter_shapes = data + 0x500, frame_table = data + 0x600,
                texels = data + 0x1000;

void nothing(uint8_t*, recomp_context*) {}
void answer_one(uint8_t*, recomp_context* ctx) { ctx->r2 = 1; }
uint32_t clock_ticks = 1;
// Moves on by 12345 at each read, so two reads in a row never agree: the first gives 12346, the
// second 24691. The counter is global and is not reset for a new scene.
void clock(uint8_t*, recomp_context* ctx) { ctx->r2 = clock_ticks += 12345; }

// Holds the room and its frame counters. Set-up, frame and between_frames all work on the same
// rdram and ctx, and between_frames has to follow each frame.
class SceneEffects : public bench::GameConsole {
public:
    SceneEffects() {
        register_game_routines();
        // Has to come before the heap is set up, because the heap calls the interrupt-mask routine
        // that is replaced here.
        stand_ins();
        // Needed before surfaces() allocates its texture blocks and before the spawning steps
        // below create their objects.
        test::init_game_heap(rdram, &ctx, 0x280000);
        test::plant_game_maths(rdram);
        test::plant_collision_constants(rdram);
        framework_test::plant_depth_table(rdram);
        game::write_u8(rdram, game::object_data::object_cursor_count, 0xFF);
        game::write_u32(rdram, game::frame_data::frame_display_lists, lists);
        game::write_u32(rdram, game::frame_data::frame_display_lists + 4, lists + 8 * list_commands);
        game::write_u32(rdram, game::frame_data::dl_command_limit, list_commands);
        game::write_u32(rdram, game::scene_fx_data::frame_ticks, 1);
        floor();
        view();
        sprites();
        weather();
        surfaces();
        flyers();
        clusters_and_debris();
        flares_probes_and_emitters();
    }

    // Advances the scene by one frame. The counter goes up last, so updates() sees 0 in the first
    // frame and throws a burst of chunks at once.
    void frame() {
        // Flipped before anything else, so updates and draws agree on the parity. It starts at 0,
        // which makes the first frame use parity 1 and the second list.
        parity ^= 1;
        game::write_u8(rdram, game::frame_parity, static_cast<uint8_t>(parity));
        updates();
        draws();
        game::call(rdram, &ctx, game::anim_surface_inflate_pending);
        game::call(rdram, &ctx, game::overlay_depth_sample);
        frames++;
    }

    // What the rest of the game does between two frames.
    void between_frames() {
        // Runs once per frame, as the heap counts the age of its blocks in these calls. Skipping
        // it would leave the blocks at the age they had.
        game::call(rdram, &ctx, game::heap_age_blocks);
        for (uint32_t g = 0; g < 2; g++) {
            game::object_walk(rdram, &ctx, g, game::object_data::retired_class,
                              [&](vaddr o) { game::call(rdram, &ctx, game::object_unlink_free, o); });
        }
        // The renderer copies the probed pixels: the point's own depth, drawn white.
        for (uint32_t i = 0; i < game::depth_probe_data::slots; i++) {
            namespace pd = game::depth_probe_data;
            // Only cells still marked as not copied are filled; a cell that already has an answer
            // keeps it.
            if (game::read_u16(rdram, pd::depth_cells + 8 * i) != pd::not_copied) continue;
            // The expected depth is signed and is held to 0..2047 before it becomes unsigned: -5
            // gives 0 and 3000 gives 2047. Without the clamp a negative depth would turn into a
            // huge index.
            const int32_t d = game::read_s32(rdram, pd::expected_depths + 4 * i);
            game::write_u16(rdram, pd::depth_cells + 8 * i, framework_test::depth_of(static_cast<uint32_t>(std::clamp(d, 0, 2047))));
            game::write_u16(rdram, pd::colour_cells + 8 * i, 0xFFFF);
        }
    }

    // Counts by following the `next` links of group 0 from the class's list head. A head of 0 is
    // an empty class and gives 0.
    uint32_t live(uint32_t cls) {
        uint32_t n = 0;
        for (vaddr o = game::read_u32(rdram, game::object_list_head(0, cls)); o != 0; o = game::load(rdram, o, game::listed_object::next)) n++;
        return n;
    }
    uint32_t flyers_live() {
        uint32_t n = 0;
        for (uint32_t c : flyer_classes) n += live(c);
        return n;
    }

    // Size of the most recent list; draws() overwrites it each frame instead of adding to it.
    vaddr list_bytes = 0;
    uint32_t frames = 0;

private:
    // Routines of subsystems not built yet: the sound driver, the count
    // register, the probes' requester, the splash's kind hook; and the
    // interrupt mask the heap sets.
    void stand_ins() {
        // The base class name is spelled out because this method has the same name and hides the
        // base's version, so a plain call with arguments would not compile.
        GameConsole::stand_ins(game::fn::sound_set_param, game::fn::sound_stop, game::fn::sound_update_position,
                               game::fn::set_interrupt_mask_recomp);
        // Gives the planted data a real routine to name: entry 14 of the object-kind hooks and the
        // first probe callback both hold this address.
        recomp::overlays::add_loaded_function(stand_in, nothing);
        // Starting a sound yields 1 and the validity check also answers 1, so a caller that keeps
        // the handle finds its sound still alive on later frames.
        for (vaddr a : {game::fn::sound_play.address, game::fn::sound_play_3d.address, game::fn::sound_play_3d_impl.address, game::fn::sound_handle_valid.address}) {
            recomp::overlays::add_loaded_function(a, answer_one);
        }
        recomp::overlays::add_loaded_function(game::fn::clock_get_count_recomp.address, clock);
    }

    // A 4,000-unit square of floor at height 0.
    void floor() {
        // Tiles the floor with 20 by 20 squares of 200 units. The last square in each direction
        // runs from 1800 to 2000, which closes the range -2000 to 2000.
        std::vector<test::ColTriangle> tris;
        for (int i = 0; i < 20; i++) {
            for (int j = 0; j < 20; j++) {
                const auto x = static_cast<int16_t>(-2000 + 200 * i), z = static_cast<int16_t>(-2000 + 200 * j);
                for (const test::ColTriangle& t : test::floor_square(x, z, x + 200, z + 200, 0, 0x20)) tris.push_back(t);
            }
        }
        // The arena's 0x100000 bytes end exactly where `cameras` begins, so a larger arena would
        // run into the camera record. The triangles go in before finish() completes the world.
        test::CollisionWorldBuilder world(rdram, collision_arena, 0x100000);
        world.static_set(0, tris);
        world.finish();
    }

    // One 320 x 240 view; camera 0's eye at (0, 400, 1500) looking along -z
    // at the player, who stands at the origin.
    void view() {
        using namespace game;
        // Sets one view up in several places that must agree: the viewport record, its clip
        // planes, three matrices and the camera's eye. Moving the eye or changing the depth range
        // in only one of them would make culling and projection disagree.
        write_u32(rdram, screen_width, screen_w);
        write_u32(rdram, screen_height, screen_h);
        write_u32(rdram, zbuffer_address, depth_image);
        write_u32(rdram, framebuffer_table, colour_image);
        write_u32(rdram, framebuffer_table + 4, colour_image);
        // Fills all 76,800 depth pixels with the cleared value, so no drawn geometry stands in
        // front of the flares. The image takes 0x25800 bytes and ends below colour_image.
        for (uint32_t i = 0; i < screen_w * screen_h; i++) write_u16(rdram, depth_image + 2 * i, depth_sample::cleared);
        write_u32(rdram, viewports, viewport_array);
        write_u32(rdram, last_view_index, 0);
        write_u32(rdram, current_viewport, 0);
        const vaddr r = viewport_array;
        const std::pair<uint32_t, float> fields[] = {
            {vr::width, 320.0f},      {vr::height, 240.0f},    {vr::half_width, 160.0f}, {vr::half_height, 120.0f},
            {vr::left, 0.0f},         {vr::right, 320.0f},     {vr::top, 0.0f},          {vr::bottom, 240.0f},
            {vr::centre_x, 160.0f},   {vr::centre_y, 120.0f},  {vr::view_scale, 1.0f}};
        for (const auto& [offset, value] : fields) write_f32(rdram, r + offset, value);
        // 90-degree planes through the eye.
        const float k = 0.70710678f;
        // Unit normals that point into the view, in the order left, right, then the vertical pair.
        // For a point 100 to the right and 100 ahead of the eye, the left plane gives about 141
        // and the right plane 0, so it lies just on the edge.
        const float planes[4][3] = {{k, 0, -k}, {-k, 0, -k}, {0, k, -k}, {0, -k, -k}};
        for (uint32_t p = 0; p < 4; p++) {
            for (uint32_t i = 0; i < 3; i++) write_f32(rdram, r + vr::plane_left + 12 * p + 4 * i, planes[p][i]);
        }
        for (uint32_t p = 0; p < 2; p++) {
            const vaddr vp = r + vr::rsp_viewports + 16 * p;
            // Quarter-pixel units: half the width is 160, stored as 640, and half the height is
            // 120, stored as 480. The same words are written to both viewport slots.
            const int16_t words[8] = {640, 480, 16, 0, 640, 480, 16, 0};
            for (uint32_t i = 0; i < 8; i++) write_u16(rdram, vp + 2 * i, static_cast<uint16_t>(words[i]));
        }
        // The projection: w = -z in the eye's frame, depth -1..1 from 10 to 5,000.
        const float n = 10.0f, f = 5000.0f, pz = -(f + n) / (f - n), pw = -2 * f * n / (f - n);
        // Stored for row vectors, with translation in the last four entries. The 1s for x and y
        // put the screen edge at x = w, which is the 90-degree view of the planes above.
        float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, pz, -1, 0, 0, pw, 0};
        for (uint32_t i = 0; i < 16; i++) write_f32(rdram, r + vr::projection + 4 * i, projection[i]);
        const float eye[3] = {0.0f, 400.0f, 1500.0f};
        float view_m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -eye[0], -eye[1], -eye[2], 1};
        // The product of view_m and the projection, written out by hand, so it must change along
        // with either. For the origin it gives w = 1500 and a depth of about 1486, a ratio near
        // 0.99.
        float view_proj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, pz, -1, -eye[0], -eye[1], -eye[2] * pz + pw, eye[2]};
        for (uint32_t i = 0; i < 16; i++) {
            write_f32(rdram, view_matrices + 4 * i, view_m[i]);
            write_f32(rdram, view_proj_matrices + 4 * i, view_proj[i]);
            write_f32(rdram, sprite_view_matrices + 4 * i, view_proj[i]);
        }
        write_f32(rdram, near_plane, n);
        write_f32(rdram, far_plane, f);
        write_f32(rdram, view_cone_x, 1.0f);
        write_f32(rdram, view_cone_y, 1.0f);
        write_u32(rdram, camera_records, cameras);
        for (uint32_t i = 0; i < 3; i++) store(rdram, cameras, cam::eye[i], eye[i]);
        // Slot 0's character stands at the origin, the point that distances to the player are
        // measured from.
        const vaddr player = character_of_slot(0);
        for (uint32_t i = 0; i < 3; i++) store(rdram, player, character_record::pos[i], 0.0f);
    }

    // Sprites of four 16 x 16 frames in memory: the table's first twenty
    // entries (drops, splashes, cluster frames), the pieces' set and the
    // flare texture.
    void sprites() {
        namespace sd = game::sprite_data;
        // The frames lie 0x200 bytes apart, enough for 16 x 16 texels of two bytes. Every header
        // made below shares this one table of four pointers.
        for (uint32_t f = 0; f < 4; f++) game::write_u32(rdram, frame_table + 4 * f, texels + 0x200 * f);
        auto header = [&](vaddr h) {
            game::write_u32(rdram, h + sd::header_image, frame_table);
            game::write_u8(rdram, h + sd::header_frame_count, 4);
            game::write_u16(rdram, h + sd::header_width, 16);
            game::write_u16(rdram, h + sd::header_height, 16);
        };
        // Headers are 16 bytes each, so twenty take 0x140 bytes and end well before sun_direction
        // at data + 0x400. The sprite table holds their addresses, not the headers themselves.
        for (uint32_t i = 0; i < 20; i++) {
            header(sprite_headers + 16 * i);
            game::write_u32(rdram, sd::sprite_table + 4 * i, sprite_headers + 16 * i);
        }
        header(game::tumbling_data::piece_sprites);
        // Entry 1 is the handler that moves the drops; it is named by its address in the game, as
        // the table holds console addresses and not host functions.
        game::write_u32(rdram, sd::object_kind_hooks + 4 * 1, 0x151797B0);  // weather_particle_update
        game::write_u32(rdram, sd::object_kind_hooks + 4 * 14, stand_in);
        game::write_f32(rdram, game::draw2d_scale_x, 1.0f);
        game::write_f32(rdram, game::draw2d_scale_y, 1.0f);
        game::write_u32(rdram, game::flare_data::texture + game::sprite_desc_field::image, texels);
        game::write_u16(rdram, game::flare_data::texture + game::sprite_desc_field::width, 32);
        game::write_u16(rdram, game::flare_data::texture + game::sprite_desc_field::height, 32);
    }

    void weather() {
        using namespace game::weather_data;
        game::write_f32(rdram, slant_damping, 0.9f);
        game::write_f32(rdram, no_floor_height, -10000.0f);
        // The reset comes before the request, so that the shower asked for is not wiped out again.
        game::call(rdram, &ctx, game::weather_reset);
        game::call(rdram, &ctx, game::weather_request, uint32_t{shower});
        // Runs the same weather step as updates() 80 times before any timing, so the first timed
        // frame meets a developed shower and not its slow start.
        for (int i = 0; i < 80; i++) game::call(rdram, &ctx, game::func_15179008, 0u);
        // A cutscene holds the full shower.
        game::write_u8(rdram, game::scene_fx_data::cutscene_flag, 1);
    }

    // 120 points in a strip along z in front of the player, six kinds of
    // two to four frames (two of them ping-pong), in both layers.
    void surfaces() {
        using namespace game::anim_surface_data;
        namespace sp = game::surface_point;
        game::write_f32(rdram, heading_bound, 315.0f);
        game::write_f32(rdram, heading_to_radians, 3.14159265f / 180.0f);
        game::write_f32(rdram, billboard_to_radians, 3.14159265f / 180.0f);
        // The table has 120 points, ten more than this limit, so the walk can reach its cap.
        game::write_u32(rdram, quad_limit, 110);
        game::write_u32(rdram, points, surface_table);
        game::write_u32(rdram, point_count, surface_points);
        game::write_u32(rdram, sort_axis, 0);
        game::write_u32(rdram, flipbook_strip, scene_effects_bench::flipbook_strip);
        // A bit mask by kind: 0x3 marks kinds 0 and 1, which have two and three frames.
        game::write_u32(rdram, ping_pong_kinds, 0x3);
        game::write_u8(rdram, surface_types + surface_type_row + 1, 4);
        game::write_u16(rdram, surface_types + surface_type_row + 2, 0x180);
        // Frame counts run 2, 3, 4, 2, 3, 4. Even kinds get draw mode 1 and odd ones mode 2, the
        // two values draws() passes to anim_surface_draw, so both layers have something to draw.
        for (uint32_t k = 0; k < kinds; k++) {
            game::write_u8(rdram, kind_types + k, 1);
            game::write_u8(rdram, kind_frame_counts + k, static_cast<uint8_t>(2 + k % 3));
            game::write_u8(rdram, kind_draw_modes + k, static_cast<uint8_t>(1 + k % 2));
            // The extents count in 1/32 steps and name the last one: 16 gives 511 and 8 gives 255.
            game::write_u16(rdram, kind_extents + 4 * k, 32 * 16 - 1);
            game::write_u16(rdram, kind_extents + 4 * k + 2, 32 * 8 - 1);
            // The kind's frames are in: the frame renews their block.
            const vaddr block = game::heap::alloc(rdram, &ctx, {4 * 0x180, game::heap::Owner::level});
            // One block holds four images of 0x180 bytes. Frame 0 is the block itself, and the
            // later frames wrap round by j % 4, so frame 4 points at the start again and no
            // pointer leaves the block.
            game::write_u32(rdram, kind_textures + kind_textures_stride * k, block);
            for (uint32_t j = 1; j < frames_per_kind; j++)
                game::write_u32(rdram, kind_textures + kind_textures_stride * k + 4 * j, block + 0x180 * (j % 4));
        }
        for (uint32_t i = 0; i < surface_points; i++) {
            const vaddr p = surface_table + sp::size * i;
            // The index becomes signed before the subtraction, since an unsigned 0 - 240 would
            // wrap. Point 10 sits at x 3 * 80 - 240 = 0 and z 1000 - 200 = 800; the last point is
            // at z -1380.
            game::store(rdram, p, sp::x, static_cast<int16_t>(static_cast<int32_t>(i % 7) * 80 - 240));
            game::store(rdram, p, sp::y, int16_t{0});
            game::store(rdram, p, sp::z, static_cast<int16_t>(1000 - 20 * static_cast<int32_t>(i)));
            // The remainder is taken first and the 0x40 bit is then added, so the low bits still
            // hold kinds 0 to 5.
            game::store(rdram, p, sp::kind, static_cast<uint8_t>(i % 6 | 0x40));
            // Four phases to a kind, giving 0 to 23: point 10 has kind 4 and phase 4 * 4 + 2 = 18.
            game::store(rdram, p, sp::phase_index, static_cast<uint8_t>(4 * (i % 6) + i % 4));
            game::store(rdram, p, sp::width, int8_t{2});
            game::store(rdram, p, sp::height, int8_t{5});
        }
    }

    // Every asset slot with a model, both poses and its textures.
    void flyers() {
        using namespace game::flyer_data;
        using namespace game::ambient_data;
        namespace eas = game::effect_asset_slot;
        namespace fp = game::flyer_params;
        game::write_u32(rdram, flyer_model, 0xDF000000);
        // Each slot gets 0x800 bytes of pose memory with the second pose halfway, at 0x400. Eleven
        // slots end at 0x80515800, below the depth image. They share one model and the same
        // movement limits, so the slots differ in their memory but not in behaviour.
        for (uint32_t s = 0; s < 11; s++) {
            const vaddr slot = effect_asset_slots + eas::size * s, p = ambient_slot_anim_params + fp::size * s;
            game::store(rdram, slot, eas::block, poses + 0x800 * s);
            game::store(rdram, slot, eas::pose_a, poses + 0x800 * s);
            game::store(rdram, slot, eas::pose_b, poses + 0x800 * s + 0x400);
            game::store(rdram, slot, eas::model, flyer_model);
            game::write_u32(rdram, ambient_asset_slot_dls + 4 * s, texels);
            game::store(rdram, p, fp::max_speed, uint8_t{20});
            game::store(rdram, p, fp::min_speed, uint8_t{4});
            game::store(rdram, p, fp::wander_ticks, uint8_t{60});
            game::store(rdram, p, fp::tether_ticks, uint8_t{40});
            game::store(rdram, p, fp::roll_limit, 30.0f);
            game::store(rdram, p, fp::pitch_limit, 20.0f);
            game::store(rdram, p, fp::max_turn, 6.0f);
            game::store(rdram, p, fp::swap_window, 10.0f);
            game::store(rdram, p, fp::phase_step, 20.0f);
            game::store(rdram, p, fp::amplitude, 30.0f);
            game::store(rdram, p, fp::inner_length, 20.0f);
            game::store(rdram, p, fp::outer_length, 40.0f);
        }
        for (uint32_t g = 0; g < 4; g++) game::write_u8(rdram, ambient_set_in_use + g, 1);
        game::write_f32(rdram, spawn_turn_scale, 0.02f);
        // Fills the twelve constants with 0.1 first; the next line then replaces the last one, so
        // the two must stay in this order.
        for (uint32_t k = 0; k < 12; k++) game::write_f32(rdram, orbit_constants + 4 * k, 0.1f);
        game::write_f32(rdram, orbit_constants + 4 * 11, 3.14159265f / 180.0f);  // K12: degrees to radians
        const float one = 1.0f, half = 0.5f;
        // Ten calls of six make 60 flyers. The slot number also picks the set, s % 4, and the
        // class, 20 + s % 4, so the flyers are spread over the four classes that updates() walks.
        for (uint32_t s = 0; s < flying_slots; s++) {
            // Tethered wanderers bobbing between 200 and 400, half of them
            // following the ground.
            const uint32_t flags = game::ambient_flyer::tether | game::ambient_flyer::bob |
                                   (s % 2 == 0 ? game::ambient_flyer::follow_ground : 0);
            // Two rows of five, 300 apart in x, one row on each side of the player. Slot 7 is at x
            // 2 * 300 - 600 = 0 and z 300.
            const int32_t x = static_cast<int32_t>(s % 5) * 300 - 600, z = s < 5 ? -300 : 300;
            game::call(rdram, &ctx, game::flyer_spawn, flying_per_slot, s % 4, static_cast<uint32_t>(x), 200u,
                       static_cast<uint32_t>(z), 400u, 0u, 200u, 100u, flags, 20 + s % 4, 0u, s, 0u, 2u,
                       game::float_bits(one), game::float_bits(half), s % 2);
        }
        // Perched ground flyers, out of the player's reach.
        game::call(rdram, &ctx, game::flyer_scatter_spawn, perched, 3u, 0u, 0u, static_cast<uint32_t>(-1200), 600u, 0u, 0u,
                   game::float_bits(one), game::float_bits(half));
    }

    void clusters_and_debris() {
        namespace td = game::tumbling_data;
        // The four clusters stand side by side at x -600, -200, 200 and 600, behind the player as
        // the camera sees it. The sum is done signed and then passed on as its 32-bit pattern.
        for (uint32_t c = 0; c < clusters; c++) {
            game::call(rdram, &ctx, game::particle_cluster_spawn, cluster_sprites, 0u, c + 1,
                       static_cast<uint32_t>(static_cast<int32_t>(c) * 400 - 600), 250u, static_cast<uint32_t>(-500), 0u,
                       0x100u, 0xFFu, 1u, 0u);
        }
        // Turns degrees into a circle of 256 steps: 90 degrees become 64.
        game::write_f32(rdram, game::cluster_data::camera_to_byte_angle, 256.0f / 360.0f);
        game::write_f32(rdram, game::cluster_data::mover_view_depth, 5000.0f);
        game::write_f32(rdram, td::piece_scale, 0.01f);
        game::write_f32(rdram, td::chunk_scale, 0.01f);
        game::write_f32(rdram, td::chunk_rise, 0.5f);
        // Spaces the pieces 30 units apart from x -480 to 450, and goes through the first
        // argument's values 0 to 3 in turn.
        for (uint32_t i = 0; i < pieces; i++) {
            game::call(rdram, &ctx, game::tumble_piece_create, i % 4, static_cast<uint32_t>(static_cast<int32_t>(i) * 30 - 480),
                       100u, static_cast<uint32_t>(-200), 0u, 60000u, 0u, 0u, 20u, 0u, 12u);
        }
    }

    void flares_probes_and_emitters() {
        using namespace game;
        // The sun's flag, level header and direction table are planted before the flares are
        // created, so the sun's data is in place whenever a flare routine looks for it.
        write_u8(rdram, state_data::room_sun_flag, 1);
        write_u32(rdram, state_data::level_info_header, level_header);
        write_u8(rdram, level_header + overlay_data::level_sun_set, 0);
        write_u32(rdram, state_data::sun_direction_table, sun_direction);
        const float sun[3] = {200.0f, 500.0f, -1000.0f};
        for (uint32_t i = 0; i < 3; i++) write_f32(rdram, sun_direction + 4 * i, sun[i]);
        for (uint32_t k = 0; k < 2; k++) {
            write_u8(rdram, overlay_data::kind_rows + k, static_cast<uint8_t>(k));
            write_u8(rdram, overlay_data::kind_counts + k, 6);
            write_u8(rdram, overlay_data::kind_flash_factors + k, 20);
        }
        // The sizes grow from 40 to 170 in steps of 10, so the largest still fits in a byte.
        for (uint32_t i = 0; i < 14; i++) write_u8(rdram, flare_data::ghost_sizes + i, static_cast<uint8_t>(40 + 10 * i));
        // The first flare becomes the sun through its flags, which are overwritten as a whole. The
        // seven made after it keep the flags that creation gave them and get a point in the room
        // instead.
        const vaddr s = U32(call(rdram, &ctx, flare_create, 0u, 255u));
        write_u8(rdram, s + flare::flags, flare::sun | flare::drives_flash);
        for (uint32_t i = 0; i < point_flares; i++) {
            // Alternates between kinds 0 and 1, the two whose rows, counts and flash factors are
            // filled above.
            const vaddr f = U32(call(rdram, &ctx, flare_create, i % 2, 200u));
            const float p[3] = {static_cast<float>(i) * 150.0f - 450.0f, 300.0f, -800.0f};
            for (uint32_t a = 0; a < 3; a++) write_f32(rdram, f + flare::point + 4 * a, p[a]);
        }
        write_u32(rdram, depth_probe_data::probe_callbacks, stand_in);
        // One shape for each kind from 0 to 3, 0x18 bytes apart. The sixteen picks in updates() go
        // round these four, so each kind is used four times a frame.
        for (uint32_t i = 0; i < 4; i++) {
            namespace es = emitter_shape;
            const vaddr e = emitter_shapes + 0x18 * i;
            store(rdram, e, es::radius, int16_t{100});
            store(rdram, e, es::height, int16_t{50});
            store(rdram, e, es::half_depth, int16_t{60});
            store(rdram, e, es::kind, static_cast<uint8_t>(i));
        }
        for (vaddr k : {emitter_shape_data::box_angle_scale, emitter_shape_data::disc_scales + 4,
                        emitter_shape_data::cylinder_scales + 4})
            write_f32(rdram, k, 3.14159265f);
        // Scales a 16-bit number to a fraction: 32768 becomes 0.5 and 65535 stays just below 1.
        for (vaddr k : {emitter_shape_data::box_random_scales, emitter_shape_data::box_random_scales + 4,
                        emitter_shape_data::disc_scales, emitter_shape_data::disc_scales + 8,
                        emitter_shape_data::cylinder_scales, emitter_shape_data::cylinder_scales + 8})
            write_f32(rdram, k, 1.0f / 65536.0f);
        call(rdram, &ctx, warp_slots_reset, 0u);
    }

    // Walks one class in group 0 only, the group that live() counts as well.
    template <typename Each>
    void each(uint32_t cls, Each&& visit) {
        game::object_walk(rdram, &ctx, 0, cls, visit);
    }

    // Moves all effects on by one tick. Weather is stepped before its drops, and the cluster
    // controllers before their sprites, so each follower is updated after the thing that leads it
    // in the same frame.
    void updates() {
        using namespace game;
        call(rdram, &ctx, func_15179008, 0u);
        each(sprite_quad_block::cls, [&](vaddr o) { call(rdram, &ctx, sprite_quad_update, o); });
        call(rdram, &ctx, anim_surface_frame_driver);
        // Three flipbook quads at x -100, 0 and 100, added anew each frame once the surface driver
        // has run.
        for (int32_t i = 0; i < 3; i++)
            call(rdram, &ctx, flipbook_quad_add_for_view, static_cast<uint32_t>(i * 100 - 100), 0u, 200u, 0u, 16u, 32u);
        each(19, [&](vaddr f) { call(rdram, &ctx, ground_flyer_update, f); });
        for (uint32_t c = 20; c <= 23; c++) each(c, [&](vaddr f) { call(rdram, &ctx, flyer_update_wake, f); });
        call(rdram, &ctx, flyer_wing_animate, 7u);
        call(rdram, &ctx, effect_vertex_sway, 8u);
        call(rdram, &ctx, effect_vertex_sway, 9u);
        each(cluster_controller::class_no, [&](vaddr c) { call(rdram, &ctx, target_mover_update, c); });
        each(cluster_sprite::class_no, [&](vaddr s) { call(rdram, &ctx, cluster_sprite_update, s); });
        // Throws a burst in frames 0, 60, 120 and so on, so its cost is spread over many frames
        // and does not appear in each one.
        if (frames % 60 == 0) {
            // In the MIPS calling convention a leading float argument travels in f12, so the value
            // is set there by hand as well as passed as bits. The two must stay equal.
            ctx.f12.fl = 12.0f;
            call(rdram, &ctx, chunk_burst, float_bits(12.0f), 0u, 0u, 0u, 3u);
        }
        each(12, [&](vaddr p) { call(rdram, &ctx, drift_debris_update, p); });
        each(tumbling_piece::chunk_class, [&](vaddr p) { call(rdram, &ctx, chunk_update, p); });
        for (uint32_t s = 0; s < 4; s++) call(rdram, &ctx, room_warp_update, s);
        // Reserves 16 bytes on the console's stack, because the routine writes its four results to
        // console addresses and cannot reach host variables. Each pick overwrites the one before.
        StackFrame out(rdram, &ctx, 16);
        for (uint32_t i = 0; i < emitter_picks; i++) {
            call(rdram, &ctx, emitter_pick_position, emitter_shapes + 0x18 * (i % 4), out.at(0), out.at(4), out.at(8), out.at(12));
        }
        // Requesters keep all three probes busy.
        for (uint32_t i = 0; i < depth_probe_data::slots; i++) {
            // A non-zero answer ends the requests for this frame; until then the points go in at x
            // -200, 0 and 200.
            if (call_with_float_pair(rdram, &ctx, visibility_probe_add, static_cast<float>(i) * 200.0f - 200.0f, 100.0f,
                                     float_bits(-300.0f), 0u, 0u, 0u) != 0)
                break;
        }
    }

    // Writes one frame's list from start to end. Each routine takes the current address and
    // returns the next free one, so dropping a result would make the following draw overwrite that
    // output.
    void draws() {
        using namespace game;
        // The parity picks the list, so a frame never writes over the list of the frame just
        // before it.
        vaddr dl = lists + 8 * list_commands * parity;
        dl = U32(call(rdram, &ctx, depth_probes_run, dl, 0u));
        StackFrame cell(rdram, &ctx, 8);
        // The surface draw takes the address of a cell that holds the list position and moves it
        // on there. The position goes into the cell first, serves both layers, and is read back
        // before the next draw.
        write_u32(rdram, cell.at(0), dl);
        call(rdram, &ctx, anim_surface_draw, cell.at(0), 1u);
        call(rdram, &ctx, anim_surface_draw, cell.at(0), 2u);
        dl = read_u32(rdram, cell.at(0));
        each(19, [&](vaddr f) { dl = U32(call(rdram, &ctx, ground_flyer_draw, dl, f, 0u)); });
        // The flyers' class draw, not built yet, draws every flyer that is not resting.
        for (uint32_t c = 20; c <= 23; c++) {
            each(c, [&](vaddr f) {
                // Mode 0 is a resting flyer, which is passed over without adding any commands. The
                // lambda holds dl by reference, so each draw continues from the last.
                if (load(rdram, f, ambient_flyer::mode) != 0) dl = U32(call(rdram, &ctx, flyer_draw, dl, f, 0u));
            });
        }
        each(cluster_sprite::class_no, [&](vaddr s) { dl = U32(call(rdram, &ctx, cluster_sprite_draw, dl, s, 0u)); });
        for (uint32_t c : {12u, tumbling_piece::chunk_class}) {
            // Runs once before the pieces of each class, and again for the second class, so the
            // shared set-up is not repeated for every piece.
            dl = U32(call(rdram, &ctx, tumble_piece_class_begin, dl, c));
            each(c, [&](vaddr p) { dl = U32(call(rdram, &ctx, tumble_piece_draw, dl, p, 0u)); });
        }
        // The overlays go last, so they are drawn over the rest of the scene.
        dl = U32(call(rdram, &ctx, screen_overlays_draw, dl, 0u));
        // Subtracts the same start address as the first line of this method, so both must change
        // together. A result above 0x40000 would mean that the list had left its own space.
        list_bytes = dl - (lists + 8 * list_commands * parity);
    }

    uint32_t parity = 0;
};

void BM_SceneEffects(benchmark::State& state) {
    SceneEffects scene;
    for (auto _ : state) {
        scene.frame();
        // The upkeep runs with the clock stopped. It stays inside the loop because the next frame
        // needs the freed objects and the filled probe cells.
        state.PauseTiming();
        scene.between_frames();
        state.ResumeTiming();
    }
    namespace wd = game::weather_data;
    // Read after the last between_frames, so objects retired in the final frame have already been
    // swept and are not counted.
    state.counters["drops"] = game::read_s16(scene.rdram, wd::weather_drop_count);
    state.counters["quads"] = game::read_u32(scene.rdram, game::anim_surface_data::quad_count);
    state.counters["flyers"] = scene.flyers_live();
    state.counters["sprites"] = scene.live(game::cluster_sprite::class_no);
    state.counters["pieces"] = scene.live(12) + scene.live(game::tumbling_piece::chunk_class);
    state.counters["bytes"] = scene.list_bytes;
}
BENCHMARK(BM_SceneEffects)->Unit(benchmark::kMicrosecond);

} // namespace scene_effects_bench
