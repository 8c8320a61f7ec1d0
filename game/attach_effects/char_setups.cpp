// The character set-up routines the start-up tables name: follow sprites,
// lights, watchers, emitters, trackers and handler objects of one character,
// those that live and die with it recorded in its attachment list. Each set
// of routines that differ only in their values is one routine over a table.
#include <array>

#include "game/attach_effects/attach_list.h"
#include "game/attach_effects/char_bounds.h"
#include "game/attach_effects/external_routines.h"
#include "game/attach_effects/startup_effects.h"
#include "game/attach_effects/water_watch.h"
#include "game/emitters/attached_emitter.h"
#include "game/emitters/joint_sprite.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/behaviours/block1/room_command_effects.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/debris_effects/joint_ribbons.h"
#include "game/lights/light_controllers.h"
#include "game/behaviours/block1/trail_spawner.h"
#include "game/behaviours/block2/class70_beam.h"
#include "game/behaviours/common/fixed_beams.h"
#include "game/behaviours/common/room_setups.h"
#include "game/debris_effects/ground_trails.h"
#include "game/fire_effects/char_effect_sets.h"
#include "game/lights/lights.h"
#include "game/spray_effects/hanging_ropes.h"
#include "game/spray_effects/tether.h"

namespace game {

namespace {

namespace cr = character_record;
namespace sd = startup_data;


// A float of a set-up: a constant, or a float of game data read at run time.
struct Value {
    // Used only while data is 0.
    float constant = 0.0f;
    // Address of the float in console memory. Zero means there is none, so the constant is taken
    // instead.
    vaddr data = 0;
    // The game data is read on each call, so a set-up sees what memory holds when the routine
    // runs, not a value fixed when the table was built.
    float read(uint8_t* rdram) const { return data != 0 ? read_f32(rdram, data) : constant; }
};
// The rows below are constexpr, so they can hold only the address; read() turns it into a number
// later.
constexpr Value gd(vaddr at) { return {0.0f, at}; }
constexpr Value k(float v) { return {v, 0}; }

// One follow sprite: the template fields, the follow block's floats +0x00 to
// +0x20, the attachment block's six floats and bytes, and the attachment
// kind (0: not attached).
struct FollowSprite {
    // The rows below fill this struct by position, so inserting or moving a field shifts every
    // later value in them without the compiler necessarily objecting.
    uint8_t image, byte_01;
    uint16_t half_02;
    // Signed here, but written to the template as its 16-bit pattern, as are the two fade values.
    int16_t life;
    std::array<uint8_t, 4> colour;
    float size_x, size_y;
    // One number for all three axes.
    float scale;  // +0x34, +0x38, +0x3C
    uint32_t flags;
    uint8_t alpha, byte_47, byte_4c;
    int16_t fade_start, fade_step;
    // Entry i lands at +4*i of the follow block, so the ninth ends just before +0x24.
    std::array<Value, 9> follow;
    // Entries 0 to 2 form the vector at +0x00 of the attachment block and entries 3 to 5 the
    // vector at +0x0C.
    std::array<Value, 6> anchor;  // the words of game data when `anchor_words` is set
    // Set both or neither: only the first is tested, and when it is not zero both vectors are
    // copied from game data and `anchor` is ignored.
    vaddr anchor_words_a, anchor_words_b;
    uint8_t anchor_1c, anchor_1e;
    uint8_t first_kind, second_kind;
    // Also picks whether the sprite enters the character's attachment list at all, so a sprite
    // with 0 here is not recorded by follow_sprite.
    int16_t attach_kind;
};

// Read by position: image 3, colour red, vectors (0, 0, 25) and (0, 0, 75), attachment bytes 43
// and 1, sprite kinds 2 and 0, attachment kind 9.
constexpr FollowSprite s1{3, 0, 0x0401, 0, {255, 0, 0, 255}, 0, 0, 0, 0x00012012, 0, 0, 0, 0, 0,
                          {k(28), k(28), k(4), k(17), k(0.5f), k(0.5f), k(0.75f), k(0.25f), gd(0x800A5DF4)},
                          {k(0), k(0), k(25), k(0), k(0), k(75)}, 0, 0, 43, 1, 2, 0, 9};
// The two data addresses that appear twice in the follow floats give equal values for each pair.
// Its first vector, (0, 10, -70), is also the offset of light l1, which is made together with this
// sprite.
constexpr FollowSprite s2{3, 0, 0x0401, 0, {255, 0, 0, 255}, 0, 0, 0, 0x00012012, 0, 0, 0, 0, 0,
                          {k(30), k(30), k(10), k(16), gd(0x800A5DF8), gd(0x800A5DF8), gd(0x800A5DFC), gd(0x800A5DFC),
                           gd(0x800A5E00)},
                          {k(0), k(10), k(-70), k(0), k(20), k(-140)}, 0, 0, 5, 0, 2, 0, 10};
constexpr FollowSprite s3{3, 0, 0x0401, 0, {255, 142, 25, 255}, 0, 0, 0, 0x00012002, 0, 0, 0, 0, 0,
                          {k(20), k(20), k(20), k(20), k(0), k(0), k(0.5f), k(0.5f), gd(0x800A5E08)},
                          {k(35), k(27), k(59), k(35), k(27), gd(0x800A5E0C)}, 0, 0, 6, 255, 2, 0, 6};
// Differs from s3 in the first four follow floats, 16 in place of 20, and in the two game-data
// addresses.
constexpr FollowSprite s4{3, 0, 0x0401, 0, {255, 142, 25, 255}, 0, 0, 0, 0x00012002, 0, 0, 0, 0, 0,
                          {k(16), k(16), k(16), k(16), k(0), k(0), k(0.5f), k(0.5f), gd(0x800A5E10)},
                          {k(35), k(27), k(59), k(35), k(27), gd(0x800A5E14)}, 0, 0, 6, 255, 2, 0, 6};
constexpr FollowSprite s5{3, 0, 0x0401, 0, {255, 230, 0, 255}, 0, 0, 0, 0x00002012, 0, 0, 0, 0, 0,
                          {k(45), k(55), k(25), k(45), k(0.5f), k(0.5f), gd(0x800A5E18), k(0), gd(0x800A5E1C)},
                          {k(0), k(0), k(100), k(0), k(0), k(600)}, 0, 0, 12, 2, 2, 3, 7};
// The one row that takes its vectors from game data, which is why `anchor` is empty. It is also
// the one with a life, a size, a scale and fade values, and its attachment kind 0 leaves it out of
// the list.
constexpr FollowSprite s6{105, 3, 0x4403, 300, {255, 0, 0, 255}, 100, 100, 1, 0x04ED200A, 255, 6, 255, 1, 255,
                          {k(95), k(95), k(65), k(65), gd(0x800A5E48), gd(0x800A5E48), gd(0x800A5E4C), gd(0x800A5E50),
                           gd(0x800A5E54)},
                          {}, 0x800A5940, 0x800A594C, 1, 3, 2, 0, 0};

// The three blocks on the console stack, every byte not listed zero.
constexpr uint32_t sprite_template_at = 0x20, follow_block_at = 0x78, anchor_at = follow_block_at + 0x60;
// The template has 0x58 bytes, the follow block 0x60 and the attachment block 0x20, so the frame
// is 0xF8 = 248 bytes. The first 0x20 bytes belong to none of the three.
constexpr uint32_t sprite_frame_size = anchor_at + 32;

// Builds the three blocks in console stack memory from one row, hands their addresses to
// sprite_attach_wrap and records the resulting sprite if the row has an attachment kind. The
// blocks last only as long as this frame.
void follow_sprite(uint8_t* rdram, recomp_context* ctx, vaddr character, const FollowSprite& s) {
    StackFrame frame(rdram, ctx, sprite_frame_size);
    // Must come before the field writes: it covers all three blocks in one sweep, and the fields
    // that no row mentions rely on it for their zero.
    for (uint32_t i = sprite_template_at; i < sprite_frame_size; i++) write_u8(rdram, frame.at(i), 0);
    const vaddr t = frame.at(sprite_template_at);
    write_u8(rdram, t + 0x00, s.image);
    write_u8(rdram, t + 0x01, s.byte_01);
    write_u16(rdram, t + 0x02, s.half_02);
    // The cast keeps the bits, so a negative life would be stored in two's complement.
    write_u16(rdram, t + 0x04, static_cast<uint16_t>(s.life));
    for (uint32_t i = 0; i < 4; i++) write_u8(rdram, t + 0x10 + i, s.colour[i]);
    write_f32(rdram, t + 0x14, s.size_x);
    write_f32(rdram, t + 0x18, s.size_y);
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, t + 0x34 + 4 * i, s.scale);
    write_u32(rdram, t + 0x40, s.flags);
    write_u8(rdram, t + 0x44, s.alpha);
    // Fixed at 255 for every row, unlike the alpha byte just before it.
    write_u8(rdram, t + 0x45, 255);
    write_u8(rdram, t + 0x47, s.byte_47);
    write_u8(rdram, t + 0x4C, s.byte_4c);
    write_u16(rdram, t + 0x54, static_cast<uint16_t>(s.fade_start));
    write_u16(rdram, t + 0x56, static_cast<uint16_t>(s.fade_step));
    const vaddr f = frame.at(follow_block_at);
    for (uint32_t i = 0; i < s.follow.size(); i++) write_f32(rdram, f + 4 * i, s.follow[i].read(rdram));
    // Lies beyond the nine floats of the row and is the same for every sprite, so it is set here
    // and not in the table.
    write_f32(rdram, f + 0x48, 1.0f);
    const vaddr a = frame.at(anchor_at);
    for (uint32_t i = 0; i < 3; i++) {
        // Copied as words, which moves the float bits unchanged. Both vectors are filled in the
        // same pass: i = 2 writes +0x08 and +0x14.
        if (s.anchor_words_a != 0) {
            write_u32(rdram, a + 4 * i, read_u32(rdram, s.anchor_words_a + 4 * i));
            write_u32(rdram, a + 0x0C + 4 * i, read_u32(rdram, s.anchor_words_b + 4 * i));
        } else {
            write_f32(rdram, a + 4 * i, s.anchor[i].read(rdram));
            write_f32(rdram, a + 0x0C + 4 * i, s.anchor[3 + i].read(rdram));
        }
    }
    // The character's address and a copy of its id go in together. The id is the one held at
    // set-up time; a later change to the character does not reach this block.
    write_u32(rdram, a + 0x18, character);
    write_u8(rdram, a + 0x1C, s.anchor_1c);
    write_u8(rdram, a + 0x1D, load(rdram, character, cr::id));
    write_u8(rdram, a + 0x1E, s.anchor_1e);
    // This call has to come last, once all three blocks are complete. The two trailing zeros are
    // the same for every row.
    const vaddr sprite = U32(fn::sprite_attach_wrap(rdram, ctx, into(t), into(f), ptr(a), uint32_t{s.first_kind},
                                                    uint32_t{s.second_kind}, 0u, 0u));
    if (s.attach_kind != 0) fn::char_attachment_add(rdram, ctx, into(sprite), into(character),
                                                    static_cast<int32_t>(s.attach_kind));
}

// One light made by light_at_character: P1, the offset (three floats or the
// vector of game data), P5, the colour, P11 and the attachment kind (0: none).
struct CharLight {
    uint8_t follow;
    // Used only when offset_data is 0.
    std::array<float, 3> offset;
    // When not zero this address wins and is passed on directly, without a copy on the stack.
    vaddr offset_data;
    uint8_t byte_2f;
    std::array<uint8_t, 3> colour;
    // Signed so that -1 survives: it is widened to a full word of -1, where an unsigned byte would
    // arrive as 255.
    int8_t follow_signed;
    // With 0 the light is still made but is not entered in the character's attachment list.
    int16_t attach_kind;
};

// Uses its own literal offset (0, 10, -70), since offset_data is 0, and is not recorded.
constexpr CharLight l1{5, {0.0f, 10.0f, -70.0f}, 0, 40, {255, 0, 0}, 1, 0};
// The offset is left empty because the vector at 0x800A58C4 is used. Recorded under kind 25, as l4
// and l6 are.
constexpr CharLight l2{0, {}, 0x800A58C4, 11, {255, 255, 255}, -1, 25};
constexpr CharLight l3{12, {0.0f, 0.0f, 150.0f}, 0, 40, {255, 181, 0}, 2, 0};
constexpr CharLight l4{1, {}, 0x800A5934, 2, {255, 0, 0}, 3, 25};
constexpr CharLight l5{1, {}, 0x800A5958, 12, {255, 255, 255}, -1, 0};
constexpr CharLight l6{1, {}, 0x800A5964, 15, {255, 0, 0}, -1, 25};
constexpr CharLight white{2, {}, 0x800A58A0, 40, {255, 255, 255}, -1, 0};

// Resolves the offset to an address in console memory, makes the light with the arguments that all
// rows share, then records it if the row asks for that.
void char_light(uint8_t* rdram, recomp_context* ctx, vaddr character, const CharLight& l) {
    StackFrame frame(rdram, ctx, 0x60);
    vaddr offset = l.offset_data;
    // The called routine takes an address, so a literal offset has to be laid out in console
    // memory first. Three floats at 0x50 end at 0x5C, inside the 0x60-byte frame.
    if (offset == 0) {
        offset = frame.at(0x50);
        for (uint32_t i = 0; i < 3; i++) write_f32(rdram, offset + 4 * i, l.offset[i]);
    }
    // The 2, the 300 and the arguments after the colour, apart from follow_signed, are the same
    // for every light made here; what varies belongs in the table.
    const vaddr light = U32(fn::light_at_character(rdram, ctx, ptr(character), uint32_t{l.follow}, ptr(offset), 2u, 300u,
                                                   uint32_t{l.byte_2f}, uint32_t{l.colour[0]}, uint32_t{l.colour[1]},
                                                   uint32_t{l.colour[2]}, 0u, 0u, static_cast<int32_t>(l.follow_signed),
                                                   0u, 0u, 255u, 1u));
    if (l.attach_kind != 0) fn::char_attachment_add(rdram, ctx, into(light), into(character),
                                                    static_cast<int32_t>(l.attach_kind));
}

// light_follow_create with a follow byte, two vectors and a float of game
// data, then the flag, follow byte and flag words. The vectors are handed
// where they lie, or as copies on the stack where the set-up makes them.
struct FollowLight {
    uint8_t follow;
    // All three are addresses. The vectors are passed by address, while the float is read here and
    // passed by value.
    vaddr vector_a, vector_b, value;
    std::array<uint8_t, 3> tail;
    // Decides only where the vectors lie when the light is created; their contents are the same
    // either way.
    bool copies;
};
constexpr FollowLight set60_light{12, 0x800A58AC, 0x800A58B8, 0x800A5E04, {0, 1, 1}, false};
constexpr FollowLight plain_follow_light{5, 0x800A5970, 0x800A597C, 0x800A5E58, {1, 0, 0}, true};

// Makes the light and drops the result, so nothing is added to the attachment list here. The
// colour arguments do not vary between the two rows.
void follow_light(uint8_t* rdram, recomp_context* ctx, vaddr character, const FollowLight& l) {
    StackFrame frame(rdram, ctx, 0x60);
    vaddr a = l.vector_a, b = l.vector_b;
    if (l.copies) {
        // The vectors take 12 bytes each: 0x48 to 0x54 and 0x54 to 0x60, which fills the frame
        // exactly to its end. A larger copy would need a larger frame.
        a = frame.at(0x48);
        b = frame.at(0x54);
        for (uint32_t i = 0; i < 3; i++) {
            write_u32(rdram, a + 4 * i, read_u32(rdram, l.vector_a + 4 * i));
            write_u32(rdram, b + 4 * i, read_u32(rdram, l.vector_b + 4 * i));
        }
    }
    fn::light_follow_create(rdram, ctx, ptr(character), uint32_t{l.follow}, ptr(a), ptr(b), read_f32(rdram, l.value), 2u, 300u, 255u,
                            255u, 255u, 255u, uint32_t{l.tail[0]}, uint32_t{l.tail[1]}, uint32_t{l.tail[2]}, 255u, 1u);
}

// Gives the character one numbered set at 1.0. The raw register is returned so that a caller that
// needs the record can convert it to an address; the others ignore it.
gpr give_set(uint8_t* rdram, recomp_context* ctx, vaddr character, uint32_t set) {
    return fn::char_attach(rdram, ctx, into(character), set, 1.0f, 0u);
}

// Watchers: the caller block's size and its one float, written at +0x10.
struct Watcher {
    uint32_t block;
    // Has an effect only if the block is at least 0x14 bytes long; smaller watchers pass 0.0 as a
    // filler.
    float at_10;
};

// Creates the watcher with room for a block of the given size, fills that block and records the
// watcher under kind 19. All the class-46 set-ups below come through here and differ in block size
// and float.
void watcher(uint8_t* rdram, recomp_context* ctx, vaddr character, const Watcher& w) {
    StackFrame frame(rdram, ctx, 32);
    const vaddr watcher = U32(fn::class46_effect_create(rdram, ctx, ptr(character), 1u, w.block));
    // Without an object there is no block to write and nothing to record.
    if (watcher == 0) return;
    // The block's other bytes are zero.
    for (uint32_t i = 0; i < w.block; i++) write_u8(rdram, watcher + 0x58 + i, 0);
    // A float at +0x10 ends at 0x14 = 20 bytes. Blocks of 32 and 28 bytes hold it; those of 8 and
    // 0 do not, and writing it there would run past the block.
    if (w.block >= 0x14) write_f32(rdram, watcher + 0x58 + 0x10, w.at_10);
    fn::char_attachment_add(rdram, ctx, into(watcher), into(character), 19);
}

// Emitter set-ups: the emitter kind, its attachment kind and whether a
// tracking light follows.
struct EmitterSetup {
    // The first number selects what is emitted, the second the entry in the attachment list. Rows
    // can share one and differ in the other, as {5, 13} and {5, 14} do.
    int16_t kind, attach_kind;
    bool light;
};

// Creates and records the emitter first, then, if asked, a light that follows the character's
// position and is recorded separately under kind 24.
void emitter(uint8_t* rdram, recomp_context* ctx, vaddr character, const EmitterSetup& e) {
    StackFrame frame(rdram, ctx, 0x30);
    const vaddr em = U32(fn::func_1518D1C0(rdram, ctx, ptr(character), static_cast<int32_t>(e.kind), 0u, 1u, 255u));
    fn::char_attachment_add(rdram, ctx, into(em), into(character), static_cast<int32_t>(e.attach_kind));
    if (!e.light) return;
    // x -32768 marks a light that follows a float vector: y and z carry the
    // halves of the position's address.
    const vaddr position = character + cr::pos;
    // 0xFFFF8000 is -32768 as a word. For a position at 0x80123456 the next two arguments are
    // 0xFFFF8012, the sign-extended upper half, and 0x3456, the lower half. The light gets an
    // address and not a copy, so it can keep reading the position as the character moves.
    const vaddr light = U32(fn::light_add(rdram, ctx, 0xFFFF8000u,
                                          static_cast<uint32_t>(static_cast<int32_t>(position) >> 16),
                                          position & 0xFFFFu, 5u, 255u, 255u, 255u, 255u, 0u, 0u));
    fn::char_attachment_add(rdram, ctx, into(light), into(character), 24);
}

// Nothing is recorded in the attachment list here; the callers choose only the kind and the value.
void timed_handler(uint8_t* rdram, recomp_context* ctx, vaddr character, uint32_t kind, int32_t value) {
    fn::joint_handler_create(rdram, ctx, ptr(character), kind, value, 255u, 1u);
}

// r4 carries the first argument in the MIPS calling convention. Later calls share the same context
// and may change it, so routines that make several calls take the character from here before the
// first of them.
vaddr arg(const recomp_context* ctx) { return U32(ctx->r4); }

} // namespace

