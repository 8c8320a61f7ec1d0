// The aim beam's making and its end: the colour by character type, the beam
// sprite with its block, the five parts each made from its own template,
// the message that switches a character's beams off, and the teardown the
// beam runs over its live parts. A part that ends first clears the beam's
// pointer to it, so the beam never touches a part that is gone.
#include "game/behaviours/block4/aim_beams.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/tables.h"
#include "game/audio/sound_channels.h"
#include "game/effects/halos.h"
#include "game/lights/light_controllers.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace ab = aim_beam;
namespace se = sprite_effect;
namespace et = effect_template;

// Start of the character record array; the builder subtracts it from a character's address to get
// that character's index.
constexpr vaddr character_records = 0x800CC2D0;
constexpr vaddr default_colors = 0x800A4AA0;
constexpr uint8_t remove_message = 26;

// Both are packed as 0xRRGGBB. Green splits into 50, 255, 0 and red into 255, 0, 0, so the blue
// byte is zero in either case.
constexpr uint32_t green = 0x32FF00, red = 0xFF0000;

// Writes whole words, so a byte count that is not a multiple of 4 is rounded up: 10 would clear 12
// bytes. Callers must leave room for that.
void zero(uint8_t* rdram, vaddr at, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i += 4) write_u32(rdram, at + i, 0);
}
// Goes byte by byte from the low end, so neither address needs alignment, but a destination that
// overlaps the source from above would read bytes already overwritten.
void copy(uint8_t* rdram, vaddr to, vaddr from, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i++) write_u8(rdram, to + i, read_u8(rdram, from + i));
}

// Returns a packed 0xRRGGBB value. The type byte at +0x04 decides first, so the listed types never
// reach the player lookup. The character must not be null, as its record is read at once.
uint32_t colour_of(uint8_t* rdram, vaddr c) {
    switch (read_u8(rdram, c + 0x04)) {
    case 88: case 91: case 128: return green;
    case 90: case 95: case 116: case 117: case 122: return red;
    default: break;
    }
    // Other types go by the player's weapon state; a character without a
    // PlayerState gets green rather than a read through address 0.
    const vaddr player = read_u32(rdram, c + 0x31C);
    // The null test has to come first, because && then skips the read at +0x78. Red needs both a
    // player and the value 59 there.
    return player != 0 && read_u8(rdram, player + 0x78) == 59 ? red : green;
}

// The lifetime and colour shared by the beam and its parts, so they agree with one another.
// `timed` is 0 or 1 and is ORed into bit 0 of flag words.
struct Looks {
    int16_t life;
    uint32_t timed;
    uint8_t r, g, b;
};

// Fills one sprite template in guest memory. `half` goes into two neighbouring floats, giving
// equal extents. Callers leave bit 0 out of `flags`, since it comes from the lifetime settings.
void write_sprite_template(uint8_t* rdram, vaddr t, uint8_t texture, uint8_t kind, uint8_t combine, uint8_t render,
                     const Looks& k, float half, uint32_t flags) {
    // The same scratch memory serves several templates in turn. Without this clear, fields not
    // written below would keep values from the previous part.
    zero(rdram, t, sprite_template::size);
    write_u8(rdram, t + 0x00, texture);
    write_u8(rdram, t + 0x01, kind);
    write_u8(rdram, t + 0x02, combine);
    write_u8(rdram, t + 0x03, render);
    write_u16(rdram, t + 0x04, static_cast<uint16_t>(k.life));
    write_u8(rdram, t + 0x10, k.r);
    write_u8(rdram, t + 0x11, k.g);
    write_u8(rdram, t + 0x12, k.b);
    write_u8(rdram, t + 0x13, 255);
    write_f32(rdram, t + 0x14, half);
    write_f32(rdram, t + 0x18, half);
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, t + 0x34 + 4 * i, 1.0f);
    // Bit 0 tells a timed effect from an untimed one: 0x004C0000 is stored as 0x004C0001 for a
    // timed beam and unchanged otherwise.
    write_u32(rdram, t + 0x40, k.timed | flags);
    write_u8(rdram, t + 0x44, 255);
    write_u8(rdram, t + 0x45, 255);
    write_u8(rdram, t + 0x47, 6);
}

