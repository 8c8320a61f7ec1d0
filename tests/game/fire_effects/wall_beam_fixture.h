#pragma once
// A room for wall beams: two walls standing across x (faked as the world's
// segment test, each with its region node), the beam's sprite and glows as
// real sprite effects and halos in real object lists on the real heap, the
// game's tables that route the beam's handlers planted, the end emitters and
// the middle light as real listed objects made by recording creators, and
// recording fakes for the break's sprays, flashes, scorches, shake, rumble,
// hit and sounds.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "game/camera/camera_record.h"
#include "game/effects/halos.h"
#include "game/effects/sprite_effects.h"
#include "game/fire_effects/wall_beams.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "game/screen_globals.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/heap_walk.h"
#include "support/random_draws.h"
#include "game/attach_effects/bursts.h"
#include "game/audio/positioned_sounds.h"
#include "game/characters/attacks.h"
#include "game/characters/character_services.h"
#include "game/collision/point_queries.h"
#include "game/collision/segment_test.h"
#include "game/debris_effects/rumble.h"
#include "game/effects/particles.h"
#include "game/lights/light_controllers.h"
#include "game/lights/view_shake.h"

namespace test {

class WallBeamFixture : public GameFixture {
protected:
    using vaddr = game::vaddr;
    static constexpr vaddr entity_table = 0x80700000;  // level entities, 52 bytes each
    static constexpr vaddr region_lo = 0x80701000, region_hi = 0x80701020;
    static constexpr vaddr lights = 0x80701100;         // a LightRecord per controller made
    static constexpr vaddr cameras = 0x80702000;        // four camera records
    static constexpr vaddr scratch = 0x80720000;        // the test's own blocks
    static constexpr vaddr characters = 0x80730000;     // character records, 0x400 apart
    static constexpr vaddr type_records = 0x80740000;
    static constexpr uint32_t beam_class = 73, emitter_class = 72, light_class = 53;

    // Console addresses of the neighbours and tables.

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        plant_game_maths(rdram);
        start_game_heap(rdram, &ctx, neighbours, 0x40000);
        draws.emplace(neighbours);
        write_u8(game::object_data::object_cursor_count, 0xFF);
        write_u32(game::wall_beam_data::frame_ticks, 1);
        write_f32(game::wall_beam_data::frame_time, 1.0f);
        write_u32(game::last_view_index, 1);
        plant_tables();
        plant_data();
        fake_world();
        fake_creators();
        // The break's scorch marks stay real (decals on the kept wall
        // triangles); its sprays, sounds, shake, rumble and hit record.
        neighbours.fake_all(game::fn::sound_play_at_position, game::fn::sound_stop_positional_by_owner,
                            game::fn::sound_play_3d, game::fn::orient_from_triangle, game::fn::func_15164F0C,
                            game::fn::rumble_start, game::fn::char_hit_from_object, game::fn::light_at_position,
                            game::fn::particle_matrix_plain);
        // The body size call gives no result; it leaves 1 in v0, as a last
        // step of its own may, for a caller that reads v0 after it.
        neighbours.fake(game::fn::func_1507C3E0, [this](uint8_t* r, recomp_context*) {
            const vaddr height = neighbours.last(game::fn::func_1507C3E0).address("height");
            if (height != 0) game::write_u16(r, height, static_cast<uint16_t>(body_height));
        });
    }

    // The routing the game's data gives beams, glows and their classes.
    void plant_tables() {
        namespace cd = game::object_class_descriptor;
        namespace sd = game::sprite_data;
        namespace hd = game::halo_data;
        const vaddr d = game::object_class_descriptor_of(beam_class);
        write_u32(d + cd::update, game::fn::sprite_effect_update.address);
        write_u32(d + cd::draw, game::fn::sprite_effect_draw.address);
        write_u32(d + cd::message, game::fn::func_1513DF9C.address);  // the behaviour-kind message router
        write_u32(d + cd::destroy, game::fn::sprite_effect_kind_destroy.address);
        write_u32(d + cd::free, game::fn::sprite_effect_kind_free.address);
        write_u32(sd::motion_handlers + 4 * 26, game::fn::wall_beam_update.address);
        write_u32(sd::vertex_builders + 4 * 24, game::fn::wall_beam_vertices.address);
        write_u32(sd::behaviour_messages + 4 * 3, game::fn::wall_beam_message.address);
        write_u32(sd::behaviour_table_a + 4 * 6, game::fn::wall_beam_destroy_retire.address);
        write_u32(sd::behaviour_table_b + 4 * 6, game::fn::wall_beam_destroy_free.address);
        // Glows are halos (behaviour kind 3, halo kind 0).
        write_u32(sd::behaviour_messages + 4 * 4, game::fn::halo_message.address);
        write_u32(sd::behaviour_table_a + 4 * 3, game::fn::halo_destroy.address);
        write_u32(sd::behaviour_table_b + 4 * 3, game::fn::halo_free.address);
        write_u32(hd::halo_kind_destroy, game::fn::sprite_destroy_retire_wrap.address);
        write_u32(hd::halo_kind_free, game::fn::sprite_destroy_free_wrap.address);
        write_u32(hd::halo_kind_messages, 0);
        write_u32(hd::halo_gates + 4, game::fn::wall_beam_glow_visible.address);
        const uint32_t classes[4] = {28, beam_class, 86, emitter_class};
        for (uint32_t i = 0; i < 4; i++) write_u32(hd::halo_classes + 4 * i, classes[i]);
    }

