#pragma once
// The ribbons' world for tests: the real heap, object lists, lit and handler
// objects with the game-data tables that pick the streams', wavy ribbons' and
// ground trails' stages, draws, messages and destroy forms; a character with
// joint matrices; render-state routines that record and hand the cursor back.
#include <vector>

#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/falling_streams.h"
#include "game/debris_effects/ground_trails.h"
#include "game/debris_effects/wavy_ribbons.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/joint_matrices.h"
#include "support/object_classes.h"

namespace ribbon_objects_test {

using game::vaddr;
namespace lo = game::lit_object;
namespace ld = game::lit_object_data;
namespace so = game::simple_object;
namespace sd = game::simple_object_data;
namespace cr = game::character_record;
namespace ocd = game::object_class_descriptor;

constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4, frame_parity = 0x800BE9C0;
constexpr vaddr character = 0x800CC2D0 + 812 * 4, joints = 0x80500000;
constexpr vaddr rs_set_texture = 0x15142E24, rs_set_combine = 0x1513F4E4, rs_set_geometry_mode = 0x15142B7C,
                rs_set_othermode = 0x15142FBC, rs_set_env_color = 0x15142C10;
constexpr vaddr rs_routines[] = {rs_set_texture, rs_set_combine, rs_set_geometry_mode, rs_set_othermode, rs_set_env_color};
constexpr vaddr char_hit_from_object = 0x1505D024, col_surface_kind = 0x1510F8CC;
// The ground trail's destroy forms (another family's) unlink it first.
constexpr vaddr ground_trail_destroy_retire = 0x151D2258;
constexpr vaddr list = 0x80600000, scratch_block = 0x80610000;

class RibbonObjects : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::start_game_heap(rdram, &ctx, neighbours, 0x60000);
        test::plant_game_maths(rdram);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        write_u32(frame_ticks, 1);
        write_f32(frame_time, 1.0f);
        write_u8(frame_parity, 1);
        test::bind_class_routines(rdram, lo::object_class, test::lit_object_class_routines);
        test::bind_class_routines(rdram, so::object_class, test::simple_object_class_routines);
        // Both broadcasts reach lit and handler objects.
        for (vaddr classes : {ld::event_classes, sd::event_classes}) {
            write_u32(classes, lo::object_class);
            write_u32(classes + 4, so::object_class);
        }
        for (uint32_t k = 0; k < ld::kind_count; k++) {
            write_u32(ld::kind_destroy + 4 * k, 0x151478F4);
            write_u32(ld::kind_free + 4 * k, 0x15147928);
            write_u32(ld::kind_message + 4 * k, 0);
        }
        for (uint32_t k = 0; k < sd::kind_count; k++) {
            write_u32(sd::kind_destroy + 4 * k, 0x1514933C);
            write_u32(sd::kind_free + 4 * k, 0x15149368);
            write_u32(sd::kind_message + 4 * k, 0);
        }
        // The streams.
        write_u32(ld::update_a + 4 * 9, 0x151CD674);
        write_u32(ld::update_b + 4 * 9, 0x151CD7BC);
        write_u32(ld::update_c + 4 * 7, 0x151CDB94);
        write_u32(ld::draw_routines + 4 * 9, 0x151CDE20);
        write_u32(ld::kind_destroy + 4 * 11, 0x151CE49C);
        write_u32(ld::kind_free + 4 * 11, 0x151CE4DC);
        write_u32(sd::kind_message + 4 * 30, 0x151CD3CC);
        // The wavy ribbons.
        write_u32(ld::update_b + 4 * 15, 0x151CEC54);
        write_u32(ld::update_c + 4 * 3, 0x151CF120);
        write_u32(ld::draw_routines + 4 * 15, 0x151CF380);
        write_u32(ld::kind_message + 4 * 17, 0x151CF844);
        // The ground trails and their followers.
        write_u32(sd::update_handlers + 4 * 95, 0x151D1138);
        write_u32(sd::kind_destroy + 4 * 72, 0x151D1388);
        write_u32(sd::kind_free + 4 * 72, 0x151D13B4);
        write_u32(ld::update_b + 4 * 17, 0x151D15D0);
        write_u32(ld::update_c + 4 * 6, 0x151D197C);
        write_u32(ld::draw_routines + 4 * 18, 0x151D1C98);
        write_u32(ld::kind_destroy + 4 * 19, ground_trail_destroy_retire);
        neighbours.fake(ground_trail_destroy_retire, [](uint8_t* rd, recomp_context* cx) {
            const vaddr t = U32(cx->r4);
            game::call(rd, cx, game::ground_trail_unlink_follower, t);
            game::call(rd, cx, game::lit_object_destroy_retire, t);
        });
        for (vaddr r : rs_routines) neighbours.fake(r, [](uint8_t*, recomp_context* cx) { cx->r2 = cx->r4; });
        neighbours.fake(char_hit_from_object);
        make_character(character, 9);
    }

    void make_character(vaddr c, uint8_t id) {
        for (uint32_t i = 0; i < 812; i += 4) write_u32(c + i, 0);
        write_u32(c + cr::class_word.offset, 7);
        write_u8(c + cr::id.offset, id);
        write_u32(c + cr::joints.offset, joints);
        for (uint32_t j = 0; j < 4; j++) test::write_float_matrix(rdram, joints + 64 * j, test::translation_matrix(0, 0, 0));
        write_f32(c + cr::scale_x.offset, 1.0f);
    }

    bool listed(vaddr o, uint32_t cls) {
        for (uint32_t g = 0; g < 2; g++) {
            for (vaddr p = read_u32(game::object_list_head(g, cls)); p != 0; p = read_u32(p + 8)) {
                if (p == o) return true;
            }
        }
        return false;
    }
    vaddr payload(vaddr lit) { return read_u32(lit + lo::tail.offset); }
    int count(vaddr lit) { return static_cast<int8_t>(read_u8(lit + lo::live.offset)); }
    int oldest(vaddr lit) { return static_cast<int8_t>(read_u8(lit + lo::first_part.offset)); }
    int next(vaddr lit) { return static_cast<int8_t>(read_u8(lit + lo::end_part.offset)); }
    vaddr point(vaddr lit, int i, uint32_t size) { return read_u32(lit + lo::parts.offset) + size * static_cast<uint32_t>(i); }
    int16_t s16(vaddr a) { return static_cast<int16_t>(read_u16(a)); }
    std::vector<float> vec(vaddr a) {
        const game::Vec3 v = game::read_vec3(rdram, a);
        return {v.x, v.y, v.z};
    }

    // Display-list words from list to end.
    std::vector<uint32_t> words(vaddr end) {
        std::vector<uint32_t> w;
        for (vaddr a = list; a < end; a += 4) w.push_back(read_u32(a));
        return w;
    }
};

} // namespace ribbon_objects_test