// The flare's and the target's template; the two mirror draws come last.
void glow_template(uint8_t* rdram, recomp_context* ctx, vaddr t, const Looks& k, uint8_t combine, uint8_t sprite,
                   float size, int8_t update, int8_t check, uint8_t handler) {
    // This memory may still hold a sprite template with a different layout, so it is cleared over
    // the full effect template size before any field is set.
    zero(rdram, t, et::size);
    store(rdram, t, et::geometry_set, 0x00200005u);
    store(rdram, t, et::combiner, combine);
    store(rdram, t, et::render_mode, 3);
    store(rdram, t, et::timer, k.life);
    // One word sets all four bytes of the first colour to 255; the beam's own colour goes only
    // into the second one, byte by byte.
    write_u32(rdram, t + et::colour_a.offset, 0xFFFFFFFF);
    write_u8(rdram, t + et::colour_b.offset, k.r);
    write_u8(rdram, t + et::colour_b.offset + 1, k.g);
    write_u8(rdram, t + et::colour_b.offset + 2, k.b);
    store(rdram, t, et::colour_b_alpha, 255);
    store(rdram, t, et::intensity, 255);
    store(rdram, t, et::animation, sprite);
    store(rdram, t, et::fade_start, 1);
    store(rdram, t, et::fade_rate, 255);
    store(rdram, t, et::resize_start, 1);
    store(rdram, t, et::resize_factor, 1.0f);
    store(rdram, t, et::width, size);
    store(rdram, t, et::height, size);
    uint32_t flags = k.timed | 0xC000;
    // Each axis is mirrored on the low bit of its own draw. Both draws happen whatever the first
    // one gives, so the number taken from the random sequence is fixed; swapping the lines would
    // change which axis gets which draw.
    if (draw_u32(rdram, ctx) & 1) flags |= effect_flags::mirror_x;
    if (draw_u32(rdram, ctx) & 1) flags |= effect_flags::mirror_y;
    store(rdram, t, et::flags, flags);
    store(rdram, t, et::colour_mode_a, 6);
    store(rdram, t, et::colour_mode_b, 6);
    store(rdram, t, et::update_callback, update);
    store(rdram, t, et::expire_callback, -1);
    store(rdram, t, et::draw_callback, check);
    store(rdram, t, et::sub_kind, handler);
}

// A part's end: the beam found through the part's back pointer loses its
// pointer to the part, then the family's own handler runs.
void unhook(uint8_t* rdram, recomp_context* ctx, vaddr part, uint32_t back, RecordField<uint32_t> field, vaddr generic) {
    // `back` is an offset from the part itself, while `field` lies in the beam's tail. A zero back
    // pointer means there is no beam to update. The read must come before the generic handler gets
    // the part, which may give up its memory.
    if (const vaddr beam = read_u32(rdram, part + back)) store(rdram, beam + ab::tail, field, 0u);
    call_address(rdram, ctx, generic, part);
}

// Both teardown functions walk this list in order. A new kind of part needs an entry here, or it
// would outlive the beam.
constexpr RecordField<uint32_t> parts[] = {ab::spot, ab::light, ab::flare, ab::ray, ab::target};

} // namespace

// Works out colour, end points and joint from the character and a kind number, then hands over to
// the builder. Kind and aim use only their low byte, so a kind of 0x102 counts as 2. The result is
// the beam's address, or 0.
RECOMP_FUNC void func_151026BC(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t lifetime = U32(ctx->r5), kind = U32(ctx->r6) & 0xFF, aim = U32(ctx->r7) & 0xFF;
    const uint32_t tag = arg_word(rdram, ctx, 4), group = arg_word(rdram, ctx, 5);
    // Set before the checks so that both early returns report that no beam was made.
    ctx->r2 = 0;
    if (c == 0) return;
    // The three per-kind tables hold kinds 0..6 only.
    if (kind >= ab::kind_count) return;
    const uint32_t rgb = colour_of(rdram, c);
    // Start and far points are 12-byte vectors, so kind 2 reads at offset 24 in each table, while
    // joints take one byte per kind. Blue is passed as a constant 0, which loses nothing because
    // both possible colours have no blue; a new colour with blue would need this argument changed.
    ctx->r2 = reg_of(fn::aim_beam_build(rdram, ctx, ptr(c), ptr(ab::start_points + 12 * kind), ptr(ab::far_points + 12 * kind),
                                        uint32_t{read_u8(rdram, ab::joints + kind)}, lifetime, rgb >> 16,
                                        (rgb >> 8) & 0xFF, 0u, 20.0f, 20.0f, 4.0f,
                                        read_f32(rdram, ab::swing_speed_data), aim, tag, group));
}

