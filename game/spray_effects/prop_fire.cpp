/*
 * Runs a fire on a level entity, from the message that lights it to its release. A message naming
 * a link's id takes the entity from state 1 to 0 and has a flame sprite created, with optional
 * light and sound. Updates then scroll and flicker the flame and let out smoke, while the vertex
 * builder shapes it as an upright quad for a given view. Release sets the state back to 1, so the
 * entity can be lit again. The link also keeps who lit the fire, and burn hits look that up to
 * name the attacker.
 */
#include "game/audio/character_sounds.h"
#include "game/characters/character_record.h"
#include "game/spray_effects/prop_fire.h"

#include <cmath>

#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "game/scripting/level_entity.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/common/entities.h"
#include "game/characters/attacks.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"
#include "game/lights/light_controllers.h"
#include "game/scripting/bot_board.h"

namespace game {

namespace {

namespace pl = prop_fire_link;
namespace pf = prop_fire;
namespace pd = prop_fire_data;
namespace le = level_entity;

// The tick count is read as an integer and the frame time as a float. Flicker advances by the
// first, scroll and smoke by the second.
constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4;
constexpr vaddr character_records = 0x800CC2D0;
constexpr uint32_t hit_flags = 0x00060034;
// A list longer than the heap could hold objects is a corrupt chain.
constexpr uint32_t walk_limit = 0x10000;

// Flames and links both go through these two readers, since they share the listed object header.
uint8_t tag_of(uint8_t* rdram, vaddr o) { return read_u8(rdram, o + listed_object::tag.offset); }
uint8_t group_of(uint8_t* rdram, vaddr o) { return read_u8(rdram, o + listed_object::group.offset); }

// Fills t with one puff and creates it. The caller reuses the same buffer for several puffs, so it
// must hold a whole effect_template and is cleared on each call.
void make_smoke(uint8_t* rdram, recomp_context* ctx, vaddr flame, vaddr t) {
    const vaddr entity = load(rdram, flame, pf::entity);
    const uint32_t life = 25 + (draw_u32(rdram, ctx) & 15);
    const uint32_t alpha = 100 + draw_u32(rdram, ctx) % 101;
    const float size = 98.0f + draw_unit(rdram, ctx) * 205.0f;
    const uint32_t angle = draw_u32(rdram, ctx) & 0xFF;
    // The entity's half width bounds the distance, so puffs start within a circle around its
    // centre.
    const float reach = draw_unit(rdram, ctx) * static_cast<float>(load(rdram, entity, le::extent[0]));
    for (uint32_t i = 0; i < effect_template::size; i += 4) write_u32(rdram, t + i, 0);
    // The template's own x and z slots serve as scratch for the offset. They are read back here
    // and overwritten with the world position below, so the clearing must come before this call.
    fn::polar_to_xz(rdram, ctx, angle, reach, into(t + 0x30), into(t + 0x38));
    const float px = read_f32(rdram, t + 0x30), pz = read_f32(rdram, t + 0x38);
    const uint32_t yaw = draw_u32(rdram, ctx) & 0xFF;
    // The subtraction wraps in unsigned arithmetic and stands for a signed angle from -64 to -30.
    // A remainder of 10 gives -54, passed as 0xFFFFFFCA.
    const uint32_t pitch = (draw_u32(rdram, ctx) % 35) - 64;
    const float speed = 10.0f + draw_unit(rdram, ctx) * 10.0f;
    fn::dir_from_angles(rdram, ctx, yaw, pitch, speed, into(t + 0x48));
    const float rise = read_f32(rdram, pd::rise_base) + draw_unit(rdram, ctx) * read_f32(rdram, pd::rise_range);
    write_u32(rdram, t + 0x00, 0x00200005);
    write_u32(rdram, t + 0x04, 0x001F0600);
    write_u16(rdram, t + 0x08, 0x2203);
    write_u16(rdram, t + 0x0A, static_cast<uint16_t>(life));
    // Stops at 0x1A because 0x1B holds the random alpha of 100 to 200.
    for (uint32_t i = 0x14; i <= 0x1A; i++) write_u8(rdram, t + i, 255);
    write_u8(rdram, t + 0x1B, static_cast<uint8_t>(alpha));
    write_u8(rdram, t + 0x1D, 40);
    write_u16(rdram, t + 0x1E, 12);
    write_u16(rdram, t + 0x20, 21);
    write_u16(rdram, t + 0x22, 1);
    write_f32(rdram, t + 0x24, 1.0f);
    write_f32(rdram, t + 0x28, size);
    write_f32(rdram, t + 0x2C, size);
    write_vec3(rdram, t + 0x30,
               {static_cast<float>(load(rdram, entity, le::pos[0])) + px, static_cast<float>(load(rdram, entity, le::pos[1])),
                static_cast<float>(load(rdram, entity, le::pos[2])) + pz});
    write_f32(rdram, t + 0x54, rise);
    write_u32(rdram, t + 0x58, 0xC207);
    const uint8_t modes[] = {6, 8, 0xFF, 0xFF, 0xFF, 0};
    for (uint32_t i = 0; i < 6; i++) write_u8(rdram, t + 0x60 + i, modes[i]);
    fn::effect_from_template(rdram, ctx, ptr(t), 1u, nullptr, 0u, uint32_t{tag_of(rdram, flame)},
                             uint32_t{group_of(rdram, flame)});
}

} // namespace

// Lights the link's entity if the message lists the link's id. The data block holds three words:
// the id count, the address of the id bytes and the igniter.
RECOMP_FUNC void prop_fire_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr link = U32(ctx->r4), data = U32(ctx->r5);
    if ((U32(ctx->r6) & 0xFF) != pl::ignite_message || !in_ram(data, 12)) return;
    const int32_t count = read_s32(rdram, data);
    const vaddr ids = read_u32(rdram, data + 4);
    // The count is tested for being positive before the cast, since a negative one would become a
    // huge unsigned length.
    if (count <= 0 || !in_ram(ids, static_cast<uint32_t>(count))) return;
    const uint8_t id = load(rdram, link, pl::id);
    bool named = false;
    // Stops at the first match: with ids 3, 7, 7 and a link id of 7 it ends after the second byte.
    for (int32_t i = 0; i < count && !named; i++) named = read_u8(rdram, ids + static_cast<uint32_t>(i)) == id;
    const vaddr entity = load(rdram, link, pl::entity);
    // State 1 means ready. Any other value drops the message, so a prop that is already burning
    // does not get a second flame.
    if (!named || !in_ram(entity, le::size) || load(rdram, entity, le::state) != 1) return;
    const uint8_t options = load(rdram, link, pl::options);
    // Must be cleared before ignite runs. Ignite puts the state back to 1 when no flame can be
    // made, and clearing it afterwards would wipe that out and leave the prop unlightable.
    store(rdram, entity, le::state, uint8_t{0});
    fn::prop_fire_ignite(rdram, ctx, into(entity), load(rdram, link, pl::region),
                         static_cast<uint32_t>(options & pl::light_and_sound), static_cast<uint32_t>(options & pl::sphere),
                         tag_of(rdram, link), group_of(rdram, link));
    // Kept on the link rather than the flame, because prop_fire_burn_hit starts from the entity
    // and finds the link.
    store(rdram, link, pl::igniter, read_u32(rdram, data + 8));
}