// ---- set-ups with attached sprites, lights and a class-70 effect ----

RECOMP_FUNC void char_attach_class70_effect(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = arg(ctx);
    StackFrame frame(rdram, ctx, 0x60);
    // Two separate areas: 36 bytes at 0x18 for the creation block and 20 bytes at 0x40 for data
    // that is copied into the effect once it exists.
    const vaddr block = frame.at(0x18), tail = frame.at(0x40);
    for (uint32_t i = 0; i < 36; i++) write_u8(rdram, block + i, 0);
    for (uint32_t i = 0; i < 20; i++) write_u8(rdram, tail + i, 0);
    for (uint32_t i = 0; i < 3; i++) {
        // The vector from game data goes to +0x00 and the character's current position to +0x0C.
        // The position is a copy taken now, so the block does not follow later movement.
        write_u32(rdram, block + 4 * i, read_u32(rdram, 0x800A5DE4 + 4 * i));
        write_f32(rdram, block + 0x0C + 4 * i, load(rdram, c, cr::pos[i]));
    }
    write_u8(rdram, block + 0x18, 1);
    write_u32(rdram, block + 0x1C, read_u32(rdram, 0x800A5DF0));
    write_u8(rdram, block + 0x20, 1);
    // The tail carries what ties the effect to the character: its address, its id, the byte 6 and
    // the vector (0, -180, 77).
    write_u32(rdram, tail, c);
    write_u8(rdram, tail + 4, load(rdram, c, cr::id));
    write_u8(rdram, tail + 5, 6);
    write_f32(rdram, tail + 0x08, 0.0f);
    write_f32(rdram, tail + 0x0C, -180.0f);
    write_f32(rdram, tail + 0x10, 77.0f);
    // The 20 is the size of the tail and has to match the copy loop below.
    const vaddr effect = U32(fn::class70_effect_create(rdram, ctx, ptr(block), 20u));
    // With no effect there is no place for the tail and nothing to record.
    if (effect == 0) return;
    // The tail can be copied only now, because its destination at +0xC8 is inside the new effect.
    for (uint32_t i = 0; i < 20; i++) write_u8(rdram, effect + 0xC8 + i, read_u8(rdram, tail + i));
    fn::char_attachment_add(rdram, ctx, into(effect), into(c), 21);
}

