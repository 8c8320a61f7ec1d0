/*
 * Keeps a halo sprite fixed to a joint of a character. Creation copies a 32-byte anchor into the
 * sprite, and the follow routine uses it each time it runs to find the character, ask an optional
 * visibility test, and move two anchor points through the joint's matrix. The tests are reached
 * through a table by an index in the anchor, and answer through a result byte as well as a return
 * value. The character pointer and id in the anchor are shared state: the follow routine fills in
 * the pointer, the tests read it, and the message handler replaces both when two characters change
 * places.
 */
#include "game/emitters/joint_sprite.h"

#include "game/characters/character_record.h"
#include "game/emitters/external_routines.h"
#include "game/frame.h"
#include "game/hud/refusal_log.h"
#include "game/characters/character_services.h"
#include "game/effects/halos.h"
#include "game/gfx/matrix.h"

namespace game {

namespace {

namespace ja = joint_anchor;
namespace cr = character_record;

constexpr uint32_t sprite_flags = 0x58, draw_bit = 0x02, bit_04 = 0x04;
constexpr uint32_t size_a = 0x128, size_b = 0x12C, colour = 0x28;

RefusalLog bad_test_log("joint sprite: its visibility test names no routine of the table; the sprite loses its character");

vaddr anchor_character(uint8_t* rdram, vaddr sprite) { return read_u32(rdram, sprite + ja::character); }

// Clears just the draw bit. The follow routine sets it again the next time it places the sprite,
// so hiding is not permanent.
void hide(uint8_t* rdram, vaddr sprite) {
    write_u32(rdram, sprite + sprite_flags, read_u32(rdram, sprite + sprite_flags) & ~draw_bit);
}

// The size is read from game memory at size_data and used for both dimensions. Green and blue are
// zeroed, so red alone sets the brightness.
void show_as(uint8_t* rdram, vaddr sprite, vaddr size_data, uint8_t red) {
    const float size = read_f32(rdram, size_data);
    write_f32(rdram, sprite + size_a, size);
    write_f32(rdram, sprite + size_b, size);
    write_u8(rdram, sprite + colour, red);
    write_u8(rdram, sprite + colour + 1, 0);
    write_u8(rdram, sprite + colour + 2, 0);
}

// A test on one byte of the character: shows while `shows` holds.
template <typename Shows>
void byte_test(uint8_t* rdram, recomp_context* ctx, Shows&& shows) {
    // The character pointer is used without a check here; the follow routine has validated it
    // before it calls a test.
    const vaddr sprite = U32(ctx->r4);
    const vaddr result = U32(ctx->r5);
    const vaddr c = anchor_character(rdram, sprite);
    const bool show = shows(c);
    write_u8(rdram, result, show ? 1 : 0);
    if (!show) hide(rdram, sprite);
    // r2 and the result byte say different things: r2 = 1 means the test ran and the sprite stays
    // attached, while the byte says whether it shows.
    ctx->r2 = 1;
}

} // namespace

RECOMP_FUNC void sprite_attach_wrap(uint8_t* rdram, recomp_context* ctx) {
    const vaddr templ = U32(ctx->r4);
    const vaddr data = U32(ctx->r5);
    const vaddr anchor = U32(ctx->r6);
    const uint32_t b3 = U32(ctx->r7) & 0xFF;
    const uint32_t b4 = arg_word(rdram, ctx, 4) & 0xFF, b5 = arg_word(rdram, ctx, 5) & 0xFF;
    const uint32_t b6 = arg_word(rdram, ctx, 6) & 0xFF;
    // The kind is written into the caller's own block, and before creation, so that the creator
    // receives it.
    write_u8(rdram, data + 0x58, ja::kind);
    StackFrame frame(rdram, ctx, 0x30);
    const vaddr sprite =
        U32(fn::halo_create(rdram, ctx, ptr(data), 128u, into(templ), b3, b4, b5, b6, 0xFFFFFFFFu, 0xFFu, 1u));
    ctx->r2 = 0;
    if (sprite == 0) return;
    // The sprite gets its own copy of the anchor, so the follow routine does not depend on the
    // caller's block. Copying by bytes places no alignment demand on the source.
    for (uint32_t i = 0; i < 32; i++) write_u8(rdram, sprite + ja::first + i, read_u8(rdram, anchor + i));
    ctx->r2 = reg_of(sprite);
}

// Leaves 0 in r2 when the sprite has no usable character or test, and 1 when it stays attached,
// even if hidden.
RECOMP_FUNC void joint_sprite_follow(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x30);
    ctx->r2 = 0;
    vaddr c = anchor_character(rdram, sprite);
    if (c == 0) {
        // An anchor may start with an id and no pointer. The pointer is looked up once and kept
        // for later runs.
        c = U32(fn::char_lookup(rdram, ctx, uint32_t{read_u8(rdram, sprite + ja::id)}));
        write_u32(rdram, sprite + ja::character, c);
        if (c == 0) {
            ctx->r2 = 0;
            return;
        }
    }
    // The kept pointer is checked on each run, because the record may have been cleared or given
    // to another character. The range check must come first, as the two loads read through the
    // pointer.
    if (!in_ram(c, cr::size) || load(rdram, c, cr::class_word) == 0 || load(rdram, c, cr::id) != read_u8(rdram, sprite + ja::id)) {
        ctx->r2 = 0;
        return;
    }
    // The byte is signed: 0xFF reads as -1 and means no test. Other negative values, and indexes
    // past the table, yield no routine.
    const int8_t test = read_s8(rdram, sprite + ja::test);
    if (test != -1) {
        const vaddr routine = test >= 0 && static_cast<uint32_t>(test) < ja::tests
                                  ? read_u32(rdram, ja::joint_sprite_tests + 4 * static_cast<uint32_t>(test))
                                  : 0;
        if (routine == 0) {
            bad_test_log.report();
            ctx->r2 = 0;
            return;
        }
        const vaddr result = frame.at(0x20);
        // Cleared beforehand, so a test that leaves the byte alone counts as not showing.
        write_u8(rdram, result, 0);
        if (call_address(rdram, ctx, routine, sprite, result) == 0) {
            ctx->r2 = 0;
            return;
        }
        if (read_u8(rdram, result) == 0) {
            ctx->r2 = 1;
            return;
        }
    }
    // Without joint matrices there is nowhere to place the sprite. It is hidden but stays
    // attached, and reappears once they exist.
    const vaddr joints = load(rdram, c, cr::joints);
    if (joints == 0) {
        hide(rdram, sprite);
        ctx->r2 = 1;
        return;
    }
    // A matrix takes 64 bytes, so joint 3 lies 192 bytes in.
    const vaddr m = joints + 64 * read_u8(rdram, sprite + ja::joint);
    for (uint32_t end = 0; end < 2; end++) {
        const vaddr p = sprite + (end == 0 ? ja::first : ja::second);
        const vaddr out = sprite + 0x34 + 12 * end;
        fn::mtx_xform_point(rdram, ctx, ptr(m), read_f32(rdram, p), read_f32(rdram, p + 4), read_f32(rdram, p + 8),
                            into(out), into(out + 4), into(out + 8));
    }
    // The draw bit is set after both ends are written, so the sprite is not shown at old
    // positions.
    write_u32(rdram, sprite + sprite_flags, (read_u32(rdram, sprite + sprite_flags) | draw_bit) & ~bit_04);
    ctx->r2 = 1;
}

