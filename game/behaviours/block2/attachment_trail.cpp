/*
 * Attaches a fading ribbon, two halo sprites and looping sounds to a character's attachment.
 * char_attachment_lit_sound builds the lit object, whose tail remembers the owner, the attachment
 * and the sprites. attach_trail_update records the attachment's position in a ring of points,
 * attach_trail_trim shortens that ring and sets its widths, and attach_trail_draw turns it into a
 * camera-facing strip. Messages can end the trail or hand it to another character, and both
 * destroy paths release the sounds and sprites first.
 */
#include "game/behaviours/block2/attachment_trail.h"

#include "../common/sprite_templates.h"
#include "game/debris_effects/random_effects.h"
#include "game/attach_effects/char_bounds.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/camera_strip.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/random.h"
#include "game/behaviours/common/vectors.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/hud/refusal_log.h"
#include "game/kit.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/chardraw/attachments.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/effects/halos.h"
#include "game/modes/object_lists.h"
#include "owner_messages.h"

namespace game {

namespace {

namespace lo = lit_object;
namespace tl = attach_trail_tail;
namespace tp = attach_trail_point;
namespace td = attach_trail_data;
namespace cr = character_record;
namespace om = owner_messages;
using sprite_templates::SpriteTemplate;

RefusalLog ring_log("attachment trail ring out of shape: left alone");

constexpr vaddr frame_ticks = 0x800BE9E4;
constexpr uint32_t owner_thrust = 0x44, owner_hidden_views = 0x74;
constexpr uint32_t player_thrust_flag = 0x84;  // PlayerState byte
constexpr uint32_t sprite_flags = 0x58, sprite_base = 0x34, sprite_tip = 0x40;
constexpr uint32_t sprite_b_extra = 0x170, sprite_b_target_scale = 0x174;
constexpr uint32_t camera_flags = 0x5F0, camera_cutscene_hold = 0x04;
constexpr float base_raise = 100.0f, tip_raise = 600.0f;
// Sizes in bytes. The second block is 8 longer, and its last word, at 0x64, is set separately in
// make_sprites.
constexpr uint32_t data_a_size = 96, data_b_size = 104;

uint32_t attachment_kind(uint8_t* rdram, vaddr character) { return load(rdram, character, cr::type) == 72 ? 122 : 121; }

// The owner counts as gone when its record is cleared or its id differs from the one saved in the
// tail, as happens when the record has passed to another character.
bool owner_gone(uint8_t* rdram, vaddr tail) {
    const vaddr owner = load(rdram, tail, tl::owner);
    return read_u32(rdram, owner) == 0 || load(rdram, owner, cr::id) != load(rdram, tail, tl::id);
}

// The ring of points behind the tail, as the object's counters describe it.
struct Ring {
    uint8_t* rdram;
    vaddr object, points;
    uint32_t capacity;
    vaddr at(uint32_t i) const { return points + tp::size * i; }
    // Indexes wrap at both ends. With a capacity of 8, before(0) is 7 and after(7) is 0.
    uint32_t before(uint32_t i) const { return i == 0 ? capacity - 1 : i - 1; }
    uint32_t after(uint32_t i) const { return i + 1 == capacity ? 0 : i + 1; }
    int32_t live() const { return load(rdram, object, lo::live); }
    // The index is stored as a signed byte, so the cast brings values above 127 back as positive
    // slot numbers.
    uint32_t oldest() const { return static_cast<uint8_t>(load(rdram, object, lo::first_part)); }
    uint32_t write() const { return static_cast<uint8_t>(load(rdram, object, lo::end_part)); }
    // write() names the slot to be filled next, so the latest point is the one before it.
    uint32_t newest() const { return before(write()); }
    // Counters that name slots outside the ring (corrupted data) leave it alone.
    bool sound() const {
        // The sign is tested before the cast, because a negative count would turn into a huge
        // unsigned one. Callers must check sound() before they follow any index into the ring.
        const int32_t n = live();
        if (capacity != 0 && n >= 0 && static_cast<uint32_t>(n) <= capacity && oldest() < capacity && write() < capacity &&
            in_ram(points, tp::size * capacity)) {
            return true;
        }
        ring_log.report();
        return false;
    }
};
Ring ring_of(uint8_t* rdram, vaddr object) {
    return {rdram, object, load(rdram, object, lo::parts), load(rdram, object, lo::part_count)};
}

// Clears the block, then fills the part that both beam sprites share. The size must be a multiple
// of 4 and reach past 0x59, the last byte written here.
void write_beam_data(uint8_t* rdram, vaddr block, uint32_t size, const float (&head)[4], const float (&blend)[5]) {
    zero_words(rdram, block, size / 4);
    for (uint32_t i = 0; i < 4; i++) write_f32(rdram, block + 4 * i, head[i]);
    for (uint32_t i = 0; i < 5; i++) write_f32(rdram, block + 0x10 + 4 * i, blend[i]);
    for (uint32_t i = 0; i < 8; i++) write_u32(rdram, block + 0x24 + 4 * i, 0xFFFFFFFFu);
    write_f32(rdram, block + 0x48, 1.0f);
    write_u8(rdram, block + 0x59, 0xFF);
}

void write_beam_template(uint8_t* rdram, vaddr templ, uint8_t look, uint16_t draw_word, uint8_t mode, const Vec3& base,
                         const Vec3& tip) {
    SpriteTemplate t;
    t.look = look;
    t.behaviour = 3;
    t.draw_word = draw_word;
    t.rgba = {255, 255, 255, 255};
    t.width = t.length = 100.0f;
    t.start = base;
    t.end = tip;
    t.flags = 0x00CD2006;
    t.modes = {255, 255, 0, mode};
    sprite_templates::write_sprite_template(rdram, templ, t);
    write_u8(rdram, templ + 0x4C, 255);
}

// Starts the looping sounds at the character's position. Each is registered under the tail's
// address and the update routine, the same pair attach_trail_release uses to stop it. Sound b
// always starts, while a and c depend on the player count, and c also on whether the character has
// a camera.
void start_sounds(uint8_t* rdram, recomp_context* ctx, vaddr character, vaddr tail) {
    const Vec3 p = read_vec3(rdram, character + cr::pos.offset);
    // Coordinates are truncated to 16 bits and sign-extended, so -3.8 is passed as -3.
    const auto coordinate = [](float v) { return static_cast<uint32_t>(static_cast<int16_t>(trunc_w_s(v))); };
    const int8_t players = read_s8(rdram, td::player_count);
    const auto play = [&](uint16_t id) {
        fn::sound_play_at_position(rdram, ctx, uint32_t{id}, coordinate(p.x), coordinate(p.y), coordinate(p.z), 1000u,
                                   1000u, 200u, fn::attach_trail_sound_update.address, tail, uint32_t{id}, 12u, 0u);
    };
    if (players < 5) play(td::sound_a);
    play(td::sound_b);
    if (players < 7 || load(rdram, character, cr::camera) != 0) play(td::sound_c);
}

// Creates the two halos and stores their addresses in the tail. A halo that couldn't be created is
// stored as 0, which for_each_sprite and update_thrust both check for.
void make_sprites(uint8_t* rdram, recomp_context* ctx, vaddr tail, const Vec3& base, const Vec3& tip, uint32_t tag,
                  uint32_t group) {
    StackFrame frame(rdram, ctx, sprite_template::size + data_b_size);
    const vaddr templ = frame.at(0), data = frame.at(sprite_template::size);
    const auto f = [&](vaddr a) { return read_f32(rdram, a); };
    const vaddr fa = td::sprite_a_floats, fb = td::sprite_b_floats;
    write_beam_data(rdram, data, data_a_size, {200.0f, 40.0f, 40.0f, 40.0f}, {f(fa), f(fa), f(fa + 4), f(fa + 8), f(fa + 12)});
    write_beam_template(rdram, templ, 21, 0x5503, 6, base, tip);
    const vaddr a =
        U32(fn::halo_create(rdram, ctx, ptr(data), data_a_size, into(templ), 0u, 0u, 0u, 0u, 0xFFFFFFFFu, tag, group));
    store(rdram, tail, tl::sprite_a, a);

    // The low two bits of the draw choose one of four words, so this sprite can start with a
    // different look each time.
    const auto look = static_cast<uint8_t>(read_u32(rdram, td::frame_words + 4 * (draw_u32(rdram, ctx) & 3)));
    // The stack blocks are reused for the second halo. Everything the first one needed from them
    // must therefore be done by the time its halo_create call returns.
    write_beam_data(rdram, data, data_b_size, {45.0f, 45.0f, 25.5f, 25.5f}, {f(fb), f(fb), 1.0f, f(fb + 4), f(fb + 8)});
    write_f32(rdram, data + 0x64, 1.0f);
    write_beam_template(rdram, templ, look, 0x2203, 7, base, tip);
    const vaddr b = U32(fn::halo_create(rdram, ctx, ptr(data), data_b_size, into(templ), 0u, uint32_t{td::flame_callback}, 0u, 0u,
                                        0xFFFFFFFFu, tag, group));
    store(rdram, tail, tl::sprite_b, b);
    if (b != 0) {
        // Sets up the two extra words of the second sprite. The one at +4 is its target scale,
        // which update_thrust changes later, and 1.0 matches the middle level the tail starts
        // with.
        write_u32(rdram, b + sprite_b_extra, 0);
        write_f32(rdram, b + sprite_b_extra + 4, 1.0f);
    }
}

// Runs act on the sprites that exist. Both addresses are loaded before the first call, so act may
// destroy a sprite.
void for_each_sprite(uint8_t* rdram, vaddr tail, auto&& act) {
    for (vaddr s : {load(rdram, tail, tl::sprite_a), load(rdram, tail, tl::sprite_b)}) {
        if (s != 0) act(s);
    }
}

// Clearing comes before setting, so a bit named in both masks ends up set.
void set_sprite_flags(uint8_t* rdram, vaddr sprite, uint32_t set, uint32_t clear) {
    write_u32(rdram, sprite + sprite_flags, (read_u32(rdram, sprite + sprite_flags) & ~clear) | set);
}

// The owner's vector of its kind-22 attachment, or the default one.
vaddr motion_vector(uint8_t* rdram, recomp_context* ctx, vaddr owner) {
    return char_attachment_drift(rdram, ctx, owner, td::default_motion);
}

// Grades the thrust as 0 for full, 1 for middle and 2 for idle, so lower numbers mean more thrust.
// When the player's flag byte is set the owner's thrust value decides: 6.5 gives 0, 4.5 gives 1
// and 3.0 gives 2. Otherwise the control stick decides.
uint8_t thrust_level(uint8_t* rdram, vaddr owner, vaddr player) {
    if (read_u8(rdram, player + player_thrust_flag) != 0) {
        const float thrust = read_f32(rdram, owner + owner_thrust);
        return thrust > 6.0f ? 0 : thrust > 3.0f ? 1 : 2;
    }
    // The record's distance from the start of the table, divided by the record size, gives its
    // slot. Slots from 4 up get the middle level without any pad being read.
    const auto slot = static_cast<uint8_t>((owner - character_data::character_records) / cr::size);
    if (slot >= 4) return 1;
    const vaddr pad = read_u32(rdram, read_u32(rdram, td::pad_records) + 4 * slot);
    const int8_t stick_y = read_s8(rdram, pad + 3);
    // The middle band runs from -20 to 20. A reading of 21 gives full and -21 gives idle.
    return stick_y >= 21 ? 0 : stick_y < -20 ? 2 : 1;
}

// Stores the new level and sets the targets for the flame's scale and the ribbon's width. The
// width isn't changed here, because attach_trail_update eases it towards the target. An owner
// without a player state keeps its old level and targets.
void update_thrust(uint8_t* rdram, recomp_context* ctx, vaddr object, vaddr tail, vaddr owner) {
    const vaddr player = load(rdram, owner, cr::player_state);
    if (player == 0) return;
    const uint8_t old = load(rdram, tail, tl::level);
    const uint8_t level = thrust_level(rdram, owner, player);
    store(rdram, tail, tl::level, level);
    const vaddr flame = load(rdram, tail, tl::sprite_b);
    const auto target = [&](float scale, float half_width) {
        if (flame != 0) write_f32(rdram, flame + sprite_b_target_scale, scale);
        store(rdram, tail, tl::target_half_width, half_width);
    };
    if (level == 0) {
        target(read_f32(rdram, td::full_thrust_scale), 50.0f);
        // The burst fires on the change into full thrust, not on every update spent there. The old
        // level was read before the store above for this test.
        if (old != 0) {
            const vaddr v = motion_vector(rdram, ctx, owner);
            fn::attach_trail_thrust_burst(rdram, ctx, ptr(object + lo::position), ptr(v),
                                          read_f32(rdram, owner + cr::facing.offset),
                                          uint32_t{read_u8(rdram, object + 0x0C)},
                                          uint32_t{read_u8(rdram, object + 0x01)});
        }
    } else if (level == 2) {
        target(read_f32(rdram, td::idle_scale), 10.0f);
    } else {
        target(1.0f, 20.0f);
    }
}

// Writes a point into the next slot and advances the ring, dropping the oldest point when the ring
// is full. One slot always stays unused, so that equal oldest and write indexes mean empty. With a
// capacity of 8, at most 7 points are live.
void push_point(const Ring& ring, const Vec3& at, float segment) {
    uint8_t* rdram = ring.rdram;
    const uint32_t w = ring.write();
    write_vec3(rdram, ring.at(w), at);
    store(rdram, ring.at(w), tp::segment, segment);
    // A starting width that attach_trail_trim replaces once the ring has two points.
    store(rdram, ring.at(w), tp::half_width, 100.0f);
    const uint32_t next = ring.after(w);
    store(rdram, ring.object, lo::end_part, static_cast<int8_t>(next));
    int32_t live = ring.live() + 1;
    // The write index has caught up with the oldest point, so that point is given up and the count
    // returns to what it was.
    if (ring.oldest() == next) {
        store(rdram, ring.object, lo::first_part, static_cast<int8_t>(ring.after(next)));
        live--;
    }
    store(rdram, ring.object, lo::live, static_cast<int8_t>(live));
}

// Gives the longest trail allowed, from 0 to 600 at the ends of the range. In a cutscene one
// camera flag chooses between those two. Otherwise it depends on the length of the owner's drift
// vector: none below 10, full above 70, and a linear rise between.
float length_limit(uint8_t* rdram, recomp_context* ctx, vaddr owner) {
    if (read_u8(rdram, td::cutscene_flag) == 1) {
        const vaddr camera = read_u32(rdram, td::camera_records);
        return (read_u32(rdram, camera + camera_flags) & camera_cutscene_hold) ? 0.0f : 600.0f;
    }
    // A default of 0 is passed here, unlike in motion_vector, so an owner without a drift vector
    // gets a speed of 0 and no trail.
    const vaddr v = char_attachment_drift(rdram, ctx, owner, 0);
    const float s = v != 0 ? fn::vec3_length(rdram, ctx, ptr(v)) : 0.0f;
    if (s < 10.0f) return 0.0f;
    if (s > 70.0f) return 600.0f;
    // The rise meets the full length at 70 without a jump only if the scale is 1/60, in which case
    // a speed of 40 gives 300.
    return (s - 10.0f) * read_f32(rdram, td::length_scale) * 600.0f;
}

} // namespace

// Writes the world positions of the attachment's base and tip. The result is 1 when they come from
// the character's joints, 0 when that lookup wrote nothing, and 2 when the character has no joints
// and fixed heights are used. The caller needs the difference, since 2 still feeds the trail but
// hides the sprites.
RECOMP_FUNC void attach_trail_points(uint8_t* rdram, recomp_context* ctx) {
    const vaddr base = U32(ctx->r4), tip = U32(ctx->r5), character = U32(ctx->r6), attachment = U32(ctx->r7);
    if (load(rdram, character, cr::joints) != 0) {
        StackFrame frame(rdram, ctx, 16);
        // The call takes two parallel arrays of pointers, local points in and world points out,
        // with a count of 2.
        write_u32(rdram, frame.at(0), td::local_base);
        write_u32(rdram, frame.at(4), td::local_tip);
        write_u32(rdram, frame.at(8), base);
        write_u32(rdram, frame.at(12), tip);
        const uint32_t written = fn::char_attachment_world_positions(rdram, ctx, ptr(character), ptr(attachment), 0u,
                                                                     ptr(frame.at(0)), ptr(frame.at(8)), 2u);
        ctx->r2 = written != 0 ? 1 : 0;
        return;
    }
    const Vec3 p = read_vec3(rdram, character + cr::pos.offset);
    write_vec3(rdram, base, {p.x, p.y + base_raise, p.z});
    write_vec3(rdram, tip, {p.x, p.y + tip_raise, p.z});
    ctx->r2 = 2;
}

// Creates the trail for the character in r4, with the tag in r5 and the group in r6. Nothing is
// made when the character lacks the expected attachment.
RECOMP_FUNC void char_attachment_lit_sound(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    const vaddr attachment =
        U32(fn::char_find_attachment(rdram, ctx, ptr(character), attachment_kind(rdram, character), 0u));
    if (attachment == 0) return;
    StackFrame frame(rdram, ctx, 24 + lit_object_desc::size);
    const vaddr base = frame.at(0), tip = frame.at(12), desc = frame.at(24);
    uint16_t flags = td::created_flags;
    if (fn::attach_trail_points(rdram, ctx, into(base), into(tip), ptr(character), ptr(attachment)) != 0) {
        flags |= td::points_valid;
    } else {
        write_vec3(rdram, base, {0.0f, 0.0f, 0.0f});
        write_vec3(rdram, tip, {0.0f, 500.0f, 0.0f});
    }
    zero_words(rdram, desc, lit_object_desc::size / 4);
    copy_words(rdram, desc + lit_object_desc::position, base, 3);
    store(rdram, desc, lit_object_desc::timer, 300);
    store(rdram, desc, lit_object_desc::flags, flags);
    store(rdram, desc, lit_object_desc::kind, td::kind);
    store(rdram, desc, lit_object_desc::third, static_cast<int8_t>(td::trim_callback));
    store(rdram, desc, lit_object_desc::part_count, td::capacity);
    // The tail's image: all but its last, unused word is copied in.
    const StagedTail image(rdram, ctx, 0, tl::size - 4);
    store(rdram, image.fields(), tl::owner, character);
    store(rdram, image.fields(), tl::id, load(rdram, character, cr::id));
    // Level 1 goes with a half width of 20, the same pair update_thrust sets for the middle level.
    store(rdram, image.fields(), tl::level, 1);
    store(rdram, image.fields(), tl::attachment, attachment);
    store(rdram, image.fields(), tl::half_width, 20.0f);
    store(rdram, image.fields(), tl::target_half_width, 20.0f);
    const vaddr object = U32(fn::lit_object_create(rdram, ctx, ptr(desc), tl::size, tp::size, 0u,
                                                   uint32_t{td::update_callback}, uint32_t{td::draw_callback}, 0u, 0u,
                                                   nullptr, tag, group));
    // Sounds and sprites start only after this check, because their cleanup depends on the tail of
    // an existing object.
    if (object == 0) return;
    const vaddr tail = load(rdram, object, lo::tail);
    // The image is copied in before make_sprites runs, since that function stores the sprite
    // addresses in the tail and a later copy could overwrite them.
    image.copy_into(rdram, ctx, tail);
    start_sounds(rdram, ctx, character, tail);
    make_sprites(rdram, ctx, tail, read_vec3(rdram, base), read_vec3(rdram, tip), tag, group);
}

// Moves the trail along with its owner. Returns 0 once the owner is gone and 1 otherwise, even
// when the attachment can't be found this time.
RECOMP_FUNC void attach_trail_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), tail = load(rdram, object, lo::tail);
    const vaddr owner = load(rdram, tail, tl::owner);
    if (owner_gone(rdram, tail)) {
        ctx->r2 = 0;
        return;
    }
    // With no ticks elapsed no point is added and the thrust isn't read, so the ring doesn't fill
    // with repeats. The width easing at the end still runs.
    if (S32(read_u32(rdram, frame_ticks)) > 0) {
        const vaddr position = object + lo::position;
        // The old position must be read now, because attach_trail_points writes the new one into
        // the same field.
        Vec3 previous = read_vec3(rdram, position);
        StackFrame frame(rdram, ctx, 24);
        const vaddr tip = frame.at(0), step = frame.at(12);
        const gpr found = fn::attach_trail_points(rdram, ctx, into(position), into(tip), ptr(owner),
                                                  ptr(load(rdram, tail, tl::attachment)));
        const uint16_t flags = load(rdram, object, lo::flags);
        // Without a position the sprites are hidden and the valid flag is cleared. The return also
        // skips the width easing and leaves the ring as it was.
        if (found == 0) {
            for_each_sprite(rdram, tail, [&](vaddr s) { set_sprite_flags(rdram, s, 0, td::sprite_drawn); });
            store(rdram, object, lo::flags, static_cast<uint16_t>(flags & ~td::points_valid));
            ctx->r2 = 1;
            return;
        }
        const Vec3 now = read_vec3(rdram, position);
        // After a gap the old position means nothing, so the new point gets a segment of length 0
        // instead of one that spans the gap.
        if (!(flags & td::points_valid)) previous = now;
        store(rdram, object, lo::flags, static_cast<uint16_t>(flags | td::points_valid));
        for_each_sprite(rdram, tail, [&](vaddr s) {
            // Only joint positions aim and show the sprites. With the fallback heights they stay
            // hidden while the ring still grows.
            if (found == 1) {
                write_vec3(rdram, s + sprite_base, now);
                copy_words(rdram, s + sprite_tip, tip, 3);
                set_sprite_flags(rdram, s, td::sprite_drawn, td::sprite_aimed);
            } else {
                set_sprite_flags(rdram, s, 0, td::sprite_drawn);
            }
        });
        const Ring ring = ring_of(rdram, object);
        if (ring.sound()) {
            write_vec3(rdram, step, sub3(now, previous));
            push_point(ring, now, fn::vec3_length(rdram, ctx, ptr(step)));
        }
        update_thrust(rdram, ctx, object, tail, owner);
    }
    const float width = load(rdram, tail, tl::half_width);
    // Covers a fixed share of the remaining difference per call. With an easing of 0.1, a width of
    // 20 and a target of 50 would give 23, then 25.7.
    store(rdram, tail, tl::half_width,
          width + (load(rdram, tail, tl::target_half_width) - width) * read_f32(rdram, td::width_easing));
    ctx->r2 = 1;
}