// The two sprites are recorded under kinds 9 and 10. The light that goes with them is not
// recorded.
RECOMP_FUNC void char_attach_sprites_9_10(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    follow_sprite(rdram, ctx, c, s1);
    follow_sprite(rdram, ctx, c, s2);
    char_light(rdram, ctx, c, l1);
}

// Combines an unrecorded follow light, set 60 and a light recorded under kind 25.
RECOMP_FUNC void char_attach_set60_lights(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = arg(ctx);
    follow_light(rdram, ctx, c, set60_light);
    const vaddr record = U32(give_set(rdram, ctx, c, 60));
    // The word at +0x38 is replaced only while the room-entry byte is 0 and the set produced a
    // record; otherwise the record keeps what char_attach gave it. The record test guards the
    // write against address 0.
    if (read_u8(rdram, sd::room_entry_frame) == 0 && record != 0) write_u32(rdram, record + 0x38, 2400);
    char_light(rdram, ctx, c, l2);
}

// Sprite s3 is recorded under kind 6; the handler of kind 5 is created beside it without a list
// entry. The next routine does the same with s4.
RECOMP_FUNC void char_attach_sprite6_a(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    follow_sprite(rdram, ctx, c, s3);
    timed_handler(rdram, ctx, c, 5, -1);
}