// Prepares the beam's state on the stack, creates the beam sprite, copies the state into its tail,
// then makes the five parts and links each both ways. Only a failed beam sprite stops the build; a
// failed part leaves a zero pointer and the rest go on.
RECOMP_FUNC void aim_beam_build(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[15];
    for (uint32_t i = 0; i < 15; i++) a[i] = arg_word(rdram, ctx, i);
    const vaddr c = a[0];
    const uint32_t tag = a[13] & 0xFF, group = a[14];
    // The lifetime is cut to 16 signed bits, so 0xFFFF and 0xFFFFFFFF both arrive as -1.
    Looks k{static_cast<int16_t>(a[4]), 1, static_cast<uint8_t>(a[5]), static_cast<uint8_t>(a[6]), static_cast<uint8_t>(a[7])};
    // A lifetime of -1 asks for an untimed beam: the stored life becomes 300 and the timed bit is
    // cleared for the beam and its parts. Any other value keeps the bit set.
    if (k.life == -1) k.life = 300, k.timed = 0;
    // One frame holds five scratch areas in a row: the beam state, a 104-byte block, a template,
    // an 8-byte light description and a 24-byte part tail. The template area is sized for an
    // effect template but also holds sprite templates, so those must not grow beyond it.
    StackFrame frame(rdram, ctx, ab::size + 104 + et::size + 8 + 24);
    const vaddr b = frame.at(0), block = frame.at(ab::size), t = frame.at(ab::size + 104), light = frame.at(ab::size + 104 + et::size);
    const vaddr part = light + 8;
    // Clears the part pointers too, so a part that is never made reads as zero and is passed over
    // at teardown.
    zero(rdram, b, ab::size);
    store(rdram, b, ab::character, c);
    store(rdram, b, ab::id, read_u8(rdram, c + 0x3B));
    copy(rdram, b + ab::start_local, a[1], 12);
    copy(rdram, b + ab::far_local, a[2], 12);
    store(rdram, b, ab::joint, static_cast<uint8_t>(a[3]));
    // Turns the address into an index: a character three records past the start gets 3. The
    // address must lie inside the record array for this to mean anything.
    store(rdram, b, ab::slot, static_cast<uint8_t>((c - character_records) / character_record::size));
    const vaddr camera = read_u32(rdram, c + 0x318);
    // 255 stands for a character without a camera, as no byte can be read through a null pointer.
    store(rdram, b, ab::own_camera, camera != 0 ? read_u8(rdram, camera + 0x23D) : uint8_t{255});
    store(rdram, b, ab::flags, (a[12] & 0xFF) != 0 ? ab::aim_mode : uint8_t{0});
    // Floats arrive as raw words, so their bits are reinterpreted and not converted: 20.0 comes in
    // as 0x41A00000.
    store(rdram, b, ab::half_width_aim, bits_float(a[8]));
    store(rdram, b, ab::half_width_easing, read_f32(rdram, ab::width_easing));
    store(rdram, b, ab::texture_rate, bits_float(a[9]));
    store(rdram, b, ab::texture_swing, bits_float(a[10]));
    store(rdram, b, ab::swing_speed, bits_float(a[11]));
    store(rdram, b, ab::texture_offset, -32768.0f);
    store(rdram, b, ab::scroll_range, 250.0f);
    store(rdram, b, ab::scroll_period, 25.0f);
    store(rdram, b, ab::scroll_easing, read_f32(rdram, ab::scroll_easing_data));
    store(rdram, b, ab::alpha, 255.0f);
    // Base and range add up to 255, the same as the starting alpha, so raising one without
    // lowering the other takes the sum past a byte.
    store(rdram, b, ab::alpha_base, 128.0f);
    store(rdram, b, ab::alpha_range, 127.0f);
    store(rdram, b, ab::alpha_period, 20.0f);
    store(rdram, b, ab::alpha_easing, read_f32(rdram, ab::alpha_easing_data));
    // Only a character with a camera gets the sound. A handle of 0 means none is playing, and both
    // the failure path below and the beam's destroy function test for that before stopping it.
    const uint16_t sound =
        camera != 0 ? static_cast<uint16_t>(fn::sound_play(rdram, ctx, ab::sound_id, 2000u, 64u, 0u, 0u)) : 0;
    store(rdram, b, ab::sound, sound);

    write_sprite_template(rdram, t, 89, 1, 0x31, 3, k, 100.0f, 0x806C0000);
    // The sprite is created with a tail of `ab::size` bytes, exactly what is copied into it next.
    const vaddr beam = U32(fn::sprite_effect_create_c(rdram, ctx, ptr(t), ptr(default_colors), ab::update_a, ab::update_b, 0u,
                                                      ab::beam_vertices, 0u, ab::size, tag, group));
    if (beam == 0) {
        // A beam that is not there must not leave its hum playing.
        if (sound != 0) fn::sound_stop(rdram, ctx, uint32_t{sound});
        ctx->r2 = 0;
        return;
    }
    const vaddr bt = beam + ab::tail;
    // From here on the live state is in the sprite's tail and the stack copy is out of date, so
    // part pointers must be stored through `bt`.
    fn::memcpy(rdram, ctx, into(bt), ptr(b), ab::size);
    // A part's tail: the beam sprite at `beam_at` among `size` cleared bytes, copied in.
    const auto copy_part_tail = [&](vaddr to, uint32_t size, uint32_t beam_at) {
        // The scratch tail is 24 bytes, so `size` and the end of the pointer at `beam_at` must
        // stay within that.
        zero(rdram, part, 24);
        write_u32(rdram, part + beam_at, beam);
        fn::memcpy(rdram, ctx, into(to), ptr(part), size);
    };

    write_sprite_template(rdram, t, 3, 2, 0x32, 1, k, 0.0f, 0x004C0000);
    if (const vaddr spot = U32(fn::sprite_effect_create_c(rdram, ctx, ptr(t), ptr(default_colors), 0u, 0u, 0u, ab::spot_vertices,
                                                          0u, 24u, tag, group))) {
        store(rdram, bt, ab::spot, spot);
        // The back pointer's offset is counted from the start of the object, but the copy starts
        // at the spot's flags, so the difference gives its place inside the tail.
        copy_part_tail(spot + ab::spot_flags, 24, ab::spot_beam - ab::spot_flags);
    }

    // The light has its own small description instead of a template, yet bit 0 again carries the
    // timed setting: the byte is 3 for a timed beam and 2 for an untimed one.
    write_u8(rdram, light, static_cast<uint8_t>(k.timed | 2));
    write_u8(rdram, light + 1, 255);
    write_u16(rdram, light + 2, static_cast<uint16_t>(k.life));
    write_u8(rdram, light + 4, 7);
    write_u8(rdram, light + 5, 0);
    // These three zero words are the position given to the light, so it is created at the origin.
    zero(rdram, block, 12);
    if (const vaddr controller = U32(fn::light_at_position(rdram, ctx, ptr(light), ptr(block), 5u, uint32_t{k.r}, uint32_t{k.g},
                                                           uint32_t{k.b}, 255u, 0u, 4u, tag, group))) {
        store(rdram, bt, ab::light, controller);
        copy_part_tail(controller + ab::light_beam, 4, 0);
    }

    // The flare's tail: its four phase draws come before its template's.
    zero(rdram, block, 48);
    write_f32(rdram, block + 0x08, read_f32(rdram, ab::flare_base));
    write_f32(rdram, block + 0x0C, read_f32(rdram, ab::flare_base));
    write_f32(rdram, block + 0x10, read_f32(rdram, ab::flare_swing));
    write_f32(rdram, block + 0x14, read_f32(rdram, ab::flare_swing));
    // Each of these four lines takes one random number, and the template then takes two for
    // mirroring. With the target's two that makes eight draws per completed build, so reordering
    // them changes the look of the flare and shifts what follows in the random sequence.
    write_f32(rdram, block + 0x18, draw_unit(rdram, ctx) * read_f32(rdram, ab::flare_phase_w));
    write_f32(rdram, block + 0x1C, draw_unit(rdram, ctx) * read_f32(rdram, ab::flare_phase_h));
    write_f32(rdram, block + 0x20, draw_unit(rdram, ctx) * read_f32(rdram, ab::flare_speed_w) + read_f32(rdram, ab::flare_speed_w_base));
    write_f32(rdram, block + 0x24, draw_unit(rdram, ctx) * read_f32(rdram, ab::flare_speed_h) + read_f32(rdram, ab::flare_speed_h_base));
    // The flare's back pointer sits inside its 48-byte block, so `ab::flare_beam` must equal
    // `ab::flare_tail` plus 0x28; otherwise the end handlers would follow a wrong address.
    write_u32(rdram, block + 0x28, beam);
    // The flare starts with zero width and height and is given update entry 11, unlike the target,
    // which gets -1 there.
    glow_template(rdram, ctx, t, k, 0x33, 43, 0.0f, 11, 0, 1);
    if (const vaddr flare = U32(fn::effect_from_template_std(rdram, ctx, ptr(t), 1u, 48u, tag, group))) {
        store(rdram, bt, ab::flare, flare);
        fn::memcpy(rdram, ctx, into(flare + ab::flare_tail), ptr(block), 48u);
    }

    write_sprite_template(rdram, t, 3, 3, 0x34, 3, k, 100.0f, 0x004E2012);
    // Must follow the template writer, which clears this field along with the rest.
    write_f32(rdram, t + 0x28 + 8, 500.0f);
    // Reuses the block that held the flare's data, which is fine only because that was already
    // copied into the flare. All 104 bytes are handed over, so the whole block is cleared.
    zero(rdram, block, 104);
    write_u32(rdram, block + 0x00, read_u32(rdram, ab::ray_block_a));
    write_u32(rdram, block + 0x04, read_u32(rdram, ab::ray_block_a));
    write_f32(rdram, block + 0x10, 0.5f);
    write_f32(rdram, block + 0x14, 0.5f);
    write_u32(rdram, block + 0x18, read_u32(rdram, ab::ray_block_b));
    write_u32(rdram, block + 0x20, read_u32(rdram, ab::ray_block_c));
    write_f32(rdram, block + 0x48, 1.0f);
    write_u8(rdram, block + 0x58, 1);
    if (const vaddr ray = U32(fn::halo_create(rdram, ctx, ptr(block), 104u, into(t), 0u, 0u, 0u, 0u, 0u, tag, group))) {
        store(rdram, bt, ab::ray, ray);
        copy_part_tail(ray + ab::ray_beam, 8, 0);
    }

    // Runs even when the flare or ray failed, so its two mirror draws are taken regardless.
    glow_template(rdram, ctx, t, k, 0x32, 21, 125.0f, -1, 1, 5);
    if (const vaddr target = U32(fn::effect_from_template_std(rdram, ctx, ptr(t), 1u, 8u, tag, group))) {
        store(rdram, bt, ab::target, target);
        copy_part_tail(target + ab::target_beam, 8, 0);
    }
    // The beam is returned even if some parts are missing; callers cannot tell from the result
    // which ones exist.
    ctx->r2 = reg_of(beam);
}