// Cuts the ring to the allowed length and tapers its widths. It walks from the newest point to
// older ones, adding up segments, where a point's segment is the distance to the point before it.
// Rings with fewer than two points are left alone.
RECOMP_FUNC void attach_trail_trim(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), tail = load(rdram, object, lo::tail);
    const float limit = length_limit(rdram, ctx, load(rdram, tail, tl::owner));
    ctx->r2 = 1;
    const Ring ring = ring_of(rdram, object);
    const int32_t live = ring.live();
    if (live < 2 || !ring.sound()) return;
    float total = 0.0f;
    uint32_t p = ring.newest();
    for (int32_t k = 0; k < live - 1; k++) {
        const uint32_t q = ring.before(p);
        const float segment = load(rdram, ring.at(p), tp::segment);
        total += segment;
        if (total > limit) {
            if (segment != 0.0f) {
                // The share of this segment that lies beyond the limit. With segments 30, 40 and
                // 50 and a limit of 100, the total reaches 120, so f is 20 / 50 = 0.4. The older
                // end moves 40% of the way to the newer one and the segment becomes 30.
                const float f = (total - limit) / segment;
                const Vec3 pp = read_vec3(rdram, ring.at(p)), qq = read_vec3(rdram, ring.at(q));
                const Vec3 towards = sub3(qq, pp);
                write_vec3(rdram, ring.at(q), {qq.x - towards.x * f, qq.y - towards.y * f, qq.z - towards.z * f});
                store(rdram, ring.at(p), tp::segment, segment * (1.0f - f));
            }
            store(rdram, object, lo::first_part, static_cast<int8_t>(q));
            // The points kept are the k + 1 visited so far plus q, the new oldest one.
            store(rdram, object, lo::live, static_cast<int8_t>(k + 2));
            // The total now matches the shortened trail, which the taper below relies on to reach
            // zero at the last point.
            total = limit;
            break;
        }
        p = q;
    }
    // The width falls in proportion to the distance from the newest point. A half width of 20 over
    // segments 30, 40 and 30 gives 20, 14, 6 and 0. When the total is 0, as with a limit of 0,
    // every width becomes 0 and the division is avoided.
    const float k = total != 0.0f ? load(rdram, tail, tl::half_width) / total : 0.0f;
    float remaining = total;
    uint32_t i = ring.newest();
    // The live count is read again because the cut above may have lowered it.
    for (int32_t n = ring.live(); n > 0; n--, i = ring.before(i)) {
        store(rdram, ring.at(i), tp::half_width, remaining * k);
        remaining -= load(rdram, ring.at(i), tp::segment);
    }
}