RECOMP_FUNC void char_attach_sprite6_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    follow_sprite(rdram, ctx, c, s4);
    timed_handler(rdram, ctx, c, 5, -1);
}

// The sprite is recorded under kind 7; its light l3, 150 along the third axis, is not.
RECOMP_FUNC void char_attach_sprite7_light(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    follow_sprite(rdram, ctx, c, s5);
    char_light(rdram, ctx, c, l3);
}

// Here it is the light that is recorded, under kind 25, and the sprite that is not.
RECOMP_FUNC void char_attach_light25_sprite(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    char_light(rdram, ctx, c, l4);
    follow_sprite(rdram, ctx, c, s6);
}

// Runs a fixed sequence of creators for one character. Of the two lights made at the end only the
// second, l6, is recorded by this routine, under kind 25.
RECOMP_FUNC void char_setup_effect_bundle(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = arg(ctx);
    StackFrame frame(rdram, ctx, 0x20);
    // The second argument tells the two followers apart: 1 and 2 here, while
    // char_setup_handler95_0 uses 0.
    fn::ground_trail_follower_create(rdram, ctx, ptr(c), 1u, 255u, 1u);
    fn::ground_trail_follower_create(rdram, ctx, ptr(c), 2u, 255u, 1u);
    fn::char_motion_sound_start(rdram, ctx, ptr(c));
    // Skipped whenever the multiplayer byte is not zero; everything else in the bundle is made in
    // both cases.
    if (read_u8(rdram, sd::multiplayer_flag) == 0) fn::char_light_follow_start(rdram, ctx, ptr(c));
    fn::char_side_effect_pair_create(rdram, ctx, ptr(c), 255u, 1u);
    fn::char_projected_asset_effect_create(rdram, ctx, ptr(c), 255u, 1u);
    char_light(rdram, ctx, c, l5);
    char_light(rdram, ctx, c, l6);
}