// Sends the character's address and its id byte as an 8-byte message to the halo classes, so
// receivers can match on either. The character must not be null, because its id is read here.
RECOMP_FUNC void broadcast_message4_code26(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 8);
    const vaddr data = frame.at(0);
    write_u32(rdram, data, c);
    // The id fills one byte of the second word; clearing the word first keeps stack leftovers out
    // of the other three.
    write_u32(rdram, data + 4, 0);
    write_u8(rdram, data + 4, read_u8(rdram, c + 0x3B));
    fn::broadcast_halo_classes(rdram, ctx, ptr(data), uint32_t{remove_message});
}

// Stops the sound, ends the parts, then retires the beam sprite. The sprite goes last because a
// part's end handler writes into the beam's tail through its back pointer.
RECOMP_FUNC void aim_beam_destroy(uint8_t* rdram, recomp_context* ctx) {
    const vaddr beam = U32(ctx->r4), bt = beam + ab::tail;
    if (const uint16_t sound = load(rdram, bt, ab::sound)) fn::sound_stop(rdram, ctx, uint32_t{sound});
    for (const auto field : parts) {
        // Each pointer is loaded just before use and not gathered beforehand, so one cleared by a
        // part's handler in the meantime is seen as zero and skipped.
        if (const vaddr p = load(rdram, bt, field)) fn::object_destroy(rdram, ctx, into(p));
    }
    fn::sprite_effect_destroy_retire(rdram, ctx, into(beam));
}