// Prepares the flame's private tail and its sprite template, creates the sprite, then copies the
// tail into it. Light and sound follow only if the caller asked for them.
RECOMP_FUNC void prop_fire_ignite(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4), visibility = U32(ctx->r5);
    const bool light = (U32(ctx->r6) & 0xFF) != 0, sphere = (U32(ctx->r7) & 0xFF) != 0;
    const uint32_t tag = arg_word(rdram, ctx, 4) & 0xFF, group = arg_word(rdram, ctx, 5);
    StackFrame frame(rdram, ctx, 0x100);
    // The spacing limits the blocks: 0x60 bytes for the template, 0x20 for the tail and 8 for the
    // controller, with three position words after it.
    const vaddr t = frame.at(0x40), tail = frame.at(0xA0), controller = frame.at(0xC0), where = frame.at(0xC8);
    const int16_t x = load(rdram, entity, le::pos[0]), y = load(rdram, entity, le::pos[1]), z = load(rdram, entity, le::pos[2]);
    const int16_t half_width = load(rdram, entity, le::extent[0]), height = load(rdram, entity, le::extent[1]);

    // Tail words not written below start as zero.
    for (uint32_t i = 0; i < pf::tail_size; i += 4) write_u32(rdram, tail + i, 0);
    write_u32(rdram, tail + 0x00, entity);
    // A unit draw of 0.5 gives -340. The random values in this tail keep fires lit together from
    // moving in step.
    write_f32(rdram, tail + 0x08, -380.0f + draw_unit(rdram, ctx) * 80.0f);
    const float span_base = read_f32(rdram, pd::span_base);
    write_f32(rdram, tail + 0x0C, span_base + draw_unit(rdram, ctx) * read_f32(rdram, pd::span_range));
    write_u8(rdram, tail + 0x14, static_cast<uint8_t>(draw_u32(rdram, ctx)));
    // The two low bits added to 4 give a value from 4 to 7.
    write_u8(rdram, tail + 0x15, static_cast<uint8_t>(4 + (draw_u32(rdram, ctx) & 3)));
    write_u8(rdram, tail + 0x16, 255);
    write_u8(rdram, tail + 0x17, sphere ? 1 : 0);

    for (uint32_t i = 0; i < pf::template_size; i += 4) write_u32(rdram, t + i, 0);
    write_u8(rdram, t + 0x00, 107);
    write_u8(rdram, t + 0x01, pf::destroy_kind);
    write_u16(rdram, t + 0x02, 0x4C03);
    write_u16(rdram, t + 0x04, static_cast<uint16_t>(pf::lifetime));
    for (uint32_t i = 0x10; i < 0x14; i++) write_u8(rdram, t + i, 255);
    write_f32(rdram, t + 0x14, half_width);
    write_f32(rdram, t + 0x18, height);
    write_vec3(rdram, t + 0x1C, {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
    write_vec3(rdram, t + 0x34, {1.0f, 1.0f, 1.0f});
    write_u32(rdram, t + 0x40, 0x01EC0009);
    write_u8(rdram, t + 0x44, 255);
    write_u8(rdram, t + 0x45, 255);
    // For fires lit by a message this is the link's region.
    write_u32(rdram, t + 0x48, visibility);
    write_u8(rdram, t + 0x4C, 255);
    // The update, vertex and destroy routines are named by numbers here, not by addresses. The
    // constructor is told the tail's size but not its contents.
    const vaddr flame = U32(fn::sprite_effect_create(rdram, ctx, ptr(t), ptr(pd::corner_colours), 0u,
                                                     uint32_t{pf::update_handler}, 0u, uint32_t{pf::vertex_builder}, 0u,
                                                     0u, 0u, pf::tail_size, tag, group));
    // No flame, no sound: nothing would ever stop it (its owner is the
    // flame's release). Nor would anything make the prop ready again: it
    // stays ready, so a later message can light it.
    if (flame == 0) {
        store(rdram, entity, le::state, uint8_t{1});
        return;
    }
    // Release finds the entity through this tail, so it must be in place before the flame can be
    // updated or destroyed.
    for (uint32_t i = 0; i < pf::tail_size; i += 4) write_u32(rdram, flame + pf::tail + i, read_u32(rdram, tail + i));
    if (!light) return;
    write_u32(rdram, controller, 0);
    write_u32(rdram, controller + 4, 0);
    write_u8(rdram, controller, 2);
    write_u8(rdram, controller + 1, 2);
    write_u16(rdram, controller + 2, 300);
    write_u8(rdram, controller + 4, 6);
    write_u32(rdram, where, static_cast<uint32_t>(int32_t{x}));
    // Puts the light halfway up the flame, in whole units: y 100 and height 75 give 137.
    write_u32(rdram, where + 4, static_cast<uint32_t>(int32_t{y} + int32_t{height} / 2));
    write_u32(rdram, where + 8, static_cast<uint32_t>(int32_t{z}));
    // The flame keeps the light's address so that release can destroy it. A zero result is stored
    // as it is, and release skips it.
    store(rdram, flame, pf::light,
          U32(fn::light_at_position_ex(rdram, ctx, ptr(controller), ptr(where), 255u, 121u, 0u, 255u, 0u, 0u, 14u, tag, group)));
    // The hold constant and the entity together identify the sound's owner. Release stops the
    // sound with the same pair, so the two calls must agree. Coordinates go in as 16-bit patterns,
    // -5 as 0xFFFB.
    fn::sound_play_at_position(rdram, ctx, uint32_t{pd::sound}, static_cast<uint32_t>(x) & 0xFFFF,
                               static_cast<uint32_t>(y) & 0xFFFF, static_cast<uint32_t>(z) & 0xFFFF, 16384u, 1000u,
                               750u, fn::sound_owner_hold.address, entity, 0u, 8u, draw_u32(rdram, ctx) & 0x300);
}

// Advances the flame by one frame and returns 1 on both exits. The danger sphere, scroll and
// flicker run even when the flame is out of sight; only the smoke depends on visibility.
RECOMP_FUNC void prop_fire_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr flame = U32(ctx->r4);
    const Vec3 p = read_vec3(rdram, flame + pf::position.offset);
    if (load(rdram, flame, pf::sphere) != 0) {
        ctx->f12.fl = p.x;
        ctx->f14.fl = p.y;
        fn::danger_sphere_add(rdram, ctx, p.x, p.y, p.z, 500.0f);
    }
    // With scroll 10, speed -340 and a frame time of 0.05 the sum is -7, which the wrap brings
    // back into the 0 to 2048 range. The wrapped value comes back in f0 and has to be stored
    // before another call can replace it.
    const float scroll = load(rdram, flame, pf::scroll) + load(rdram, flame, pf::scroll_speed) * read_f32(rdram, frame_time);
    ctx->f12.fl = scroll;
    ctx->f14.fl = 2048.0f;
    fn::wrap_float_range(rdram, ctx, scroll, 2048.0f, 0.0f);
    store(rdram, flame, pf::scroll, ctx->f0.fl);
    // The cast to a byte is the wrap, as a full turn is 256 steps: 250 plus 5 times 2 ticks gives
    // 4.
    const uint8_t angle = static_cast<uint8_t>(load(rdram, flame, pf::flicker) +
                                               load(rdram, flame, pf::flicker_speed) * read_s32(rdram, frame_ticks));
    store(rdram, flame, pf::flicker, angle);
    // The byte-angle wave routine (0x151423D8) a quarter turn back.
    const float wave = cosine_of_byte_angle(rdram, ctx, (angle - 64u) & 0xFF);
    // A wave of -1 gives 129 and +1 gives 255, so the alpha fits its byte and the bottom edge
    // never fades out.
    store(rdram, flame, pf::bottom_alpha, static_cast<uint8_t>(truncation_to_unsigned(wave * 63.0f + 192.0f)));
    ctx->r2 = 1;
    // Leaving here also stops the budget from growing, so a flame that comes back into view does
    // not let out a burst of saved-up smoke.
    if (U32(fn::object_hidden_in_all_views(rdram, ctx, ptr(load(rdram, flame, pf::visibility)))) != 0) {
        // Game calls return through r2, so the value set before the visibility test has to be
        // written again.
        ctx->r2 = 1;
        return;
    }
    const float rate = read_f32(rdram, pd::smoke_rate_base) + draw_unit(rdram, ctx) * read_f32(rdram, pd::smoke_rate_range);
    // The budget carries fractions of a puff between frames. From 0.6, a rate of 30 over 0.05
    // makes 2.1, which pays for two puffs and leaves 0.1.
    float budget = load(rdram, flame, pf::smoke_budget) + rate * read_f32(rdram, frame_time);
    store(rdram, flame, pf::smoke_budget, budget);
    // The callee copies a whole template: the frame holds all of it.
    StackFrame frame(rdram, ctx, 0x10 + effect_template::size);
    // The limit caps the puffs made in one call; whatever budget is left stays on the flame for
    // the next.
    for (uint32_t n = 0; budget > 1.0f && n < pd::puff_limit; n++) {
        make_smoke(rdram, ctx, flame, frame.at(0x10));
        budget = load(rdram, flame, pf::smoke_budget) - 1.0f;
        store(rdram, flame, pf::smoke_budget, budget);
    }
    ctx->r2 = 1;
}