// Draws the ring as a textured strip for the view in r6. It takes the display list position in r5
// and returns the position after its own commands.
RECOMP_FUNC void attach_trail_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), start = U32(ctx->r5);
    const int16_t view = static_cast<int16_t>(ctx->r6);
    // Set before the checks, so each early return hands the list back unchanged.
    ctx->r2 = reg_of(start);
    const vaddr owner = load(rdram, load(rdram, object, lo::tail), tl::owner);
    const Ring ring = ring_of(rdram, object);
    // Two points are the least that give a direction. The strip is also skipped for an owner
    // without joints, or when all four low bits of its hidden-views byte are set.
    if (ring.live() < 2 || load(rdram, owner, cr::joints) == 0 || (read_u8(rdram, owner + owner_hidden_views) & 0xF) == 0xF ||
        !ring.sound()) {
        return;
    }
    StackFrame frame(rdram, ctx, 12);
    const vaddr scratch_word = frame.at(0), fresh = frame.at(4), sync = frame.at(8);
    // The scratch size follows the ring's capacity, not its live count, so it stays the same while
    // the trail grows and shrinks.
    const uint32_t half = ring.capacity * 48 + 240;
    fn::frame_scratch_get(rdram, ctx, into(object + lo::scratch_slots), static_cast<uint32_t>(view), half, into(scratch_word),
                          into(fresh));
    const vaddr scratch = read_u32(rdram, scratch_word);
    if (scratch == 0) {
        // The list goes back as it came: the scratch call's own result
        // is no display-list position.
        ctx->r2 = reg_of(start);
        return;
    }
    const Vec3 eye = read_vec3(rdram, U32(fn::camera_eye_position(rdram, ctx, static_cast<uint32_t>(view))));
    write_u8(rdram, sync, 1);

    vaddr dl = start;
    dl = U32(
        fn::rs_set_texture(rdram, ctx, into(dl), ptr(td::texture), 0u, 0u, 0u, 0u, 120u, 0u, nullptr, into(sync), 62u));
    dl = U32(fn::rs_set_env_color(rdram, ctx, into(dl), 255u, 255u, 255u, 255u, into(sync)));
    dl = U32(fn::rs_set_geometry_mode(rdram, ctx, into(dl), 0x00200005u, 0x001F0600u));
    dl = U32(fn::rs_set_combine(rdram, ctx, into(dl), 0x55u, into(sync)));
    dl = U32(fn::rs_set_othermode(rdram, ctx, into(dl), read_u32(rdram, td::sprite_tlut_mode) | 0x00082CA0u,
                                  read_u32(rdram, td::render_mode_b) | read_u32(rdram, td::render_mode_a), into(sync)));

    // The scratch half holds the groups the ring can have; the strip stops
    // at its end whatever the counters say.
    CameraFacingStrip strip(rdram, ctx, scratch, half, eye, dl, StripLayout::three_across);
    const uint32_t newest = ring.newest();
    Vec3 later = read_vec3(rdram, ring.at(newest));
    // The newest point has no later neighbour, so it borrows the direction from the point before
    // it. All directions run from older to newer, which keeps the strip's sides consistent.
    const Vec3 first_along = sub3(later, read_vec3(rdram, ring.at(ring.before(newest))));
    uint32_t i = newest;
    for (int32_t n = 0; n < ring.live(); n++, i = ring.before(i)) {
        const Vec3 p = read_vec3(rdram, ring.at(i));
        const Vec3 along = n == 0 ? first_along : sub3(later, p);
        // A refused point ends the strip, and what was added before it is still drawn.
        if (!strip.add({p, along, load(rdram, ring.at(i), tp::half_width), 0, 0})) break;
        later = p;
    }
    ctx->r2 = reg_of(strip.display_list());
}