// State 15 hides the sprite. The others differ in size and red level: 16 is drawn at half red, 17
// and the remaining states at full red with separate sizes.
RECOMP_FUNC void joint_sprite_test_state(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    byte_test(rdram, ctx, [&](vaddr c) {
        const uint8_t state = load(rdram, c, cr::face_a);
        if (state == 15) return false;
        if (state == 16) show_as(rdram, sprite, 0x800A73C4, 128);
        else if (state == 17) show_as(rdram, sprite, 0x800A73C8, 255);
        else show_as(rdram, sprite, 0x800A73C0, 255);
        return true;
    });
}

RECOMP_FUNC void joint_sprite_test_flag_clear(uint8_t* rdram, recomp_context* ctx) {
    byte_test(rdram, ctx, [&](vaddr c) { return load(rdram, c, cr::eyelid_a) == 0; });
}

RECOMP_FUNC void joint_sprite_test_expression(uint8_t* rdram, recomp_context* ctx) {
    byte_test(rdram, ctx, [&](vaddr c) { return load(rdram, c, cr::expression) != 0; });
}

// Message 45 carries two character pointers followed by their ids in bytes 8 and 9. A sprite on
// one moves to the other. Pointer and id must change together, or the follow routine's id check
// would fail on its next run.
RECOMP_FUNC void joint_sprite_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    const vaddr message = U32(ctx->r5);
    if ((U32(ctx->r6) & 0xFF) != 45) return;
    const vaddr a = read_u32(rdram, message), b = read_u32(rdram, message + 4);
    const vaddr c = anchor_character(rdram, sprite);
    if (c == a) {
        write_u32(rdram, sprite + ja::character, b);
        write_u8(rdram, sprite + ja::id, read_u8(rdram, message + 9));
    } else if (c == b) {
        write_u32(rdram, sprite + ja::character, a);
        write_u8(rdram, sprite + ja::id, read_u8(rdram, message + 8));
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(sprite_attach_wrap, 0x15189FF0, 164),
    GAME_FUNC(joint_sprite_follow, 0x1518A094, 384),
    GAME_FUNC(joint_sprite_test_state, 0x1518A214, 212),
    GAME_FUNC(joint_sprite_test_flag_clear, 0x1518A2E8, 60),
    GAME_FUNC(joint_sprite_test_expression, 0x1518A324, 60),
    GAME_FUNC(joint_sprite_message, 0x1518A360, 96),
};
} // namespace

extern const FunctionTable joint_sprite_functions = functions;

} // namespace game