// Builds the flame's four vertices for one view in per-frame scratch memory and returns their
// address, or 0 if no memory was given.
RECOMP_FUNC void prop_fire_vertices(uint8_t* rdram, recomp_context* ctx) {
    const vaddr flame = U32(ctx->r4);
    const int32_t view = static_cast<int16_t>(ctx->r5);
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr out = frame.at(0x14), fresh = frame.at(0x18);
    // Both results are cleared first, so a callee that writes nothing reads as no buffer.
    write_u32(rdram, out, 0);
    write_u8(rdram, fresh, 0);
    const vaddr slots = flame + pf::scratch_slots.offset;
    // 64 bytes are four vertices of 16 bytes.
    fn::frame_scratch_get(rdram, ctx, into(slots), static_cast<uint32_t>(view), 64u, into(out), into(fresh));
    const vaddr buffer = read_u32(rdram, out);
    ctx->r2 = 0;
    if (buffer == 0) return;
    // The view also indexes the slot array, so its range is checked before the block address is
    // read.
    if (read_u8(rdram, fresh) != 0 && view >= 0 && view < 4) {
        // Both halves get the template: every vertex's colour bytes.
        const vaddr block = read_u32(rdram, slots + 4 * static_cast<uint32_t>(view));
        for (uint32_t half = 0; half < 128; half += 64) {
            for (uint32_t i = 0; i < 64; i += 4) {
                write_u32(rdram, block + half + i, read_u32(rdram, flame + pf::vertex_template.offset + i));
            }
        }
    }
    const float scroll = load(rdram, flame, pf::scroll);
    const int32_t s0 = trunc_w_s(scroll), s1 = trunc_w_s(scroll + load(rdram, flame, pf::span));
    const uint32_t v = static_cast<uint32_t>(view) & 3;
    const float hw = load(rdram, flame, pf::half_width), h = load(rdram, flame, pf::height);
    // The half width turned to the view's yaw. With sine 0, cosine 1 and a half width of 50, the
    // corners lie at x plus and minus 50 with equal z. Height is not turned, so the quad stays
    // upright.
    const float a = read_f32(rdram, pd::yaw_sines + 4 * v) * hw, b = read_f32(rdram, pd::yaw_cosines + 4 * v) * hw;
    const Vec3 p = read_vec3(rdram, flame + pf::position.offset);
    const uint8_t bottom = load(rdram, flame, pf::bottom_alpha);
    // Corners go round the edge, two at the bottom and then two at the top. The scrolling s
    // coordinate changes with height and t across the width, and zero alpha at the top makes the
    // flame fade out upwards.
    const struct {
        float x, y, z;
        int32_t s, t;
        uint8_t alpha;
    } corners[4] = {{p.x + b, p.y, p.z - a, s0, 1984, bottom},
                    {p.x - b, p.y, p.z + a, s0, 0, bottom},
                    {p.x - b, p.y + h, p.z + a, s1, 0, 0},
                    {p.x + b, p.y + h, p.z - a, s1, 1984, 0}};
    for (uint32_t i = 0; i < 4; i++) {
        const vaddr at = buffer + 16 * i;
        // Truncates towards zero, then keeps the low 16 bits: -7.9 becomes -7, stored as 0xFFF9.
        write_u16(rdram, at, static_cast<uint16_t>(trunc_w_s(corners[i].x)));
        write_u16(rdram, at + 2, static_cast<uint16_t>(trunc_w_s(corners[i].y)));
        write_u16(rdram, at + 4, static_cast<uint16_t>(trunc_w_s(corners[i].z)));
        write_u16(rdram, at + 6, 0);
        write_u16(rdram, at + 8, static_cast<uint16_t>(corners[i].s));
        write_u16(rdram, at + 10, static_cast<uint16_t>(corners[i].t));
        // Bytes 12 to 14, the colour, are not written here. They come from the template copied
        // into a fresh block, so that copy cannot be dropped.
        write_u8(rdram, at + 15, corners[i].alpha);
    }
    ctx->r2 = reg_of(buffer);
}