// This and the next wrapper behave alike but stand at different console addresses in the table
// below, so each needs a routine of its own.
RECOMP_FUNC void char_setup_effect_bundle_wrap(uint8_t* rdram, recomp_context* ctx) {
    fn::char_setup_effect_bundle(rdram, ctx, into(arg(ctx)));
}

RECOMP_FUNC void char_setup_effect_bundle_wrap_b(uint8_t* rdram, recomp_context* ctx) {
    fn::char_setup_effect_bundle(rdram, ctx, into(arg(ctx)));
}

// ---- set-ups with attached watchers, emitters and tracking lights ----

RECOMP_FUNC void char_attach_class46_32(uint8_t* rdram, recomp_context* ctx) {
    // A 32-byte block has room for the float, so 12.0 ends up at +0x10 of the block, which is
    // +0x68 of the watcher.
    watcher(rdram, ctx, arg(ctx), {32, 12.0f});
}

// Everything char_attach_class46_32 does, plus a rope rider recorded under kind 20. A change to
// the 32-byte watcher therefore reaches this set-up too.
RECOMP_FUNC void char_attach_class46_48(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = arg(ctx);
    StackFrame frame(rdram, ctx, 24);
    fn::char_attach_class46_32(rdram, ctx, into(c));
    const vaddr effect = U32(fn::rope_rider_create(rdram, ctx, ptr(c), 20.0f, 0u));
    fn::char_attachment_add(rdram, ctx, into(effect), into(c), 20);
}

// The 28-byte block's +0x10 is not written by the game; it stays zero here.
RECOMP_FUNC void char_attach_class46_28(uint8_t* rdram, recomp_context* ctx) {
    watcher(rdram, ctx, arg(ctx), {28, 0.0f});
}

RECOMP_FUNC void char_attach_class46_8(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = arg(ctx);
    // The flag is added before the watcher is made, and it stays set even if no watcher can be
    // created. The other bits are kept.
    store(rdram, c, cr::part_flags, load(rdram, c, cr::part_flags) | 0x2u);
    watcher(rdram, ctx, c, {8, 0.0f});
}

RECOMP_FUNC void char_attach_class46(uint8_t* rdram, recomp_context* ctx) {
    // With a block size of 0 the clearing loop and the float are both skipped; the watcher is only
    // created and recorded.
    watcher(rdram, ctx, arg(ctx), {0, 0.0f});
}