    void plant_data() {
        namespace wd = game::wall_beam_data;
        write_f32(wd::pulse_phase_step, 1.5f);
        write_f32(wd::pulse_speed_step, 0.25f);
        write_f32(wd::phase_scale_b, 360.0f);
        write_f32(wd::phase_scale_a, 180.0f);
        write_f32(wd::speed_scale_b, 0.5f);
        write_f32(wd::speed_scale_a, 2.0f);
        write_f32(wd::flip_rate, 0.25f);
        write_f32(wd::pulse_centre, 140.0f);
        write_f32(wd::glow_extent, 60.0f);
        write_f32(wd::glow_floats, 0.75f);
        write_f32(wd::glow_floats + 4, 0.125f);
        write_f32(wd::emitter_size, 0.4f);
        write_f32(0x800A56A4, 360.0f);  // wrap_angle_360's span
        write_u32(wd::hit_flag_words, 0x00000111);
        write_u32(wd::hit_flag_words + 4, 0x00000222);
        write_u16(region_lo + 2, 0x0001);  // seen in view 0
        write_u16(region_hi + 2, 0x0001);
        write_u32(0x800DBFF0, cameras);    // camera_records
        for (uint32_t i = 0; i < 4 * game::camera_record::size; i += 4) write_u32(cameras + i, 0);
    }

    // Walls in the planes x = wall_lo (facing +x) and x = wall_hi (facing -x).
    void fake_world() {
        neighbours.fake(game::fn::col_segment_test, [this](uint8_t* r, recomp_context* c) {
            c->r2 = 0;
            const DeclaredCall segment = neighbours.last(game::fn::col_segment_test);
            const float sx = segment.f32("x"), sy = segment.f32("y"), sz = segment.f32("z");
            const float dx = segment.f32("dx"), dy = segment.f32("dy"), dz = segment.f32("dz");
            casts.push_back({{sx, sy, sz}, {dx, dy, dz}, segment.f32("max_distance")});
            const std::optional<float> wall = dx < 0.0f ? wall_lo : dx > 0.0f ? wall_hi : std::nullopt;
            if (!wall) return;
            const float t = (*wall - sx) / dx;
            const int16_t x = static_cast<int16_t>(*wall);
            const bool flat = dx > 0.0f && degenerate_hi;
            const int16_t corners[9] = {x, -500, -500, x, static_cast<int16_t>(flat ? -500 : 500), -500,
                                        x, static_cast<int16_t>(flat ? -500 : 0), static_cast<int16_t>(flat ? -500 : 500)};
            if (const vaddr v = segment.address("out_vertices"))
                for (uint32_t i = 0; i < 9; i++) game::write_u16(r, v + 2 * i, static_cast<uint16_t>(corners[i]));
            game::write_f32(r, segment.address("out_x"), *wall);
            game::write_f32(r, segment.address("out_y"), sy + dy * t);
            game::write_f32(r, segment.address("out_z"), sz + dz * t);
            c->r2 = 1;
        });
        neighbours.fake(game::fn::coltree_find_region, [this](uint8_t*, recomp_context* c) {
            const DeclaredCall asked = neighbours.last(game::fn::coltree_find_region);
            const int32_t x = static_cast<int32_t>(asked.u32("x"));
            regions_asked.emplace_back(x, static_cast<int32_t>(asked.u32("z")));
            c->r2 = game::reg_of(x < 0 ? (outside_lo ? 0 : region_lo) : outside_hi ? 0 : region_hi);
        });
    }

    // Emitters and the middle light: real listed objects, the templates kept.
    void fake_creators() {
        neighbours.fake(game::fn::particle_spawn_simple, [this](uint8_t* r, recomp_context* c) {
            const DeclaredCall spawned = neighbours.last(game::fn::particle_spawn_simple);
            std::vector<uint8_t> t(124);
            for (uint32_t i = 0; i < 124; i++) t[i] = game::read_u8(r, spawned.address("source") + i);
            emitter_templates.push_back(t);
            const size_t index = emitter_templates.size() - 1;
            vaddr e = 0;
            if (index != refuse_emitter) {
                e = U32(call(game::object_create, emitter_class, spawned.u32("group"), 0x190u, 1u, spawned.u32("tag"), 1u));
            }
            if (e != 0) {
                for (uint32_t i = 0x10; i < 0x190; i += 4) game::write_u32(r, e + i, 0);
                for (uint32_t i = 0; i < 4; i++) game::write_u8(r, e + 0x60 + i, t[0x50 + i]);
            }
            emitters.push_back(e);
            c->r2 = game::reg_of(e);
        });
        neighbours.fake(game::fn::light_at_position_ex, [this](uint8_t* r, recomp_context* c) {
            const DeclaredCall made = neighbours.last(game::fn::light_at_position_ex);
            const vaddr l =
                U32(call(game::object_create, light_class, made.u32("group"), 0x30u, 1u, made.u32("tag"), 1u));
            const vaddr record = lights + 0x40 * static_cast<uint32_t>(controllers.size());
            game::write_u32(r, l + 0x14, record);
            game::write_u8(r, record + 9, 7);
            controllers.push_back(l);
            c->r2 = game::reg_of(l);
        });
    }