// Undoes what ignite set up, and is shared by both destroy routines. The entity becomes ready
// again, provided its address lies in RAM.
RECOMP_FUNC void prop_fire_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr flame = U32(ctx->r4);
    const vaddr entity = load(rdram, flame, pf::entity);
    if (in_ram(entity, le::size)) store(rdram, entity, le::state, uint8_t{1});
    fn::sound_stop_positional_by_owner(rdram, ctx, fn::sound_owner_hold.address, entity, 0u);
    const vaddr light = load(rdram, flame, pf::light);
    if (light != 0) fn::object_destroy(rdram, ctx, into(light));
}

RECOMP_FUNC void prop_fire_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr flame = U32(ctx->r4);
    // Release reads the entity and light from the flame, so it must run before the sprite itself
    // is retired.
    fn::prop_fire_release(rdram, ctx, ptr(flame));
    fn::sprite_effect_destroy_retire(rdram, ctx, into(flame));
}

RECOMP_FUNC void prop_fire_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr flame = U32(ctx->r4);
    // The same order matters here, as the flame's fields are needed before its memory is freed.
    fn::prop_fire_release(rdram, ctx, ptr(flame));
    fn::sprite_effect_destroy_free(rdram, ctx, into(flame));
}

// Reports a burn on the character and credits whoever lit the fire. The igniter is the address of
// a character record, so its distance from the table start divided by the record size is the
// character's index: two records in gives 2. Without a link or an igniter the attacker is -1.
RECOMP_FUNC void prop_fire_burn_hit(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4), entity = U32(ctx->r5);
    const vaddr link = U32(fn::prop_fire_link_find(rdram, ctx, ptr(entity)));
    const vaddr igniter = link != 0 ? load(rdram, link, pl::igniter) : 0;
    const int32_t attacker =
        igniter != 0 ? static_cast<int32_t>(igniter - character_records) / static_cast<int32_t>(character_record::size) : -1;
    fn::char_hit_from_object(rdram, ctx, into(character), hit_flags,
                             static_cast<uint32_t>(int32_t{read_s16(rdram, character + 0x7A)}),
                             static_cast<uint32_t>(attacker));
}

