/*
 * Runs the game's stream code over emulated memory with fixed inputs, so a test can predict each
 * result by hand. SetUp fills the routine tables, installs the fakes, writes the stream data and
 * frame values, and makes one character. A test then creates a stream, may overwrite its ring of
 * points with a planted one, and updates it. Results come back through the object's fields, the
 * recorded calls and the display list. Ray casts are answered from a list of planted hits that
 * tests may extend at any time.
 */
#pragma once
// The spray and falling streams on the real heap, object lists and lit-object
// class: the lit-object tables hold the streams' routines at their indices,
// the game's data holds round values, and the sound, collision, character
// and effect services the streams call are recording fakes.
#include <optional>
#include <vector>

#include "declared_words.h"
#include "game/behaviours/block2/falling_stream.h"
#include "game/behaviours/block2/spray_stream.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/player/player_state.h"
#include "game/screen_globals.h"
#include "object_family_fixture.h"
#include "support/guarded_scratch.h"
#include "support/random_draws.h"
#include "game/attach_effects/bursts.h"
#include "game/audio/listeners.h"
#include "game/audio/music_tracks.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/characters/attacks.h"
#include "game/characters/character_services.h"
#include "game/characters/motion.h"
#include "game/debris_effects/debris.h"
#include "game/debris_effects/landing.h"
#include "game/effects/decals.h"
#include "game/effects/template_effects.h"
#include "game/hud/floor_contact.h"
#include "game/kernel/segment_library.h"
#include "game/modes/sprite_objects.h"

namespace test {

// Holds only the parts of a vertex that vertex() reads, so comparing two of them says nothing
// about bytes 6, 7 and 12 to 14.
struct Vertex {
    int16_t x, y, z, s, t;
    uint8_t alpha;
    bool operator==(const Vertex&) const = default;
};

class StreamFixture : public HandlerObjects {
protected:
    using Vec3 = game::Vec3;
    static constexpr vaddr player = 0x800CC2D0;  // character slot 0
    // Character records are 812 bytes apart. SetUp fills only the first, so a test that needs
    // another must call make_player on it.
    static constexpr vaddr other = player + 812, bare = player + 2 * 812;
    // The one state block is shared: make_player points every character it builds here, so a
    // second call also changes the weapon of the first character.
    static constexpr vaddr state = 0x80530000, eye = 0x80531000, block = 0x80540000, dl = 0x80580000;
    static constexpr uint16_t handle = 0x1234;

    void SetUp() override {
        HandlerObjects::SetUp();
        namespace ld = game::lit_object_data;
        // Table entries are four-byte routine addresses, so index 14 lies 56 bytes in. An entry
        // must sit at the index the object carries, or the dispatch reaches another routine.
        write_u32(ld::update_a + 4 * 14, 0x150D8E4C);
        write_u32(ld::update_b + 4 * 1, 0x150D8FAC);
        write_u32(ld::update_c + 4 * 5, 0x150D942C);
        write_u32(ld::draw_routines + 4 * 17, 0x150D9C7C);
        // Kind 2 is the kind create() searches for. The entries at index 5 further down serve the
        // other stream's destroy and free.
        write_u32(ld::kind_destroy + 4 * 2, 0x150DA4B4);
        write_u32(ld::kind_free + 4 * 2, 0x150DA4E0);
        write_u32(ld::kind_message + 4 * 2, 0x150DA50C);
        write_u32(ld::update_a + 4 * 4, 0x150DC558);
        write_u32(ld::update_b + 4 * 4, 0x150DCEA0);
        write_u32(ld::draw_routines + 4 * 4, 0x150DD640);
        write_u32(ld::kind_destroy + 4 * 5, 0x151478F4);
        write_u32(ld::kind_free + 4 * 5, 0x15147928);
        neighbours.fake(game::fn::sound_play_3d, handle);
        neighbours.fake(game::fn::util_random, 1);
        neighbours.fake_all(game::fn::music_crossfade, game::fn::sound_update_position, game::fn::sound_stop,
                            game::fn::sound_play, game::fn::char_hit_from_object, game::fn::move_towards_xz,
                            game::fn::floor_contact_from_ray_hit, game::fn::debris_chunk_burst_b,
                            game::fn::debris_cone_burst, game::fn::splat_on_surface, game::fn::debris_chunk_spawn,
                            game::fn::char_lookup);
        neighbours.fake(game::fn::effect_from_template, 0x80560000);
        neighbours.fake(game::fn::object_create_from_template56, 0x80561000);
        neighbours.fake(game::fn::decal_create_flat, 0x80562000);
        // The lambda captures the fixture, not a copy of the hits, so hits planted after SetUp
        // still take effect.
        neighbours.fake(game::fn::ray_cast_world_chars, [this](uint8_t* r, recomp_context* c) { ray(r, c); });
        test::fake_list_writers(neighbours, game::fn::rs_set_texture, game::fn::rs_set_geometry_mode,
                                game::fn::rs_set_combine, game::fn::rs_set_env_color, game::fn::rs_set_othermode);
        neighbours.fake(game::fn::camera_eye_position, eye);
        game::write_vec3(rdram, eye, {0, 0, 0});
        draws.emplace(neighbours);

        namespace sd = game::spray_stream_data;
        // The starting speed of 1.0 lies two rises of 0.5 below the maximum and two falls of 0.25
        // above the minimum, which leaves room to test both limits.
        const std::pair<vaddr, float> data[] = {
            {sd::initial_speed, 1.0f}, {sd::speed_max, 2.0f},      {sd::speed_rise, 0.5f},
            {sd::speed_min, 0.5f},     {sd::speed_fall, 0.25f},    {sd::emission_rate, 0.4f},
            {sd::max_length, 1.0e6f},  {sd::scroll_top, 16384.0f}, {sd::coordinate_top, 16384.0f},
            {sd::coordinate_scale, 1.0f}, {sd::fade_share, 0.5f},  {sd::yaw_scale, 1.0f}};
        for (const auto& [a, v] : data) write_f32(a, v);
        frame(1, 1.0f);
        make_player(player, 3);
    }