// Frees the parts at a bulk release; the sound is left as the game leaves it.
RECOMP_FUNC void aim_beam_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr beam = U32(ctx->r4), bt = beam + ab::tail;
    for (const auto field : parts) {
        // Same order as the destroy path, with the parts ahead of the beam, but through the
        // freeing calls.
        if (const vaddr p = load(rdram, bt, field)) fn::object_free(rdram, ctx, into(p));
    }
    fn::sprite_effect_destroy_free(rdram, ctx, into(beam));
}

// The part handlers below come in pairs that clear the same beam field and differ only in the last
// step: the destroy version goes on to the retiring handler, the free version to the freeing one.
RECOMP_FUNC void beam_spot_destroy(uint8_t* rdram, recomp_context* ctx) {
    unhook(rdram, ctx, U32(ctx->r4), ab::spot_beam, ab::spot, fn::sprite_effect_destroy_retire.address);
}
RECOMP_FUNC void beam_spot_free(uint8_t* rdram, recomp_context* ctx) {
    unhook(rdram, ctx, U32(ctx->r4), ab::spot_beam, ab::spot, fn::sprite_effect_destroy_free.address);
}
// The light is a light controller and not a sprite, so it ends through that family's handlers.
// This one retires; the next one frees.
RECOMP_FUNC void func_15101238(uint8_t* rdram, recomp_context* ctx) {
    unhook(rdram, ctx, U32(ctx->r4), ab::light_beam, ab::light, fn::light_controller_destroy_retire.address);
}
RECOMP_FUNC void func_15101260(uint8_t* rdram, recomp_context* ctx) {
    unhook(rdram, ctx, U32(ctx->r4), ab::light_beam, ab::light, fn::light_controller_destroy_free.address);
}
// Flare and target are both made from effect templates and therefore share the same two generic
// handlers; only the offsets passed differ.
RECOMP_FUNC void beam_flare_destroy(uint8_t* rdram, recomp_context* ctx) {
    unhook(rdram, ctx, U32(ctx->r4), ab::flare_beam, ab::flare, fn::destroy_retire_wrap_b.address);
}
RECOMP_FUNC void beam_flare_free(uint8_t* rdram, recomp_context* ctx) {
    unhook(rdram, ctx, U32(ctx->r4), ab::flare_beam, ab::flare, fn::destroy_free_wrap.address);
}
// The ray was created as a halo and needs its own pair of generic handlers; using the spot's would
// end it as the wrong family.
RECOMP_FUNC void beam_ray_destroy(uint8_t* rdram, recomp_context* ctx) {
    unhook(rdram, ctx, U32(ctx->r4), ab::ray_beam, ab::ray, fn::sprite_destroy_retire_wrap.address);
}
RECOMP_FUNC void beam_ray_free(uint8_t* rdram, recomp_context* ctx) {
    unhook(rdram, ctx, U32(ctx->r4), ab::ray_beam, ab::ray, fn::sprite_destroy_free_wrap.address);
}
RECOMP_FUNC void beam_target_destroy(uint8_t* rdram, recomp_context* ctx) {
    unhook(rdram, ctx, U32(ctx->r4), ab::target_beam, ab::target, fn::destroy_retire_wrap_b.address);
}
RECOMP_FUNC void beam_target_free(uint8_t* rdram, recomp_context* ctx) {
    unhook(rdram, ctx, U32(ctx->r4), ab::target_beam, ab::target, fn::destroy_free_wrap.address);
}