// Searches the object lists of two classes in two groups and returns the first link that points at
// the entity. The result is set to 0 up front, so a search that finds nothing returns that.
RECOMP_FUNC void prop_fire_link_find(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    ctx->r2 = 0;
    for (uint32_t c = 0; c < 2; c++) {
        const uint32_t cls = read_u32(rdram, pd::link_classes + 4 * c);
        for (uint32_t group = 0; group < 2; group++) {
            if (!object_list_valid(group, cls, "prop fire link search")) continue;
            vaddr o = read_u32(rdram, object_list_head(group, cls));
            // The walk ends at a null link, at an address outside RAM or at the step limit, so a
            // chain that loops back on itself still ends.
            for (uint32_t n = 0; o != 0 && in_ram(o, 0x2C) && n < walk_limit; n++, o = load(rdram, o, listed_object::next)) {
                // The kind byte is tested first, because the entity field has its meaning only in
                // objects of that kind.
                if (read_u8(rdram, o + 0x13) == pl::kind && load(rdram, o, pl::entity) == entity) {
                    ctx->r2 = reg_of(o);
                    return;
                }
            }
        }
    }
}

namespace {
// The last number is the routine's length in bytes: 0x151A5F70 plus 248 is 0x151A6068, where the
// next one starts.
const GameFunction functions[] = {
    GAME_FUNC(prop_fire_message, 0x151A5F70, 248),
    GAME_FUNC(prop_fire_ignite, 0x151A6068, 744),
    GAME_FUNC(prop_fire_vertices, 0x151A6350, 688),
    GAME_FUNC(prop_fire_update, 0x151A6600, 1208),
    GAME_FUNC(prop_fire_release, 0x151A6AB8, 88),
    GAME_FUNC(prop_fire_destroy_retire, 0x151A6B10, 44),
    GAME_FUNC(prop_fire_destroy_free, 0x151A6B3C, 44),
    GAME_FUNC(prop_fire_burn_hit, 0x151A6B68, 112),
    GAME_FUNC(prop_fire_link_find, 0x151A6BD8, 184),
};
} // namespace

extern const FunctionTable prop_fire_functions = functions;

} // namespace game
