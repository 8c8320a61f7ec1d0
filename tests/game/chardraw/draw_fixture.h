#pragma once
// The character draw pass on the real heap: a joint-matrix store, two frame
// display-list buffers, cameras, views and planted character types; the
// routines of other subsystems and the rest of the character drawing are
// recording fakes that leave the records as they are (those that write
// display lists return their cursor, the pose writes one matrix per joint
// and moves the cursor on), and the sphere test answers a scripted depth.
#include <string>
#include <vector>

#include "character_fixture.h"
#include "game/behaviours/block1/character_behaviours.h"
#include "game/camera/camera_record.h"
#include "game/char_behaviours/owned_characters.h"
#include "game/characters/expressions.h"
#include "game/characters/placements.h"
#include "game/chardraw/draw_pass.h"
#include "game/chardraw/model_emission.h"
#include "game/chardraw/pose.h"
#include "game/chardraw/type_assets.h"
#include "game/collision/char_meshes.h"
#include "game/frame.h"
#include "game/framework/char_morphs.h"
#include "game/framework/state_resets.h"
#include "game/gfx/shadows.h"
#include "game/gfx/skeletal_pose.h"
#include "game/gfx/sphere_visibility.h"
#include "game/gfx/viewports.h"
#include "game/lights/lights.h"
#include "game/modes/frame_lists.h"
#include "game/screen_globals.h"

namespace test {

class DrawFixture : public CharacterFixture {
protected:
    static constexpr uint32_t list_bytes = 0x8000;

    void SetUp() override {
        CharacterFixture::SetUp();
        posed.clear();
        for (int32_t& d : depth) d = -500;
        for (game::vaddr a : {game::fn::char_timer_gauge_scroll.address, game::fn::light_set_emit.address, game::fn::light_set_emit_cached.address}) {
            neighbours.fake(a, [](uint8_t*, recomp_context* c) { c->r2 = c->r4; });
        }
        neighbours.fake_all(game::fn::char_face_parts_select, game::fn::char_expression_record,
                            game::fn::char_morph_update, game::fn::col_update_char_mesh, game::fn::char_nth_child,
                            game::fn::char_reset_expression);
        neighbours.fake(game::fn::shadow_create, [this](uint8_t*, recomp_context* c) { c->r2 = shadow_object; });
        neighbours.fake(game::fn::skel_pose_matrices, [this](uint8_t* r, recomp_context*) { pose(r); });
        neighbours.fake(game::fn::sphere_in_view, [this](uint8_t* r, recomp_context* c) {
            const uint32_t view = (U32(c->r4) - read_u32(game::viewports)) / game::viewport_record::size;
            c->r2 = static_cast<gpr>(static_cast<int64_t>(depth[view & 3]));
            (void)r;
        });

        using namespace game::pose_data;
        store_capacity(100);
        for (uint32_t p = 0; p < 2; p++) write_u32(game::frame_data::frame_display_lists + 4 * p, data(list_bytes));
        write_u32(game::frame_data::dl_command_limit, 100000);
        write_u32(game::camera_records, data(2 * game::camera_record_size));
        write_u32(game::viewports, data(2 * game::viewport_record::size));
        write_u32(game::state_data::level_info_header, data(0x40));
        write_u16(game::placement_data::active_players, 0xFFFF);
        call(game::char_draw_buffers_swap);
    }

    void store_capacity(uint32_t matrices) {
        using namespace game::pose_data;
        write_u16(char_matrix_capacity, static_cast<uint16_t>(matrices));
        for (uint32_t p = 0; p < 2; p++) write_u32(char_matrix_buffers + 4 * p, alloc(64 * matrices + 64));
    }

    // A character type with its model tables planted: `parts` display
    // lists of one end command each, and `joints` skeleton joints.
    void plant_type(uint8_t type, uint32_t joints, uint32_t parts = 2) {
        using namespace game::type_assets;
        const game::vaddr block = data(0x40 + 16 * 4);
        const game::vaddr lists = data(4 * parts);
        for (uint32_t i = 0; i < parts; i++) {
            const game::vaddr list = data(8);
            write_u32(list, 0xDF000000);
            write_u32(lists + 4 * i, list);
        }
        write_u32(char_type_models + 4 * type, block + model_header);
        write_u32(char_type_display_lists + 4 * type, lists);
        write_u16(char_type_display_list_counts + 2 * type, static_cast<uint16_t>(parts));
        write_u32(char_type_skeletons + 4 * type, data(16 * joints));
        write_u16(char_type_joint_counts + 2 * type, static_cast<uint16_t>(joints));
        write_u16(char_type_vertex_counts + 2 * type, 4);
    }

    // A drawable character: full alpha in every view, an animation block.
    game::vaddr drawable(uint32_t slot, uint8_t type) {
        namespace cr = game::character_record;
        const game::vaddr c = character(slot, type);
        write_u8(c + cr::alpha, 255);
        for (uint32_t v = 0; v < 4; v++) write_u8(c + cr::view_alpha[v], 255);
        write_u32(c + cr::anim_state, alloc(992));
        for (uint32_t i = 0; i < 992; i += 4) write_u32(read_u32(c + cr::anim_state) + i, 0);
        return c;
    }

    game::vaddr list_start() { return read_u32(game::frame_data::frame_display_lists + 4 * (read_u8(game::frame_parity) & 1)); }
    uint32_t commands(game::vaddr from, game::vaddr to) { return (to - from) / 8; }

    // The frame's first view in one draw mode; the cursor after it.
    game::vaddr draw(uint32_t mode, uint32_t view = 0, game::vaddr at = 0) {
        return U32(call(game::chars_draw_all, at != 0 ? at : list_start(), mode, view));
    }

    std::vector<uint32_t> posed;  // slots in pose order
    int32_t depth[4];
    game::vaddr shadow_object = 0x80123400;

private:
    void pose(uint8_t* r) {
        posed.push_back(game::read_u8(r, game::character_data::current_slot));
        const DeclaredCall call = neighbours.last(game::fn::skel_pose_matrices);
        const game::vaddr cursor_word = call.address("cursor");
        const uint32_t joints = call.u32("count");
        const game::vaddr m = game::read_u32(r, cursor_word);
        for (uint32_t j = 0; j < joints; j++) {
            for (uint32_t i = 0; i < 16; i++) game::write_f32(r, m + 64 * j + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
        }
        game::write_u32(r, cursor_word, m + 64 * joints);
    }
};

} // namespace test