// The a, b and c routines have equal values and are kept apart because the table lists each under
// its own address.
RECOMP_FUNC void char_attach_emitter_light_a(uint8_t* rdram, recomp_context* ctx) {
    emitter(rdram, ctx, arg(ctx), {5, 13, true});
}
RECOMP_FUNC void char_attach_emitter_light_b(uint8_t* rdram, recomp_context* ctx) {
    emitter(rdram, ctx, arg(ctx), {5, 13, true});
}
RECOMP_FUNC void char_attach_emitter_light_c(uint8_t* rdram, recomp_context* ctx) {
    emitter(rdram, ctx, arg(ctx), {5, 13, true});
}
// Same emitter kind as the three above; only the attachment kind differs, 14 in place of 13.
RECOMP_FUNC void char_attach_emitter_light_d(uint8_t* rdram, recomp_context* ctx) {
    emitter(rdram, ctx, arg(ctx), {5, 14, true});
}
RECOMP_FUNC void char_attach_emitter15(uint8_t* rdram, recomp_context* ctx) {
    emitter(rdram, ctx, arg(ctx), {7, 15, false});
}
// The emitter of the a, b and c routines without the tracking light.
RECOMP_FUNC void char_attach_emitter13(uint8_t* rdram, recomp_context* ctx) {
    emitter(rdram, ctx, arg(ctx), {5, 13, false});
}

RECOMP_FUNC void char_attach_effect22(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = arg(ctx);
    StackFrame frame(rdram, ctx, 32);
    // The block is not cleared first because the writes cover it fully: 4 bytes of address, the
    // id, a zero byte and a halfword make 8 bytes, from 0x18 to the end of the 32-byte frame.
    const vaddr block = frame.at(0x18);
    write_u32(rdram, block, c);
    write_u8(rdram, block + 4, load(rdram, c, cr::id));
    write_u8(rdram, block + 5, 0);
    write_u16(rdram, block + 6, 300);
    const vaddr tracker = U32(fn::class50_tracker_create(rdram, ctx, ptr(block), 0u, 255u, 1u));
    fn::char_attachment_add(rdram, ctx, into(tracker), into(c),
                            static_cast<int32_t>(char_motion_tracker::attachment_kind));
}

// ---- set-ups without attachments ----

// contract: 1 word -> none
RECOMP_FUNC void char_setup_none_a(uint8_t*, recomp_context*) {}
// contract: 1 word -> none
RECOMP_FUNC void char_setup_none_b(uint8_t*, recomp_context*) {}
// contract: 1 word -> none
RECOMP_FUNC void char_setup_none_c(uint8_t*, recomp_context*) {}
// contract: 1 word -> none
RECOMP_FUNC void char_setup_none_d(uint8_t*, recomp_context*) {}
// contract: 1 word -> none
RECOMP_FUNC void char_setup_none_e(uint8_t*, recomp_context*) {}
// contract: 1 word -> none
RECOMP_FUNC void char_setup_none_f(uint8_t*, recomp_context*) {}
// contract: 1 word -> none
RECOMP_FUNC void char_setup_none_g(uint8_t*, recomp_context*) {}

RECOMP_FUNC void char_setup_room20_handler(uint8_t* rdram, recomp_context* ctx) {
    // In any other room the routine does nothing at all.
    if (read_s32(rdram, sd::current_room) != 20) return;
    fn::tether_watcher_spawn(rdram, ctx, ptr(arg(ctx)));
}

// The light has attachment kind 0, so it is made without a list entry.
RECOMP_FUNC void char_setup_light_white(uint8_t* rdram, recomp_context* ctx) {
    char_light(rdram, ctx, arg(ctx), white);
}

RECOMP_FUNC void char_setup_handler_u69(uint8_t* rdram, recomp_context* ctx) {
    fn::char_follow_object_69(rdram, ctx, ptr(arg(ctx)), 0xFFu, 1u);
}

RECOMP_FUNC void char_setup_handler95_0(uint8_t* rdram, recomp_context* ctx) {
    fn::ground_trail_follower_create(rdram, ctx, ptr(arg(ctx)), 0u, 255u, 1u);
}

RECOMP_FUNC void char_setup_flag_94_2(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = arg(ctx);
    // Or-ing keeps the flags that are already set, and running the routine twice changes nothing
    // more.
    store(rdram, c, cr::part_flags, load(rdram, c, cr::part_flags) | 0x2u);
}

RECOMP_FUNC void char_setup_flags_94_710(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = arg(ctx);
    // 0x710 adds bits 4, 8, 9 and 10 and leaves the others as they are.
    store(rdram, c, cr::part_flags, load(rdram, c, cr::part_flags) | 0x710u);
}

RECOMP_FUNC void char_give_sets_35_68(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = arg(ctx);
    StackFrame frame(rdram, ctx, 24);
    // This replaces the whole mask, unlike the flag set-ups above, which add bits: afterwards only
    // bits 13 and 14 are set. It is done before the sets are given, so the new mask is in place
    // while they are attached.
    store(rdram, c, cr::zone_off_mask, 0x6000u);
    give_set(rdram, ctx, c, 35);
    give_set(rdram, ctx, c, 68);
}

RECOMP_FUNC void char_give_set_23(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = arg(ctx);
    const vaddr p = load(rdram, c, cr::player_state);
    // A character without a player state skips this byte but still gets the set.
    if (p != 0) write_u8(rdram, p + 0x94, 1);
    give_set(rdram, ctx, c, 23);
}