    // Tick count and frame time are separate words and nothing here ties them together; a test
    // that changes one must choose the other to suit.
    void frame(int32_t ticks, float time) {
        write_u32(0x800BE9E4, static_cast<uint32_t>(ticks));
        write_f32(0x800BE9A4, time);
    }
    void make_player(vaddr c, uint8_t weapon) {
        namespace cr = game::character_record;
        game::store(rdram, c, cr::class_word, 1u);
        game::store(rdram, c, cr::id, uint8_t{7});
        game::store(rdram, c, cr::life, uint8_t{6});
        // Every character made here gets this same position, so two of them coincide until a test
        // moves one.
        game::write_vec3(rdram, c + cr::pos.offset, {100, 0, -50});
        game::store(rdram, c, cr::player_state, state);
        game::store(rdram, state, game::player_state::action_kind, weapon);
    }

    // The first listed lit object of `kind` in group 1, or 0.
    vaddr listed_kind(int32_t kind) {
        for (vaddr o = read_u32(game::object_list_head(1, game::lit_object::object_class)); o != 0;
             o = read_u32(o + game::listed_object::next)) {
            // The class is tested before the kind because the kind field has meaning only in a lit
            // object.
            if (class_of(o) == game::lit_object::object_class && game::load(rdram, o, game::lit_object::kind) == kind) {
                return o;
            }
        }
        return 0;
    }
    vaddr create(vaddr c = player) {
        // The stream is found through the object list, not the call's result. It gives 0 if none
        // is listed, and with several streams it gives the first listed, which need not be the
        // newest.
        call(game::stream_create, c);
        return listed_kind(2);
    }
    vaddr tail(vaddr o) { return game::load(rdram, o, game::lit_object::tail); }
    vaddr point(vaddr o, uint32_t i) { return game::load(rdram, o, game::lit_object::parts) + 36 * i; }
    // These three counters are signed bytes: a stored 0xFF reads back as -1.
    int live(vaddr o) { return static_cast<int8_t>(read_u8(o + 0x2C)); }
    int oldest(vaddr o) { return static_cast<int8_t>(read_u8(o + 0x2D)); }
    int next(vaddr o) { return static_cast<int8_t>(read_u8(o + 0x2E)); }
    void update(vaddr o) { call(game::lit_object_update, o); }

    // Points newest first from ring slot `newest` down, the stream stopped
    // or emitting from the nozzle at `nozzle`.
    void plant(vaddr o, const std::vector<Vec3>& newest_first, uint32_t newest, bool emitting,
               const Vec3& nozzle = {0, 0, 0}) {
        const uint32_t n = static_cast<uint32_t>(newest_first.size());
        game::store(rdram, o, game::lit_object::live, static_cast<int8_t>(n));
        // The ring has 50 slots. With newest = 1 and three points, the end is 2, the first is (1 +
        // 51 - 3) % 50 = 49, and slots 1, 0 and 49 are filled. Empty and full rings both give
        // first equal to end, so only the live count tells them apart. Pass at most 50 points.
        game::store(rdram, o, game::lit_object::end_part, static_cast<int8_t>((newest + 1) % 50));
        game::store(rdram, o, game::lit_object::first_part, static_cast<int8_t>((newest + 51 - n) % 50));
        for (uint32_t k = 0; k < n; k++) game::write_vec3(rdram, point(o, (newest + 50 - k) % 50), newest_first[k]);
        uint16_t flags = read_u16(o + 0x1E);
        // Only bit 2 changes; the object's other flags survive.
        flags = emitting ? (flags | 2) : (flags & ~2);
        write_u16(o + 0x1E, flags);
        game::write_vec3(rdram, o + 0x10, nozzle);
    }