// Reacts to messages about the owner. Three of them destroy the trail, but only when the data
// names this owner and id. An exchange moves the trail to the character that takes the owner's
// place.
RECOMP_FUNC void attach_trail_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), data = U32(ctx->r5), tail = load(rdram, object, lo::tail);
    const uint32_t message = U32(ctx->r6) & 0xFF;
    const vaddr owner = load(rdram, tail, tl::owner);
    if (message == om::removed || message == 3 || message == 46) {
        if (om::names_owner(rdram, data, owner, load(rdram, tail, tl::id))) {
            fn::object_destroy(rdram, ctx, into(object));
        }
    } else if (om::Owner taker; message == om::exchanged && om::exchanged_owner(rdram, data, owner, taker)) {
        store(rdram, tail, tl::owner, taker.record);
        store(rdram, tail, tl::id, taker.id);
        // The attachment belongs to a character and its kind depends on the character's type, so
        // it has to be looked up again for the new owner.
        store(rdram, tail, tl::attachment,
              U32(fn::char_find_attachment(rdram, ctx, ptr(taker.record), attachment_kind(rdram, taker.record), 0u)));
    }
}

// Stops the sounds registered under this tail and destroys the sprites. It finds them all through
// the tail, so it must run while the object still exists.
RECOMP_FUNC void attach_trail_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr tail = load(rdram, U32(ctx->r4), lo::tail);
    if (read_s8(rdram, td::player_count) < 5) {
        fn::sound_stop_positional_by_owner(rdram, ctx, fn::attach_trail_sound_update.address, tail,
                                           uint32_t{td::sound_a});
    }
    fn::sound_stop_positional_by_owner(rdram, ctx, fn::attach_trail_sound_update.address, tail, uint32_t{td::sound_b});
    // Stopped without repeating the condition that start_sounds used, so this call may be made
    // when sound c was never started.
    fn::sound_stop_positional_by_owner(rdram, ctx, fn::attach_trail_sound_update.address, tail, uint32_t{td::sound_c});
    for_each_sprite(rdram, tail, [&](vaddr s) { fn::object_destroy(rdram, ctx, into(s)); });
}