// The eight routines a to h all forward to char_give_sets_35_68, so a change there affects every
// one of them. They exist separately because each has its own table entry.
RECOMP_FUNC void char_give_sets_35_68_a(uint8_t* rdram, recomp_context* ctx) {
    fn::char_give_sets_35_68(rdram, ctx, into(arg(ctx)));
}
RECOMP_FUNC void char_give_sets_35_68_b(uint8_t* rdram, recomp_context* ctx) {
    fn::char_give_sets_35_68(rdram, ctx, into(arg(ctx)));
}
RECOMP_FUNC void char_give_sets_35_68_c(uint8_t* rdram, recomp_context* ctx) {
    fn::char_give_sets_35_68(rdram, ctx, into(arg(ctx)));
}
RECOMP_FUNC void char_give_sets_35_68_d(uint8_t* rdram, recomp_context* ctx) {
    fn::char_give_sets_35_68(rdram, ctx, into(arg(ctx)));
}
RECOMP_FUNC void char_give_sets_35_68_e(uint8_t* rdram, recomp_context* ctx) {
    fn::char_give_sets_35_68(rdram, ctx, into(arg(ctx)));
}
RECOMP_FUNC void char_give_sets_35_68_f(uint8_t* rdram, recomp_context* ctx) {
    fn::char_give_sets_35_68(rdram, ctx, into(arg(ctx)));
}
RECOMP_FUNC void char_give_sets_35_68_g(uint8_t* rdram, recomp_context* ctx) {
    fn::char_give_sets_35_68(rdram, ctx, into(arg(ctx)));
}
RECOMP_FUNC void char_give_sets_35_68_h(uint8_t* rdram, recomp_context* ctx) {
    fn::char_give_sets_35_68(rdram, ctx, into(arg(ctx)));
}

RECOMP_FUNC void char_give_sets_35_68_if_progress(uint8_t* rdram, recomp_context* ctx) {
    const vaddr bits = read_u32(rdram, sd::script_progress);
    // script_progress holds an address, not the bits themselves. It is checked to point into
    // memory before byte 17 is read, and && keeps the read from happening if it does not. The sets
    // are given only if bit 3 (0x08) of that byte is set.
    if (in_ram(bits + 17) && (read_u8(rdram, bits + 17) & 0x08)) fn::char_give_sets_35_68(rdram, ctx, into(arg(ctx)));
}

RECOMP_FUNC void char_setup_link_slot9(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = arg(ctx);
    // Looks up the slot of the character with id 9 as a signed number.
    const int32_t slot = S32(fn::char_slot_by_id(rdram, ctx, 9u));
    // Stored one higher than the slot: slot 4 becomes 5 and slot 0 becomes 1, while a result of -1
    // would give 0. Code that reads this field has to subtract one to get the slot back.
    store(rdram, c, cr::owner, static_cast<uint8_t>(slot + 1));
    // 0x34 adds bits 2, 4 and 5 and keeps the rest.
    store(rdram, c, cr::catch_flags, static_cast<uint8_t>(load(rdram, c, cr::catch_flags) | 0x34));
}

// Uses the row with copies set, so the light is created from vectors on the stack.
RECOMP_FUNC void char_setup_follow_light(uint8_t* rdram, recomp_context* ctx) {
    follow_light(rdram, ctx, arg(ctx), plain_follow_light);
}

RECOMP_FUNC void char_setup_handler_u58(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = arg(ctx);
    const vaddr h = U32(fn::spawn_simple_object(rdram, ctx, 300u, 0xFFFFFFFFu, 58u, 0xFFFFFFFFu, 0u, 43u, 12u, 255u, 1u));
    // The object is filled in after creation, so the writes below need a real address.
    if (h == 0) return;
    // The object keeps the character's address and, beside it, the id the character had at this
    // moment, followed by a float starting at 0.
    write_u32(rdram, h + 0x28, c);
    write_u8(rdram, h + 0x2C, load(rdram, c, cr::id));
    write_f32(rdram, h + 0x30, 0.0f);
}

// The four routines differ in handler kind, 1 to 4, and in the value: -1, 1, 0 and -1.
RECOMP_FUNC void char_setup_timed_handler_1(uint8_t* rdram, recomp_context* ctx) { timed_handler(rdram, ctx, arg(ctx), 1, -1); }
RECOMP_FUNC void char_setup_timed_handler_2(uint8_t* rdram, recomp_context* ctx) { timed_handler(rdram, ctx, arg(ctx), 2, 1); }
RECOMP_FUNC void char_setup_timed_handler_3(uint8_t* rdram, recomp_context* ctx) { timed_handler(rdram, ctx, arg(ctx), 3, 0); }
RECOMP_FUNC void char_setup_timed_handler_4(uint8_t* rdram, recomp_context* ctx) { timed_handler(rdram, ctx, arg(ctx), 4, -1); }

RECOMP_FUNC void handler_effect_pair_wrap(uint8_t* rdram, recomp_context* ctx) {
    fn::handler_effect_pair(rdram, ctx, ptr(arg(ctx)), 0xFFFFFFFFu, 255u, 1u);
}

RECOMP_FUNC void char_setup_handlers_84_85(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = arg(ctx);
    StackFrame frame(rdram, ctx, 24);
    fn::char_glow_attach(rdram, ctx, ptr(c), 255u, 1u);
    fn::char_follow_object_85(rdram, ctx, ptr(c), 255u, 1u);
}

// Fills a 28-byte block on the stack and passes it to the trail spawner. The result is not used,
// so no attachment is recorded here.
RECOMP_FUNC void char_setup_effect28(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = arg(ctx);
    StackFrame frame(rdram, ctx, 0x38);
    const vaddr block = frame.at(0x18);
    // Clears +0x00 and the gaps between the fields written below. The block runs from 0x18 to 0x34
    // and fits the 0x38-byte frame.
    for (uint32_t i = 0; i < 28; i++) write_u8(rdram, block + i, 0);
    write_f32(rdram, block + 0x04, 0.0f);
    write_u32(rdram, block + 0x08, c);
    write_u8(rdram, block + 0x0C, load(rdram, c, cr::id));
    // Moved as a word, so the bits arrive unchanged whatever type the data has.
    write_u32(rdram, block + 0x10, read_u32(rdram, 0x800A5E5C));
    write_u16(rdram, block + 0x14, 20);
    write_u16(rdram, block + 0x16, 300);
    write_u8(rdram, block + 0x18, 4);
    fn::trail_spawner_create(rdram, ctx, ptr(block), 255u, 1u);
}