    // A wall-beam entity at (x, y, z) along +x (angles 90, 90).
    vaddr entity(uint32_t index, uint32_t flags, uint32_t colour, uint32_t pulse = 0, int16_t y = 50) {
        const vaddr e = entity_table + 52 * index;
        for (uint32_t i = 0; i < 52; i += 4) write_u32(e + i, 0);
        write_u16(e + 0, 100);
        write_u16(e + 2, static_cast<uint16_t>(y));
        write_u16(e + 4, 0);
        write_u16(e + 8, 100);
        write_f32(e + 0x0C, 90.0f);
        write_f32(e + 0x10, 90.0f);
        write_u8(e + 0x15, 12 << 2);
        write_u8(e + 0x17, 8);
        write_u32(e + 0x18, flags);
        write_u32(e + 0x1C, colour);
        write_u32(e + 0x20, pulse);
        return e;
    }
    static uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }

    // The objects of a class, newest first, in both groups.
    std::vector<vaddr> listed(uint32_t cls) {
        std::vector<vaddr> out;
        for (uint32_t group = 0; group < 2; group++)
            for (vaddr o = read_u32(game::object_list_head(group, cls)); o != 0 && out.size() < 100; o = read_u32(o + 8))
                out.push_back(o);
        return out;
    }
    // Beams made: the class-73 objects that use the beam's vertex builder.
    std::vector<vaddr> beams() {
        std::vector<vaddr> out;
        for (uint32_t cls : {28u, beam_class})
            for (vaddr o : listed(cls))
                if (read_u8(o + 0x73) == game::wall_beam::vertex_builder && read_u8(o + 0x70) == game::wall_beam::update_handler)
                    out.push_back(o);
        return out;
    }
    vaddr start(vaddr e) {
        call(game::wall_beam_entity_start, e);
        const auto made = beams();
        return made.empty() ? 0 : made.front();
    }
    vaddr payload(vaddr beam) const { return beam + game::wall_beam::at; }
    template <typename T>
    T field(vaddr beam, game::RecordField<T> f) { return game::load(rdram, payload(beam), f); }
    uint8_t beam_flags(vaddr beam) { return field(beam, game::wall_beam::flags); }
    uint8_t class_of(vaddr o) { return read_u8(o); }

    template <game::vaddr A, typename S>
    std::vector<DeclaredCall> calls_to(const game::Routine<A, S>& routine) const {
        return neighbours.calls_to(routine);
    }
    static uint32_t tword(const std::vector<uint8_t>& t, uint32_t at) {
        return uint32_t{t[at]} << 24 | uint32_t{t[at + 1]} << 16 | uint32_t{t[at + 2]} << 8 | t[at + 3];
    }
    static int16_t thalf(const std::vector<uint8_t>& t, uint32_t at) { return static_cast<int16_t>(t[at] << 8 | t[at + 1]); }

    // A character standing at (x, 0, z) with body height body_height.
    vaddr character(uint32_t slot, float x, float y, float z, uint8_t type = 200, uint8_t view = 0) {
        const vaddr c = characters + 0x400 * slot;
        for (uint32_t i = 0; i < 0x400; i += 4) write_u32(c + i, 0);
        write_u32(c, 2);
        write_u8(c + 0x04, type);
        game::write_vec3(rdram, c + 0x14, {x, y, z});
        write_f32(c + 0x14C, 1.0f);
        const vaddr camera = cameras + game::camera_record::size * view;
        write_u32(c + 0x318, camera);
        write_u8(camera + 0x23D, view);
        return c;
    }

    struct Cast {
        game::Vec3 from, along;
        float reach;
    };
    std::optional<RandomDraws> draws;
    std::optional<float> wall_lo = -400.0f, wall_hi = 600.0f;
    bool outside_lo = false, outside_hi = false, degenerate_hi = false;
    size_t refuse_emitter = 1000;
    int16_t body_height = 100;
    std::vector<Cast> casts;
    std::vector<std::vector<uint8_t>> emitter_templates;
    std::vector<vaddr> emitters, controllers;
    std::vector<std::pair<int32_t, int32_t>> regions_asked;  // (x, z) of every region search
};

} // namespace test