// The release comes first because it reads the tail, which belongs to the object being destroyed.
// attach_trail_destroy_free follows the same order.
RECOMP_FUNC void attach_trail_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    fn::attach_trail_release(rdram, ctx, ptr(object));
    fn::lit_object_destroy_retire(rdram, ctx, ptr(object));
}

RECOMP_FUNC void attach_trail_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    fn::attach_trail_release(rdram, ctx, ptr(object));
    fn::lit_object_destroy_free(rdram, ctx, ptr(object));
}

namespace {
// Lists the functions with their addresses. The helpers in the unnamed namespace are called
// directly and have no entry.
const GameFunction functions[] = {
    GAME_FUNC(char_attachment_lit_sound, 0x150D3360, 0),
    GAME_FUNC(attach_trail_update, 0x150D3A68, 0),
    GAME_FUNC(attach_trail_trim, 0x150D3FD4, 0),
    GAME_FUNC(attach_trail_draw, 0x150D4300, 0),
    GAME_FUNC(attach_trail_message, 0x150D49C0, 0),
    GAME_FUNC(attach_trail_points, 0x150D4AE0, 0),
    GAME_FUNC(attach_trail_destroy_retire, 0x150D4BD4, 0),
    GAME_FUNC(attach_trail_destroy_free, 0x150D4C00, 0),
    GAME_FUNC(attach_trail_release, 0x150D4C2C, 0),
};
} // namespace

extern const FunctionTable attachment_trail_functions = functions;

} // namespace game