    // The scripted ray: answers a hit on the segment that starts at `hit_from`.
    struct Hit {
        Vec3 from;
        uint8_t hit_class;
        vaddr character;
        float distance;
        Vec3 at;
    };
    std::vector<Hit> hits;
    // One length per cast in call order, whether or not it hit.
    std::vector<float> cast_lengths;
    // The cast as its owner gives it: the whole record written (what a hit
    // leaves in it aside, no hit), then the planted hit at its start.
    void ray(uint8_t* r, recomp_context* c) {
        const vaddr hit = neighbours.last(game::fn::ray_cast_world_chars).address("hit");
        // The fill must come first, since the miss values and any planted hit are written over it.
        neighbours.last(game::fn::ray_cast_world_chars).fill(r, "hit");
        game::store(r, hit, game::ray_hit::character, 0u);
        game::store(r, hit, game::ray_hit::distance, -1.0f);
        game::store(r, hit, game::ray_hit::kind, game::ray_hit::nothing);
        const Vec3 from{game::arg_float(r, c, 1), game::arg_float(r, c, 2), game::arg_float(r, c, 3)};
        cast_lengths.push_back(game::arg_float(r, c, 8));
        for (const Hit& h : hits) {
            // The match is exact float equality, so the planted start must be computed just as the
            // stream computes it. There is no early exit: if two hits share a start, the later one
            // wins.
            if (h.from.x == from.x && h.from.y == from.y && h.from.z == from.z) {
                game::write_u32(r, hit, h.character);
                game::write_f32(r, hit + 4, h.distance);
                game::write_vec3(r, hit + 8, h.at);
                game::write_u8(r, hit + 0x59, h.hit_class);
            }
        }
    }

    Vertex vertex(vaddr v) {
        return {static_cast<int16_t>(read_u16(v)),     static_cast<int16_t>(read_u16(v + 2)),
                static_cast<int16_t>(read_u16(v + 4)), static_cast<int16_t>(read_u16(v + 8)),
                static_cast<int16_t>(read_u16(v + 10)), read_u8(v + 15)};
    }
    // The strip's commands: the load address of each segment.
    std::vector<vaddr> segment_loads(vaddr end) {
        std::vector<vaddr> loads;
        // Each segment takes three eight-byte commands, so an end 48 bytes past the start yields
        // two addresses. A failed expectation does not stop the walk, and the address is still
        // collected.
        for (vaddr c = dl; c < end; c += 24) {
            EXPECT_EQ(read_u32(c), 0x01004008u);
            EXPECT_EQ(read_u32(c + 8), 0x05000204u);
            EXPECT_EQ(read_u32(c + 16), 0x05020604u);
            loads.push_back(read_u32(c + 4));
        }
        return loads;
    }

    // The first n argument words of every call of `vram`, where its declaration puts them.
    std::vector<std::vector<uint32_t>> args_of(vaddr vram, int n) {
        // One row per call in the order made; empty if the routine was never called.
        std::vector<std::vector<uint32_t>> out;
        for (const NeighbourCall& c : neighbours.calls_to(vram)) out.push_back(declared_words(c, n));
        return out;
    }

    // SetUp leaves this empty; a test that wants it must construct it.
    std::optional<GuardedScratch> scratch;
    std::optional<RandomDraws> draws;
};

} // namespace test

// Both streams' tests share one suite.
class SprayStream : public test::StreamFixture {
protected:
    static constexpr game::vaddr falling_piece = 0x80570000, falling_character = 0x80571000;

    game::vaddr make_falling(uint32_t kind) { return U32(call(game::func_150DBD70, kind)); }
    game::vaddr fall_part_at(game::vaddr o, uint32_t i) {
        return game::load(rdram, o, game::lit_object::parts) + game::fall_part::size * i;
    }
    // Parts newest first from slot `newest` down.
    void plant_falling(game::vaddr o, const std::vector<float>& heights, uint32_t newest) {
        // Here the ring size comes from the object, so it must already be created with a nonzero
        // part count, and the heights must not outnumber its parts. With 8 parts, newest = 1 and
        // three heights, the end is 2, the first is 7, and slots 1, 0 and 7 are filled.
        const uint32_t n = game::load(rdram, o, game::lit_object::part_count), count = static_cast<uint32_t>(heights.size());
        game::store(rdram, o, game::lit_object::live, static_cast<int8_t>(count));
        game::store(rdram, o, game::lit_object::end_part, static_cast<int8_t>((newest + 1) % n));
        game::store(rdram, o, game::lit_object::first_part, static_cast<int8_t>((newest + 1 + n - count) % n));
        for (uint32_t k = 0; k < count; k++) {
            const game::vaddr p = fall_part_at(o, (newest + n - k) % n);
            // Parts are spaced 10 apart in x from the newest at 0, so each part's x shows its age.
            game::write_vec3(rdram, p, {10.0f * k, heights[k], 0});
            game::store(rdram, p, game::fall_part::half_width, 5.0f);
            game::store(rdram, p, game::fall_part::alpha, int16_t{255});
        }
    }
};