namespace {
// Each row binds a routine to its console address and its length in bytes. The first shows the
// relation: 0x1514D564 + 232 = 0x1514D64C, the address of the second. Routines that act alike,
// such as the empty ones, still need separate rows because callers reach them by address.
const GameFunction functions[] = {
    GAME_FUNC(char_attach_class70_effect, 0x1514D564, 232),
    GAME_FUNC(char_attach_sprites_9_10, 0x1514D64C, 800),
    GAME_FUNC(char_setup_none_a, 0x1514D96C, 12),
    GAME_FUNC(char_attach_class46_32, 0x1514D978, 124),
    GAME_FUNC(char_attach_class46_48, 0x1514D9F4, 68),
    GAME_FUNC(char_attach_class46_28, 0x1514DA38, 108),
    GAME_FUNC(char_attach_class46_8, 0x1514DAA4, 116),
    GAME_FUNC(char_attach_class46, 0x1514DB18, 64),
    GAME_FUNC(char_setup_none_b, 0x1514DB58, 12),
    GAME_FUNC(char_setup_room20_handler, 0x1514DB64, 52),
    GAME_FUNC(char_setup_effect_bundle_wrap, 0x1514DB98, 32),
    GAME_FUNC(char_setup_light_white, 0x1514DBB8, 128),
    GAME_FUNC(char_setup_handler_u69, 0x1514DC38, 36),
    GAME_FUNC(char_setup_handler95_0, 0x1514DC5C, 40),
    GAME_FUNC(char_setup_flag_94_2, 0x1514DC84, 20),
    GAME_FUNC(char_setup_flags_94_710, 0x1514DC98, 20),
    GAME_FUNC(char_give_sets_35_68, 0x1514DCAC, 72),
    GAME_FUNC(char_give_set_23, 0x1514DCF4, 56),
    GAME_FUNC(char_give_sets_35_68_a, 0x1514DD2C, 32),
    GAME_FUNC(char_give_sets_35_68_b, 0x1514DD4C, 32),
    GAME_FUNC(char_give_sets_35_68_c, 0x1514DD6C, 32),
    GAME_FUNC(char_give_sets_35_68_d, 0x1514DD8C, 32),
    GAME_FUNC(char_give_sets_35_68_e, 0x1514DDAC, 32),
    GAME_FUNC(char_give_sets_35_68_f, 0x1514DDCC, 32),
    GAME_FUNC(char_give_sets_35_68_g, 0x1514DDEC, 32),
    GAME_FUNC(char_give_sets_35_68_h, 0x1514DE0C, 32),
    GAME_FUNC(char_setup_none_c, 0x1514DE2C, 12),
    GAME_FUNC(char_setup_none_d, 0x1514DE38, 12),
    GAME_FUNC(char_setup_none_e, 0x1514DE44, 12),
    GAME_FUNC(char_give_sets_35_68_if_progress, 0x1514DE50, 56),
    GAME_FUNC(char_setup_none_f, 0x1514DE88, 12),
    GAME_FUNC(char_attach_set60_lights, 0x1514DE94, 316),
    GAME_FUNC(char_setup_link_slot9, 0x1514DFD0, 60),
    GAME_FUNC(char_attach_sprite6_a, 0x1514E00C, 392),
    GAME_FUNC(char_attach_sprite6_b, 0x1514E194, 392),
    GAME_FUNC(char_attach_sprite7_light, 0x1514E31C, 492),
    GAME_FUNC(char_attach_emitter_light_a, 0x1514E508, 176),
    GAME_FUNC(char_attach_emitter_light_b, 0x1514E5B8, 176),
    GAME_FUNC(char_attach_emitter_light_c, 0x1514E668, 176),
    GAME_FUNC(char_attach_emitter_light_d, 0x1514E718, 176),
    GAME_FUNC(char_attach_emitter15, 0x1514E7C8, 92),
    GAME_FUNC(char_setup_none_g, 0x1514E824, 12),
    GAME_FUNC(char_attach_effect22, 0x1514EE70, 92),
    GAME_FUNC(char_attach_light25_sprite, 0x1514EECC, 580),
    GAME_FUNC(char_setup_effect_bundle_wrap_b, 0x1514F110, 32),
    GAME_FUNC(char_setup_effect_bundle, 0x1514F194, 372),
    GAME_FUNC(char_setup_follow_light, 0x1514F308, 196),
    GAME_FUNC(char_setup_handler_u58, 0x1514F3CC, 128),
    GAME_FUNC(char_attach_emitter13, 0x1514F44C, 92),
    GAME_FUNC(char_setup_timed_handler_1, 0x1514F4A8, 48),
    GAME_FUNC(char_setup_timed_handler_2, 0x1514F4D8, 48),
    GAME_FUNC(char_setup_timed_handler_3, 0x1514F508, 48),
    GAME_FUNC(char_setup_timed_handler_4, 0x1514F538, 48),
    GAME_FUNC(handler_effect_pair_wrap, 0x1514F568, 40),
    GAME_FUNC(char_setup_handlers_84_85, 0x1514F590, 60),
    GAME_FUNC(char_setup_effect28, 0x1514F5CC, 116),
};
} // namespace

// The extern is needed because a const object at namespace scope is otherwise private to its
// source file. The array behind it stays private.
extern const FunctionTable char_setup_functions = functions;

} // namespace game