namespace {
// Each row gives a function, its address in the game and its length in bytes: 0x15100600 plus 2704
// is 0x15101090, where the next row starts.
const GameFunction functions[] = {
    GAME_FUNC(aim_beam_build, 0x15100600, 2704),
    GAME_FUNC(aim_beam_destroy, 0x15101090, 184),
    GAME_FUNC(aim_beam_free, 0x15101148, 160),
    GAME_FUNC(beam_spot_destroy, 0x151011E8, 40),
    GAME_FUNC(beam_spot_free, 0x15101210, 40),
    GAME_FUNC(func_15101238, 0x15101238, 40),
    GAME_FUNC(func_15101260, 0x15101260, 40),
    GAME_FUNC(beam_flare_destroy, 0x15101288, 40),
    GAME_FUNC(beam_flare_free, 0x151012B0, 40),
    GAME_FUNC(beam_ray_destroy, 0x151012D8, 40),
    GAME_FUNC(beam_ray_free, 0x15101300, 40),
    GAME_FUNC(beam_target_destroy, 0x15101328, 40),
    GAME_FUNC(beam_target_free, 0x15101350, 40),
    GAME_FUNC(func_151026BC, 0x151026BC, 300),
    GAME_FUNC(broadcast_message4_code26, 0x151027E8, 52),
};
} // namespace

// A const object at namespace scope is private to its source file by default; `extern` makes the
// table visible to others.
extern const FunctionTable aim_beam_part_functions = functions;

} // namespace game
